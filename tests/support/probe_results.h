// The file probes' answers in test tables and failure messages: short names
// for the rows, and GoogleTest printing them by name instead of as bytes.
#pragma once

#include <ostream>

#include "pathcheck/drive_root_search.h"
#include "pathcheck/file_kind.h"

namespace pathcheck {

inline void PrintTo(ProbeResult result, std::ostream* out) {
  switch (result) {
    case ProbeResult::kFound: *out << "kFound"; return;
    case ProbeResult::kNoFileReference: *out << "kNoFileReference"; return;
    case ProbeResult::kMissing: *out << "kMissing"; return;
  }
  *out << "ProbeResult(" << static_cast<int>(result) << ")";
}

inline void PrintTo(FileKind kind, std::ostream* out) {
  switch (kind) {
    case FileKind::kFile: *out << "kFile"; return;
    case FileKind::kDirectory: *out << "kDirectory"; return;
    case FileKind::kNothing: *out << "kNothing"; return;
  }
  *out << "FileKind(" << static_cast<int>(kind) << ")";
}

}  // namespace pathcheck

namespace probe_results {

constexpr pathcheck::ProbeResult kFound = pathcheck::ProbeResult::kFound;
constexpr pathcheck::ProbeResult kNone = pathcheck::ProbeResult::kNoFileReference;
constexpr pathcheck::ProbeResult kMissing = pathcheck::ProbeResult::kMissing;

}  // namespace probe_results
