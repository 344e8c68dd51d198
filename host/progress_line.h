// The progress line on standard error: shown only when standard error is a
// console, rewritten in place at most a few times a second, and wiped before
// the program writes anything else (the report writer wipes it before each
// write to standard output, and it wipes itself when it goes).
#pragma once

#include <chrono>
#include <string>

#include "output.h"

namespace host {

class ProgressLine {
 public:
  ProgressLine(Output& err, bool enabled);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(const std::wstring& text);
  void Clear();

 private:
  Output& err_;
  bool enabled_;
  std::chrono::steady_clock::time_point lastShown_{};
  size_t shownLength_ = 0;
};

}  // namespace host
