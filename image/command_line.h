// refcheck-image's command line: refcheck.exe's commands check, scan and
// info with their options (host/options.h parses them, so both programs take
// the same ones and refuse the same ones), and the options that say which
// image to read and how, which only this program has.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "platform/offline/offline_image.h"

namespace image {

// The program's name, commands, help, and the rows of --image, --user and
// --drive, which set `image` as the parser meets them. `image` must
// outlive what is returned.
host::ProgramOptions ImageProgramOptions(offline::ImageOptions& image);

// The arguments as the shared parser takes them: UTF-8 decoded, where each
// byte that is not part of a UTF-8 sequence is kept as the lone surrogate
// U+DC80-U+DCFF, so that a folder's name in another encoding comes back byte
// for byte (PathOf) and a text to judge shows what it holds.
//   "C:\\f\xFCr" => L"C:\\f\xDCFCr"
std::vector<std::wstring> WideArguments(const std::vector<std::string>& args);

// An argument's bytes again: a file's or folder's name on this machine.
//   L"/mnt/f\xDCFCr" => "/mnt/f\xFCr"
std::string PathOf(std::wstring_view argument);

}  // namespace image
