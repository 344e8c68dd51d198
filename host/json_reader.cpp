#include "json_reader.h"

#include <cstdlib>

#include "errors.h"
#include "text.h"

namespace host {
namespace {

constexpr int kMaxDepth = 64;

class Parser {
 public:
  explicit Parser(std::string_view bytes) : s_(bytes) {}

  std::vector<JsonValue> All() {
    std::vector<JsonValue> values;
    SkipSpace();
    while (at_ < s_.size()) {
      values.push_back(Value(0));
      SkipSpace();
    }
    return values;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw RuntimeError{FromUtf8("not JSON at byte " + std::to_string(at_ + 1) + ": " + what)};
  }

  void SkipSpace() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }

  char Peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }

  void Expect(char c) {
    SkipSpace();
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    ++at_;
  }

  bool Word(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nested too deep");
    SkipSpace();
    JsonValue value;
    const char c = Peek();
    if (c == '{') {
      value.kind = JsonValue::Kind::Object;
      ++at_;
      SkipSpace();
      if (Peek() == '}') {
        ++at_;
        return value;
      }
      for (;;) {
        SkipSpace();
        if (Peek() != '"') Fail("expected a member's name");
        std::string name = ToUtf8(String());
        Expect(':');
        JsonValue member = Value(depth + 1);
        value.members.push_back({std::move(name), std::move(member)});
        SkipSpace();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect('}');
        return value;
      }
    }
    if (c == '[') {
      value.kind = JsonValue::Kind::Array;
      ++at_;
      SkipSpace();
      if (Peek() == ']') {
        ++at_;
        return value;
      }
      for (;;) {
        value.items.push_back(Value(depth + 1));
        SkipSpace();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect(']');
        return value;
      }
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::String;
      value.text = String();
      return value;
    }
    if (Word("true") || Word("false")) {
      value.kind = JsonValue::Kind::Bool;
      value.boolean = s_.substr(at_ - 4, 4) == "true";
      return value;
    }
    if (Word("null")) return value;
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = at_;
      while (at_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[at_]) != std::string_view::npos) ++at_;
      const std::string number(s_.substr(start, at_ - start));
      char* end = nullptr;
      value.kind = JsonValue::Kind::Number;
      value.number = std::strtod(number.c_str(), &end);
      if (end != number.c_str() + number.size()) Fail("not a number");
      return value;
    }
    Fail(at_ < s_.size() ? "unexpected character" : "unexpected end");
  }

  unsigned Hex4() {
    if (at_ + 4 > s_.size()) Fail("\\u needs four hexadecimal digits");
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[at_++];
      unit <<= 4;
      if (h >= '0' && h <= '9') unit |= h - '0';
      else if (h >= 'a' && h <= 'f') unit |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') unit |= h - 'A' + 10;
      else Fail("\\u needs four hexadecimal digits");
    }
    return unit;
  }

  // At the opening quote; the UTF-16 text, escapes as the code units they name.
  std::wstring String() {
    ++at_;
    std::wstring out;
    size_t run = at_;  // start of the bytes not yet converted
    auto flush = [&] {
      const std::string_view bytes = s_.substr(run, at_ - run);
      size_t bad = 0;
      if (!IsValidUtf8(bytes, bad)) Fail("a string is not valid UTF-8");
      out += FromUtf8(bytes);
    };
    for (;;) {
      if (at_ >= s_.size()) Fail("a string has no end");
      const char c = s_[at_];
      if (c == '"') {
        flush();
        ++at_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) Fail("a control character in a string");
      if (c != '\\') {
        ++at_;
        continue;
      }
      flush();
      ++at_;
      const char e = Peek();
      ++at_;
      switch (e) {
        case '"': out += L'"'; break;
        case '\\': out += L'\\'; break;
        case '/': out += L'/'; break;
        case 'b': out += L'\b'; break;
        case 'f': out += L'\f'; break;
        case 'n': out += L'\n'; break;
        case 'r': out += L'\r'; break;
        case 't': out += L'\t'; break;
        case 'u': out += static_cast<wchar_t>(Hex4()); break;
        default: --at_; Fail("an unknown escape in a string");
      }
      run = at_;
    }
  }

  std::string_view s_;
  size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  for (const auto& member : members) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

std::wstring JsonValue::TextOf(std::string_view name, const std::wstring& otherwise) const {
  const JsonValue* member = Member(name);
  return member && member->kind == Kind::String ? member->text : otherwise;
}

std::vector<JsonValue> ParseJsonValues(std::string_view bytes) { return Parser(bytes).All(); }

}  // namespace host
