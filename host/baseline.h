// --baseline FILE: the findings a saved scan report holds, which a scan sets
// aside (neither reported nor counted) so that only new ones remain. The
// report is JSON or JSON Lines of refcheck scan or refcheck-image scan.
//
// A finding is known by where it is and what it says: its place, key, value
// name, view and text, and offline the user whose pass read it (none for
// a machine-wide key, or with one profile). Its id, written in every
// format, is made from those alone, so it is the same in every run and in
// both programs for the same finding:
//   FindingId({L"run", L"HKCU\\...\\Run", L"Acme", L"shared", L"C:\\Gone\\acme.exe", L""}) => L"3f0c...e1" (16 digits)
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace host {

// A saved report larger than this is refused: a scan of a real machine
// writes well under a megabyte, and the whole file is held while read.
inline constexpr size_t kMaxBaselineBytes = 256u * 1024 * 1024;

struct FindingKey {
  std::wstring place;
  std::wstring key;
  std::wstring valueName;  // as the report writes it: empty where the name is the text
  std::wstring view;
  std::wstring text;
  std::wstring user;  // empty: the machine's, or the one user scanned
};

// 16 lower-case hexadecimal digits: FNV-1a (64 bits) over the fields' UTF-16
// code units, each field ended by a NUL (the user's only when there is one).
std::wstring FindingId(const FindingKey& finding);

class InputFiles;

class Baseline {
 public:
  Baseline() = default;
  // The findings of the report in `bytes` (the file's content): the rows
  // whose verdict is missing or class-not-registered. `name` is for the
  // messages. Throws RuntimeError for what is not a scan report.
  static Baseline FromReport(std::string_view bytes, const std::wstring& name);

  // The report in the file at `path`, read through `files`. Throws
  // RuntimeError for a file that cannot be read, is over kMaxBaselineBytes or
  // is no scan report.
  static Baseline Read(const std::wstring& path, InputFiles& files);

  bool Holds(const FindingKey& finding) const;
  size_t Size() const { return findings_.size(); }

 private:
  std::set<std::wstring> findings_;  // the fields, each ended by a NUL
};

}  // namespace host
