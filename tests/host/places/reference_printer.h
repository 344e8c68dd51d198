// Readable failure messages for the places' references: kind, text and the
// other places looked at, e.g. file "C:\x\a.dll".
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "place_reference.h"

namespace host {

inline std::string Ascii(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

inline void PrintTo(const Reference& reference, std::ostream* os) {
  *os << Ascii(ReferenceKindName(reference.kind)) << " \"" << Ascii(reference.text) << "\"";
  for (const std::wstring& also : reference.alsoFoundAt) *os << " also at \"" << Ascii(also) << "\"";
}

inline Reference File(const std::wstring& text) { return {text, ReferenceKind::File, {}}; }
inline Reference Command(const std::wstring& text) { return {text, ReferenceKind::CommandLine, {}}; }
inline Reference Folder(const std::wstring& text) { return {text, ReferenceKind::Folder, {}}; }
inline Reference NotJudged(const std::wstring& text) { return {text, ReferenceKind::NotJudged, {}}; }

}  // namespace host
