// refcheck-image as a function, so that its tests run it in-process: the
// arguments without the program's name, standard input's bytes (read only
// by check -), and the two output streams. Returns the exit status.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace image {

int RunImageProgram(const std::vector<std::string>& args, const std::function<std::string()>& readStandardInput,
                    std::ostream& out, std::ostream& err);

}  // namespace image
