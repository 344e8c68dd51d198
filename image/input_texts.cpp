#include "input_texts.h"

#include "errors.h"
#include "text.h"

namespace image {
namespace {

class ListedTexts : public host::TextSource {
 public:
  explicit ListedTexts(std::vector<std::wstring> texts) : texts_(std::move(texts)) {}
  bool Next(std::wstring& text) override {
    if (next_ >= texts_.size()) return false;
    text = std::move(texts_[next_++]);
    return true;
  }

 private:
  std::vector<std::wstring> texts_;
  size_t next_ = 0;
};

std::wstring DecodeUtf16(std::string_view bytes, bool bigEndian, const std::string& source) {
  if (bytes.size() % 2 != 0) {
    throw host::RuntimeError{host::FromUtf8(source + " is not UTF-16 text: it ends in half a character")};
  }
  std::wstring out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return out;
}

std::wstring Decode(std::string_view bytes, const std::string& source) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return DecodeUtf16(bytes.substr(2), false, source);
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return DecodeUtf16(bytes.substr(2), true, source);
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.remove_prefix(3);
  size_t bad = 0;
  if (!host::IsValidUtf8(bytes, bad)) {
    throw host::RuntimeError{host::FromUtf8(source + " is not UTF-8 text (byte " + std::to_string(bad) +
                                            "; UTF-16 needs a byte-order mark)")};
  }
  return host::FromUtf8(bytes);
}

}  // namespace

std::vector<std::wstring> InputTexts(std::string_view bytes, const std::string& source) {
  const std::wstring text = Decode(bytes, source);
  // The library takes NUL-terminated text: a NUL would cut a line short unseen.
  if (text.find(L'\0') != std::wstring::npos) {
    throw host::RuntimeError{host::FromUtf8(
        source + " holds NUL characters: it is not UTF-8 text (UTF-16 needs a byte-order mark)")};
  }
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    if (!host::TrimBlanks(line).empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::unique_ptr<host::TextSource> TextsOf(std::vector<std::wstring> texts) {
  return std::make_unique<ListedTexts>(std::move(texts));
}

}  // namespace image
