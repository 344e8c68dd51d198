// refcheck-image as a function, so that its tests run it in-process: the
// arguments without the program's name, standard input (read only by
// check -), and the two output streams. Returns the exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace image {

// errIsConsole: whether standard error is a terminal a person watches (the
// scan's progress line shows only there).
int RunImageProgram(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                    bool errIsConsole = false);

}  // namespace image
