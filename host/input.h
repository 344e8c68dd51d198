// Reading whole inputs: a file or standard input, as bytes. Files are opened
// for reading only, sharing read and write with other openers, so the
// program never gets in the way of a program that has them open.
#pragma once

#include <string>

namespace host {

// Throws RuntimeError naming the file when it cannot be opened or read.
std::string ReadFileBytes(const std::wstring& path);

// Everything on standard input up to its end. Throws UsageError when
// standard input is a console: the program never waits for typing.
std::string ReadStandardInput();

}  // namespace host
