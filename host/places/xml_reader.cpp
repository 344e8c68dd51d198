#include "xml_reader.h"

#include <algorithm>
#include <cstdint>

#include "base/ascii.h"

namespace host {
namespace {

bool IsXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// One code point as UTF-16 code units.
void AppendCodePoint(std::wstring& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<wchar_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (cp >> 10));
  out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
}

class Parser {
 public:
  explicit Parser(std::wstring_view text) : s_(text) {}

  XmlDocument Run() {
    if (!s_.empty() && s_[0] == 0xFEFF) i_ = 1;
    while (i_ < s_.size()) {
      if (!(s_[i_] == L'<' ? Markup() : CharacterData())) return std::move(doc_);
    }
    if (!stack_.empty()) {
      Failed(L"element <" + names_.back() + L"> is not closed");
    } else if (!rootDone_) {
      Failed(L"no root element");
    } else {
      doc_.ok = true;
    }
    return std::move(doc_);
  }

 private:
  bool Failed(const std::wstring& message) {
    doc_.ok = false;
    doc_.error = message;
    doc_.errorOffset = i_;
    return false;
  }

  bool At(std::wstring_view literal) const { return s_.substr(i_, literal.size()) == literal; }

  // Moves past the next `literal`; false when there is none.
  bool SkipPast(std::wstring_view literal) {
    const size_t at = s_.find(literal, i_);
    if (at == std::wstring_view::npos) return false;
    i_ = at + literal.size();
    return true;
  }

  void SkipSpace() {
    while (i_ < s_.size() && IsXmlSpace(s_[i_])) ++i_;
  }

  std::wstring_view Name() {
    const size_t start = i_;
    while (i_ < s_.size() && !IsXmlSpace(s_[i_]) && s_[i_] != L'/' && s_[i_] != L'>' && s_[i_] != L'=') ++i_;
    return s_.substr(start, i_ - start);
  }

  static bool ValidName(std::wstring_view name) {
    return !name.empty() && name.find_first_of(L"<&\"'") == std::wstring_view::npos;
  }

