#include "input_lines.h"

#include "errors.h"
#include "text.h"

namespace host {
namespace {

// What is asked of the source at a time.
constexpr size_t kChunk = 64 * 1024;

std::wstring HexByte(unsigned char b) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  return std::wstring(L"0x") + kHex[b >> 4] + kHex[b & 0xF];
}

}  // namespace

InputLines::InputLines(ByteSource& bytes, std::wstring source, const CodePage* codePage, bool ansi)
    : bytes_(bytes), source_(std::move(source)), codePage_(codePage), ansi_(ansi && codePage) {}

void InputLines::Refuse(const std::wstring& what) const {
  throw RuntimeError{source_ + L" line " + std::to_wstring(line_) + L" " + what};
}

bool InputLines::Fill() {
  if (ended_) return false;
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const size_t had = buffer_.size();
  buffer_.resize(had + kChunk);
  size_t got = 0;
  try {
    got = bytes_.Read(&buffer_[had], kChunk);
  } catch (...) {
    buffer_.resize(had);
    throw;
  }
  buffer_.resize(had + got);
  if (got == 0) ended_ = true;
  return got > 0;
}

bool InputLines::NextRawLine(std::string& bytes) {
  if (form_ == Form::Unknown) {
    // The byte-order mark is looked for in the first three bytes.
    while (buffer_.size() < 3 && Fill()) {
    }
    auto at = [&](size_t i) { return i < buffer_.size() ? static_cast<unsigned char>(buffer_[i]) : 0x100u; };
    if (at(0) == 0xFF && at(1) == 0xFE) {
      form_ = Form::Utf16Le, start_ = 2;
    } else if (at(0) == 0xFE && at(1) == 0xFF) {
      form_ = Form::Utf16Be, start_ = 2;
    } else {
      form_ = Form::Utf8;
      utf8Mark_ = at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF;
      if (utf8Mark_) start_ = 3;
    }
  }
  const bool wide = form_ != Form::Utf8;
  size_t searched = start_;  // where the search for the end of the line goes on
  for (;;) {
    size_t end = std::string::npos;
    if (!wide) {
      end = buffer_.find('\n', searched);
    } else {
      for (size_t i = searched; i + 1 < buffer_.size(); i += 2) {
        const bool lf = form_ == Form::Utf16Le ? (buffer_[i] == '\n' && buffer_[i + 1] == '\0')
                                               : (buffer_[i] == '\0' && buffer_[i + 1] == '\n');
        if (lf) {
          end = i;
          break;
        }
      }
    }
    if (end != std::string::npos) {
      bytes.assign(buffer_, start_, end - start_);
      start_ = end + (wide ? 2 : 1);
      return true;
    }
    const size_t pending = buffer_.size() - start_;
    if (pending > kMaxLineBytes) {
      ++line_;
      Refuse(L"is longer than " + std::to_wstring(kMaxLineBytes / (1024 * 1024)) + L" MiB");
    }
    searched = start_ + (wide ? pending - pending % 2 : pending);
    const size_t offset = searched - start_;
    if (!Fill()) {
      if (start_ >= buffer_.size()) return false;
      bytes.assign(buffer_, start_, std::string::npos);
      start_ = buffer_.size();
      if (wide && bytes.size() % 2 != 0) {
        ++line_;
        Refuse(L"ends in half a UTF-16 character (an odd number of bytes)");
      }
      return true;
    }
    searched = start_ + offset;  // Fill moved the pending bytes to the front
  }
}

std::wstring InputLines::Decode(const std::string& bytes) const {
  std::wstring text;
  if (form_ == Form::Utf16Le || form_ == Form::Utf16Be) {
    text.resize(bytes.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char a = static_cast<unsigned char>(bytes[2 * i]);
      const unsigned char b = static_cast<unsigned char>(bytes[2 * i + 1]);
      text[i] = static_cast<wchar_t>(form_ == Form::Utf16Le ? (a | (b << 8)) : ((a << 8) | b));
    }
    if (!text.empty() && text.back() == L'\r') text.pop_back();
    if (text.find(L'\0') != std::wstring::npos) Refuse(L"holds a NUL character");
    return text;
  }
  std::string_view view = bytes;
  if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
  if (view.find('\0') != std::string_view::npos) {
    Refuse(std::wstring(L"holds a NUL character: this is not UTF-8") + (codePage_ ? L" or ANSI" : L"") +
           L" text (UTF-16 needs a byte-order mark)");
  }
  if (!ansi_ || utf8Mark_) {
    size_t bad = 0;
    if (!IsValidUtf8(view, bad)) {
      Refuse(L"is not valid UTF-8 (byte " + HexByte(static_cast<unsigned char>(view[bad])) + L" at column " +
             std::to_wstring(bad + 1) + L")" +
             (codePage_ ? L"; for text in the system's ANSI code page use --ansi" : L""));
    }
    return FromUtf8(view);
  }
  if (view.empty()) return text;
  if (!codePage_->Decode(view, text)) {
    Refuse(L"is not valid in the system's ANSI code page (" + std::to_wstring(codePage_->Number()) + L")");
  }
  return text;
}

bool InputLines::Next(std::wstring& text) {
  std::string bytes;
  while (NextRawLine(bytes)) {
    ++line_;
    text = Decode(bytes);
    if (!TrimBlanks(text).empty()) return true;
  }
  return false;
}

}  // namespace host
