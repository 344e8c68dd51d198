// A small reader of JSON (RFC 8259) into plain values: enough to read back
// a report this program or refcheck-image wrote (a --baseline), exactly. A
// string's \uXXXX escapes become the UTF-16 code units they name, a lone
// surrogate too, so that a value name comes back as the registry holds it.
//   ParseJson("{\"a\":[1,\"x\\ud800\"]}") => object a: [1, L"x\xD800"]
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::wstring text;
  std::vector<JsonValue> items;
  // An object's members in their order (a name given twice: both kept;
  // Member finds the first).
  std::vector<JsonMember> members;

  // The member of that name, or nullptr (also when this is no object).
  const JsonValue* Member(std::string_view name) const;
  // A member's text, or `otherwise` when there is none or it is no string.
  std::wstring TextOf(std::string_view name, const std::wstring& otherwise = {}) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// The JSON values in `bytes` (UTF-8), one after the other, separated by
// white space: one for a document, one a line for JSON Lines. Throws
// RuntimeError "... at byte N: what is wrong" for what is not JSON. Nesting
// deeper than 64 is refused, not followed.
std::vector<JsonValue> ParseJsonValues(std::string_view bytes);

}  // namespace host
