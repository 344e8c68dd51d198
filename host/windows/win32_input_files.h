// Where refcheck.exe's check reads its input (input_texts.h): standard input
// as a pipe or a redirected file, files on a disk (input.h refuses anything
// else), and the system's ANSI code page for --ansi.
#pragma once

#include <memory>

#include "input_texts.h"

namespace host {

class Win32InputFiles : public InputFiles {
 public:
  std::unique_ptr<ByteSource> StandardInput() override;
  std::unique_ptr<FileBytes> OpenFile(const std::wstring& path) override;
  const CodePage* AnsiCodePage() const override;
};

}  // namespace host
