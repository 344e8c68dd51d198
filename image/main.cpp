// refcheck-image: judges references to files against a Windows installation
// that is not running (see ImageProgramOptions() in command_line.cpp).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return image::RunImageProgram(args, std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
