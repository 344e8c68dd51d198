// The texts of `check`: the operands, or one a line of standard input or of
// a file, read and decoded by InputLines (input_lines.h). Each program says
// where the bytes come from (InputFiles): refcheck.exe from Windows handles
// (windows/win32_input_files.h), refcheck-image from C++ streams.
#pragma once

#include <memory>
#include <string>

#include "input_lines.h"
#include "options.h"
#include "progress_line.h"
#include "text_source.h"

namespace host {

// A file's bytes, which can be read again from the start.
class FileBytes : public ByteSource {
 public:
  // Throws RuntimeError when the file cannot be read again.
  virtual void Rewind() = 0;
};

class InputFiles {
 public:
  virtual ~InputFiles() = default;
  // Standard input, from where it stands. Throws UsageError or RuntimeError
  // when it is nothing to read from (a console, a device).
  virtual std::unique_ptr<ByteSource> StandardInput() = 0;
  // Throws RuntimeError "cannot read PATH: REASON" for what is no file to
  // read (none there, a folder, a device).
  virtual std::unique_ptr<FileBytes> OpenFile(const std::wstring& path) = 0;
  // The system's ANSI code page, for --ansi; nullptr where the program
  // offers no such option.
  virtual const CodePage* AnsiCodePage() const { return nullptr; }
};

// A file is decoded once before anything is judged, showing how far it got
// on the progress line, so that a file that is not text in its encoding is
// refused (RuntimeError) with nothing printed. Standard input cannot be read
// twice: there, a line that cannot be decoded ends the run where it stands.
std::unique_ptr<TextSource> OpenInputTexts(const Options& options, InputFiles& files, ProgressLine& progress);

}  // namespace host
