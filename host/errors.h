// The two ways the program fails, both exit status 2 with one line on
// standard error: the command line is wrong, or something needed at run time
// (the DLL, an export, a file) is not there.
#pragma once

#include <string>

namespace host {

struct UsageError {
  std::wstring message;
};

struct RuntimeError {
  std::wstring message;
};

}  // namespace host
