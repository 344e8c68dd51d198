// A small streaming writer of one JSON document (RFC 8259), UTF-8. It keeps
// track of commas itself, so callers only say what comes next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the current object.
  JsonWriter& Key(std::string_view name);
  void String(std::wstring_view text);  // exactly, see JsonQuote(std::wstring_view)
  void StringUtf8(std::string_view text);
  void Number(uint64_t value);
  void Number(double value);
  void Bool(bool value);
  void Null();

  // The document so far; complete once every object and array is ended.
  const std::string& Text() const { return out_; }
  // Hands over what was written since the last call and forgets it, so that
  // a long document goes out as it grows instead of being held whole.
  std::string TakeText() {
    std::string text;
    text.swap(out_);
    return text;
  }

 private:
  void BeforeValue();
  void Quote(std::string_view utf8);

  std::string out_;
  // One entry per open object or array: whether it already holds a member.
  std::vector<bool> hasMember_;
  bool afterKey_ = false;
};

// The JSON string literal for a UTF-8 text, quotes included. Every control
// character is escaped ("\n" as \n, U+0001 as \u0001), as are '"' and '\'.
std::string JsonQuote(std::string_view utf8);

// The same for UTF-16 text, exactly: JSON can carry any code unit, so half of
// a surrogate pair without its partner (which UTF-8 cannot hold) is written
// as its escape, L"a\xD800" => "a\ud800", and a reader gets back the very
// value name or text the registry holds.
std::string JsonQuote(std::wstring_view text);

}  // namespace host
