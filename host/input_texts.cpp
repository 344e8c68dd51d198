#include "input_texts.h"

#include <vector>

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
  LineTexts(std::unique_ptr<ByteSource> bytes, const std::wstring& name, const CodePage* codePage, bool ansi)
      : bytes_(std::move(bytes)), lines_(*bytes_, name, codePage, ansi) {}
  bool Next(std::wstring& text) override { return lines_.Next(text); }

 private:
  std::unique_ptr<ByteSource> bytes_;
  InputLines lines_;
};

}  // namespace

std::unique_ptr<TextSource> OpenInputTexts(const Options& options, InputFiles& files, ProgressLine& progress) {
  const CodePage* codePage = files.AnsiCodePage();
  if (options.readStandardInput) {
    return std::make_unique<LineTexts>(files.StandardInput(), L"standard input", codePage, options.ansiInput);
  }
  if (options.inputFile.empty()) return std::make_unique<OperandTexts>(options.operands);
  std::unique_ptr<FileBytes> file = files.OpenFile(options.inputFile);
  const std::wstring name = EscapeControlChars(options.inputFile);
  {
    InputLines pass(*file, name, codePage, options.ansiInput);
    std::wstring text;
    while (pass.Next(text)) {
      if (pass.LineNumber() % 1024 == 0) {
        progress.Update(L"reading " + name + L": " + std::to_wstring(pass.LineNumber()) + L" lines");
      }
    }
  }
  file->Rewind();
  return std::make_unique<LineTexts>(std::move(file), name, codePage, options.ansiInput);
}

}  // namespace host