  // Text between markup, line ends normalised as XML wants them (CR LF and a
  // lone CR read as LF).
  void AppendText(std::wstring_view raw) {
    std::wstring& text = stack_.back().text;
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == L'\r') {
        text += L'\n';
        if (k + 1 < raw.size() && raw[k + 1] == L'\n') ++k;
      } else {
        text += raw[k];
      }
    }
  }

  bool CharacterData() {
    const size_t end = std::min(s_.find(L'<', i_), s_.size());
    if (stack_.empty()) {
      // Outside the root element only blanks may stand.
      for (; i_ < end; ++i_) {
        if (!IsXmlSpace(s_[i_])) return Failed(L"text outside the root element");
      }
      return true;
    }
    while (i_ < end) {
      const size_t amp = std::min(s_.find(L'&', i_), end);
      AppendText(s_.substr(i_, amp - i_));
      i_ = amp;
      if (i_ < end && !Entity()) return false;
    }
    return true;
  }

  // An entity or character reference at i_ (at its &), appended decoded.
  bool Entity() {
    const size_t semicolon = s_.find(L';', i_);
    if (semicolon == std::wstring_view::npos || semicolon - i_ > 12) return Failed(L"& without its ;");
    const std::wstring_view name = s_.substr(i_ + 1, semicolon - i_ - 1);
    std::wstring& text = stack_.back().text;
    static const struct {
      const wchar_t* name;
      wchar_t c;
    } kPredefined[] = {{L"lt", L'<'}, {L"gt", L'>'}, {L"amp", L'&'}, {L"quot", L'"'}, {L"apos", L'\''}};
    for (const auto& entity : kPredefined) {
      if (name == entity.name) {
        text += entity.c;
        i_ = semicolon + 1;
        return true;
      }
    }
    if (name.size() < 2 || name[0] != L'#') return Failed(L"unknown entity &" + std::wstring(name) + L";");
    const bool hex = name[1] == L'x';
    const std::wstring_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return Failed(L"character reference without digits");
    uint32_t cp = 0;
    for (wchar_t c : digits) {
      uint32_t digit = 0;
      if (c >= L'0' && c <= L'9') {
        digit = static_cast<uint32_t>(c - L'0');
      } else if (hex && c >= L'a' && c <= L'f') {
        digit = static_cast<uint32_t>(c - L'a' + 10);
      } else if (hex && c >= L'A' && c <= L'F') {
        digit = static_cast<uint32_t>(c - L'A' + 10);
      } else {
        return Failed(L"character reference with a stray character");
      }
      cp = cp * (hex ? 16 : 10) + digit;
      if (cp > 0x10FFFF) return Failed(L"character reference beyond U+10FFFF");
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return Failed(L"character reference to no character");
    AppendCodePoint(text, cp);
    i_ = semicolon + 1;
    return true;
  }

  bool Markup() {
    if (At(L"<?")) return SkipPast(L"?>") || Failed(L"processing instruction without its ?>");
    if (At(L"<!--")) {
      i_ += 4;
      return SkipPast(L"-->") || Failed(L"comment without its -->");
    }
    if (At(L"<![CDATA[")) {
      if (stack_.empty()) return Failed(L"CDATA section outside the root element");
      const size_t start = i_ + 9;
      const size_t end = s_.find(L"]]>", start);
      if (end == std::wstring_view::npos) return Failed(L"CDATA section without its ]]>");
      AppendText(s_.substr(start, end - start));
      i_ = end + 3;
      return true;
    }
    if (At(L"<!")) return DocumentType();
    if (At(L"</")) return EndTag();
    return StartTag();
  }

  // <!DOCTYPE ...> with an internal subset in brackets, passed over. Its
  // declarations are not read: an entity it declares is then unknown.
  bool DocumentType() {
    if (!stack_.empty() || rootDone_) return Failed(L"document type inside the document");
    int brackets = 0;
    wchar_t quote = 0;
    for (i_ += 2; i_ < s_.size(); ++i_) {
      const wchar_t c = s_[i_];
      if (!quote && At(L"<!--")) {
        // A comment in the internal subset may hold brackets and quotes.
        if (!SkipPast(L"-->")) return Failed(L"comment without its -->");
        --i_;
        continue;
      }
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == L'"' || c == L'\'') {
        quote = c;
      } else if (c == L'[') {
        ++brackets;
      } else if (c == L']') {
        --brackets;
      } else if (c == L'>' && brackets <= 0) {
        ++i_;
        return true;
      }
    }
    return Failed(L"document type without its >");
  }

  bool EndTag() {
    const size_t start = i_;
    i_ += 2;
    const std::wstring_view name = Name();
    SkipSpace();
    if (i_ >= s_.size() || s_[i_] != L'>') return Failed(L"end tag without its >");
    if (stack_.empty() || name != names_.back()) {
      i_ = start;  // the fault is the tag as a whole
      if (stack_.empty()) return Failed(L"end tag </" + std::wstring(name) + L"> without its start");
      return Failed(L"end tag </" + std::wstring(name) + L"> where </" + names_.back() + L"> belongs");
    }
    ++i_;
    XmlElement done = std::move(stack_.back());
    stack_.pop_back();
    names_.pop_back();
    if (stack_.empty()) {
      doc_.root = std::move(done);
      rootDone_ = true;
    } else {
      stack_.back().children.push_back(std::move(done));
    }
    return true;
  }

  bool StartTag() {
    if (stack_.empty() && rootDone_) return Failed(L"a second root element");
    if (stack_.size() >= kMaxXmlDepth) return Failed(L"elements nested deeper than " + std::to_wstring(kMaxXmlDepth));
    ++i_;
    const std::wstring_view name = Name();
    if (!ValidName(name)) return Failed(L"element without a valid name");
    XmlElement element;
    const size_t colon = name.rfind(L':');
    element.name = std::wstring(colon == std::wstring_view::npos ? name : name.substr(colon + 1));
    for (;;) {
      SkipSpace();
      if (i_ >= s_.size()) return Failed(L"start tag <" + std::wstring(name) + L"> without its >");
      if (s_[i_] == L'>') {
        ++i_;
        stack_.push_back(std::move(element));
        names_.emplace_back(name);
        return true;
      }
      if (s_[i_] == L'/') {
        if (i_ + 1 >= s_.size() || s_[i_ + 1] != L'>') return Failed(L"/ in a tag without its >");
        i_ += 2;
        if (stack_.empty()) {
          doc_.root = std::move(element);
          rootDone_ = true;
        } else {
          stack_.back().children.push_back(std::move(element));
        }
        return true;
      }
      // An attribute: name = "value" or 'value'. Its value is not kept.
      if (!ValidName(Name())) return Failed(L"attribute without a valid name");
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != L'=') return Failed(L"attribute without =");
      ++i_;
      SkipSpace();
      if (i_ >= s_.size() || (s_[i_] != L'"' && s_[i_] != L'\'')) return Failed(L"attribute value without quotes");
      const size_t close = s_.find(s_[i_], i_ + 1);
      if (close == std::wstring_view::npos) return Failed(L"attribute value without its closing quote");
      if (s_.substr(i_ + 1, close - i_ - 1).find(L'<') != std::wstring_view::npos) {
        return Failed(L"< in an attribute value");
      }
      i_ = close + 1;
    }
  }

  std::wstring_view s_;
  size_t i_ = 0;
  XmlDocument doc_;
  std::vector<XmlElement> stack_;   // the open elements, innermost last
  std::vector<std::wstring> names_;  // their names as written, prefix and all
  bool rootDone_ = false;
};

bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::wstring& text, std::wstring& error) {
  if (bytes.size() % 2) {
    error = L"UTF-16 text with an odd number of bytes";
    return false;
  }
  text.resize(bytes.size() / 2);
  for (size_t k = 0; k < text.size(); ++k) {
    const auto lo = static_cast<unsigned char>(bytes[2 * k + (bigEndian ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(bytes[2 * k + (bigEndian ? 0 : 1)]);
    text[k] = static_cast<wchar_t>(lo | (hi << 8));
  }
  return true;
}

bool DecodeUtf8(std::string_view bytes, std::wstring& text, std::wstring& error) {
  text.clear();
  text.reserve(bytes.size());
  for (size_t k = 0; k < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[k]);
    uint32_t cp = 0;
    size_t length = 0;
    uint32_t least = 0;
    if (b < 0x80) {
      cp = b;
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      length = 2;
      least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      length = 3;
      least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      length = 4;
      least = 0x10000;
    } else {
      error = L"not UTF-8 at byte " + std::to_wstring(k);
      return false;
    }
    if (k + length > bytes.size()) {
      error = L"UTF-8 sequence cut short at byte " + std::to_wstring(k);
      return false;
    }
    for (size_t n = 1; n < length; ++n) {
      const auto c = static_cast<unsigned char>(bytes[k + n]);
      if ((c & 0xC0) != 0x80) {
        error = L"not UTF-8 at byte " + std::to_wstring(k + n);
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      error = L"not UTF-8 at byte " + std::to_wstring(k);
      return false;
    }
    AppendCodePoint(text, cp);
    k += length;
  }
  return true;
}

// The encoding named by an XML declaration at the start of 8-bit text,
// lower-cased; empty when there is no declaration or it names none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return std::string();
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  const size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::string();
  size_t k = at + 8;
  while (k < declaration.size() && (declaration[k] == ' ' || declaration[k] == '=' || declaration[k] == '\t')) ++k;
  if (k >= declaration.size() || (declaration[k] != '"' && declaration[k] != '\'')) return std::string();
  const size_t close = declaration.find(declaration[k], k + 1);
  if (close == std::string_view::npos) return std::string();
  std::string name(declaration.substr(k + 1, close - k - 1));
  for (char& c : name) c = base::AsciiLower(c);
  return name;
}

}  // namespace

const XmlElement* XmlElement::Child(std::wstring_view childName) const {
  for (const XmlElement& child : children) {
    if (child.name == childName) return &child;
  }
  return nullptr;
}

XmlDocument ParseXml(std::wstring_view text) { return Parser(text).Run(); }

bool DecodeXmlBytes(std::string_view bytes, std::wstring& text, std::wstring& error) {
  text.clear();
  error.clear();
  auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  if (starts("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false, text, error);
  if (starts("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true, text, error);
  if (starts("\xEF\xBB\xBF")) return DecodeUtf8(bytes.substr(3), text, error);
  if (starts(std::string_view("<\0", 2))) return DecodeUtf16(bytes, false, text, error);
  if (starts(std::string_view("\0<", 2))) return DecodeUtf16(bytes, true, text, error);
  const std::string encoding = DeclaredEncoding(bytes);
  if (encoding.empty() || encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii") {
    return DecodeUtf8(bytes, text, error);
  }
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      error = L"text in an encoding that is not read here: " + std::wstring(encoding.begin(), encoding.end());
      return false;
    }
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace host
