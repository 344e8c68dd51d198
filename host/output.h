// Where the program writes: standard output and standard error, each behind
// one small interface, so that the report writer (report.h) and the commands
// are the same code whatever stands behind them. refcheck.exe writes through
// windows/console.h (WriteConsoleW on a console, UTF-8 bytes elsewhere).
#pragma once

#include <string_view>

namespace host {

class Output {
 public:
  virtual ~Output() = default;
  // Whether this is a console a person looks at (the progress line shows
  // only there).
  virtual bool IsConsole() const = 0;
  virtual void Write(std::wstring_view text) = 0;
  // Bytes that are UTF-8 already (JSON, CSV).
  virtual void WriteUtf8(std::string_view bytes) = 0;
  virtual void Flush() = 0;
  // True once a write failed, e.g. because the reader of a pipe went away.
  virtual bool Failed() const = 0;
};

class ProgressLine;

struct Io {
  Output& out;
  Output& err;
  ProgressLine& progress;
};

}  // namespace host
