// Standard output and standard error as the program writes them: on a
// console through WriteConsoleW, so every character shows as it is whatever
// the console's code page; redirected (a file, a pipe) as UTF-8 bytes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "output.h"

namespace host {

class OutputStream : public Output {
 public:
  explicit OutputStream(DWORD standardHandle);
  ~OutputStream() override;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  bool IsConsole() const override { return console_; }
  void Write(std::wstring_view text) override;
  void WriteUtf8(std::string_view bytes) override;
  void Flush() override;
  bool Failed() const override { return failed_; }

 private:
  void WriteBytes(std::string_view bytes);

  HANDLE handle_;
  bool console_ = false;
  bool failed_ = false;
  std::string pending_;
};

}  // namespace host
