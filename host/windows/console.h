// Standard output and standard error as the program writes them: on a
// console through WriteConsoleW, so every character shows as it is whatever
// the console's code page; redirected (a file, a pipe) as UTF-8 bytes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace host {

class OutputStream {
 public:
  explicit OutputStream(DWORD standardHandle);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  bool IsConsole() const { return console_; }
  void Write(std::wstring_view text);
  // Bytes that are UTF-8 already (JSON, CSV).
  void WriteUtf8(std::string_view bytes);
  void Flush();
  // True once a write failed, e.g. because the reader of a pipe went away.
  bool Failed() const { return failed_; }

 private:
  void WriteBytes(std::string_view bytes);

  HANDLE handle_;
  bool console_ = false;
  bool failed_ = false;
  std::string pending_;
};

// The progress line on standard error: shown only when standard error is a
// console, rewritten in place at most a few times a second, and wiped before
// the program writes anything else there.
class ProgressLine {
 public:
  ProgressLine(OutputStream& err, bool enabled);
  ~ProgressLine();
  void Update(const std::wstring& text);
  void Clear();

 private:
  OutputStream& err_;
  bool enabled_;
  ULONGLONG lastShown_ = 0;
  size_t shownLength_ = 0;
};

}  // namespace host
