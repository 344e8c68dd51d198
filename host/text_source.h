// Where the texts of `check` come from: the operands, or one a line of
// standard input or of a file (input_texts.h).
#pragma once

#include <string>

namespace host {

class TextSource {
 public:
  virtual ~TextSource() = default;
  // The next text; false at the end. Throws RuntimeError for input that
  // cannot be read or decoded (input_lines.h says which).
  virtual bool Next(std::wstring& text) = 0;
};

}  // namespace host
