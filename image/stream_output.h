// The host's output (host/output.h) on a C++ stream: standard output and
// standard error of refcheck-image, or a string stream in the tests. Text is
// written as UTF-8, as refcheck.exe writes it to a file or a pipe, so that
// the two programs' reports are the same bytes.
#pragma once

#include <ostream>

#include "output.h"

namespace image {

class StreamOutput : public host::Output {
 public:
  // isConsole: whether a person watches this stream (the progress line
  // shows only there).
  StreamOutput(std::ostream& stream, bool isConsole) : stream_(stream), isConsole_(isConsole) {}
  bool IsConsole() const override { return isConsole_; }
  void Write(std::wstring_view text) override;
  void WriteUtf8(std::string_view bytes) override;
  void Flush() override { stream_.flush(); }
  bool Failed() const override { return !stream_; }

 private:
  std::ostream& stream_;
  bool isConsole_;
};

}  // namespace image
