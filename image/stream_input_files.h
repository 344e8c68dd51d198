// Where refcheck-image's check reads its input (host/input_texts.h):
// standard input as a C++ stream (std::cin, or a string in the tests), and
// files of this machine named as the command line gives them (PathOf in
// command_line.h). There is no ANSI code page: --ansi is refused.
#pragma once

#include <istream>
#include <memory>

#include "input_texts.h"

namespace image {

class StreamInputFiles : public host::InputFiles {
 public:
  explicit StreamInputFiles(std::istream& standardInput) : standardInput_(standardInput) {}
  std::unique_ptr<host::ByteSource> StandardInput() override;
  // A folder or anything else that is not a regular file (a pipe, a
  // device) is refused before it is read, as refcheck.exe refuses it.
  std::unique_ptr<host::FileBytes> OpenFile(const std::wstring& path) override;

 private:
  std::istream& standardInput_;
};

}  // namespace image
