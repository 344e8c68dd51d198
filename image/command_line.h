// refcheck-image's command line: refcheck.exe's commands and options
// (host/options.h parses them, so both programs take the same ones and
// refuse the same ones), and the options that say which image to read and
// how, which only this program has.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "platform/offline/offline_image.h"

namespace image {

struct Options {
  host::Options host;           // the command and refcheck.exe's options
  offline::ImageOptions image;  // --image, --user, --drive
};

// Throws host::UsageError.
Options ParseCommandLine(const std::vector<std::string>& args);

// A usage message of refcheck.exe's code sends the reader to this
// program's help: "(see refcheck scan --help)" => "(see refcheck-image scan
// --help)".
std::wstring OwnHelpNamed(std::wstring message);

std::string ProgramHelp();
std::string CommandHelp(host::Command command);

}  // namespace image
