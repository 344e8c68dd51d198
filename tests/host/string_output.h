// An output (output.h) that keeps what it is given as the bytes a redirected
// stream gets (UTF-8), and counts its flushes: what the commands and the
// report writer write, for the tests to compare.
#pragma once

#include <string>
#include <string_view>

#include "output.h"
#include "text.h"

namespace host {

class StringOutput : public Output {
 public:
  bool IsConsole() const override { return false; }
  void Write(std::wstring_view text) override { bytes += ToUtf8(text); }
  void WriteUtf8(std::string_view utf8) override { bytes += utf8; }
  void Flush() override { ++flushes; }
  bool Failed() const override { return false; }

  std::string bytes;
  int flushes = 0;
};

}  // namespace host
