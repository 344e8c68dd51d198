// refcheck-image's command line: the command, the image and how to read it,
// and the options shared with refcheck.exe where they make sense offline.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/offline/offline_image.h"

namespace image {

// A command line that cannot be run: one line for standard error.
struct UsageError {
  std::string message;
};
// A command that cannot finish: the image cannot be opened, an input file
// cannot be read.
struct RuntimeError {
  std::string message;
};

enum class Command { kNone, kCheck, kInfo };

struct Options {
  Command command = Command::kNone;
  bool help = false;
  bool json = false;
  bool csv = false;
  bool quiet = false;
  offline::ImageOptions image;  // --image, --user, --drive
  std::vector<std::string> texts;
  bool readStandardInput = false;
  std::string inputFile;
};

// Throws UsageError.
Options ParseCommandLine(const std::vector<std::string>& args);

std::string ProgramHelp();
std::string CommandHelp(Command command);

}  // namespace image
