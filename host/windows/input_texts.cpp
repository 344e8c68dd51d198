#include "input_texts.h"

#include <windows.h>

#include "errors.h"
#include "input.h"
#include "input_lines.h"
#include "text.h"

namespace host {
namespace {

class OperandTexts : public TextSource {
 public:
  explicit OperandTexts(const std::vector<std::wstring>& operands) : operands_(operands) {}
  bool Next(std::wstring& text) override {
    if (next_ >= operands_.size()) return false;
    text = operands_[next_++];
    return true;
  }

 private:
  const std::vector<std::wstring>& operands_;
  size_t next_ = 0;
};

class LineTexts : public TextSource {
 public:
  LineTexts(FileHandle file, HANDLE h, const std::wstring& name, InputEncoding encoding)
      : file_(std::move(file)), lines_(h, name, encoding) {}
  bool Next(std::wstring& text) override { return lines_.Next(text); }

 private:
  FileHandle file_;
  InputLines lines_;
};

}  // namespace

std::unique_ptr<TextSource> OpenInputTexts(const Options& options, ProgressLine& progress) {
  const InputEncoding encoding = options.ansiInput ? InputEncoding::Ansi : InputEncoding::Utf8;
  if (options.readStandardInput) {
    return std::make_unique<LineTexts>(FileHandle(), StandardInput(), L"standard input", encoding);
  }
  if (options.inputFile.empty()) return std::make_unique<OperandTexts>(options.operands);
  FileHandle file = OpenDiskFileOrThrow(options.inputFile);
  const std::wstring name = EscapeControlChars(options.inputFile);
  {
    InputLines pass(file.Get(), name, encoding);
    std::wstring text;
    while (pass.Next(text)) {
      if (pass.LineNumber() % 1024 == 0) {
        progress.Update(L"reading " + name + L": " + std::to_wstring(pass.LineNumber()) + L" lines");
      }
    }
  }
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file.Get(), zero, nullptr, FILE_BEGIN)) {
    throw RuntimeError{L"cannot read " + name + L" again: " + ErrorText(GetLastError())};
  }
  const HANDLE h = file.Get();
  return std::make_unique<LineTexts>(std::move(file), h, name, encoding);
}

}  // namespace host
