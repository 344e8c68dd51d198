#include "support/hives/wine_registry.h"

#include "base/ascii.h"

namespace hives {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Decodes the escaped text from `at` up to the closing `end` character (not
// escaped); `at` ends after it. False when there is no closing character.
bool Unescape(std::string_view line, size_t& at, char end, std::u16string& out) {
  out.clear();
  while (at < line.size()) {
    const char c = line[at++];
    if (c == end) return true;
    if (c != '\\') {
      // The files are ASCII; a byte beyond it is taken as Latin-1.
      out += static_cast<char16_t>(static_cast<unsigned char>(c));
      continue;
    }
    if (at >= line.size()) return false;
    const char e = line[at++];
    switch (e) {
      case 'a': out += u'\a'; break;
      case 'b': out += u'\b'; break;
      case 'e': out += u'\x1b'; break;
      case 'f': out += u'\f'; break;
      case 'n': out += u'\n'; break;
      case 'r': out += u'\r'; break;
      case 't': out += u'\t'; break;
      case 'v': out += u'\v'; break;
      case 'x': {
        uint32_t value = 0;
        int digits = 0;
        while (digits < 4 && at < line.size() && IsHexDigit(line[at])) {
          value = value * 16 + static_cast<uint32_t>(HexValue(line[at++]));
          ++digits;
        }
        out += digits == 0 ? u'x' : static_cast<char16_t>(value);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          uint32_t value = static_cast<uint32_t>(e - '0');
          for (int digits = 1; digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++digits) {
            value = value * 8 + static_cast<uint32_t>(line[at++] - '0');
          }
          out += static_cast<char16_t>(value);
        } else {
          out += static_cast<char16_t>(static_cast<unsigned char>(e));  // \\ and \" and the rest
        }
    }
  }
  return false;
}

std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool terminate) {
  std::vector<uint8_t> data;
  for (char16_t c : text) {
    data.push_back(static_cast<uint8_t>(c));
    data.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminate) {
    data.push_back(0);
    data.push_back(0);
  }
  return data;
}

bool ParseHexList(std::string_view text, std::vector<uint8_t>& data) {
  data.clear();
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ',')) ++at;
    if (at >= text.size()) break;
    if (at + 1 >= text.size() || !IsHexDigit(text[at]) || !IsHexDigit(text[at + 1])) return false;
    data.push_back(static_cast<uint8_t>(HexValue(text[at]) * 16 + HexValue(text[at + 1])));
    at += 2;
  }
  return true;
}

// The value's data after "=": its type and bytes.
bool ParseData(std::string_view text, WineValue& value) {
  if (!text.empty() && text[0] == '"') {
    size_t at = 1;
    std::u16string string;
    if (!Unescape(text, at, '"', string)) return false;
    value.type = kRegSz;
    value.data = Utf16Bytes(string, true);
    return true;
  }
  if (text.rfind("str(", 0) == 0 || text.rfind("hex(", 0) == 0) {
    const size_t close = text.find("):");
    if (close == std::string_view::npos || close <= 4) return false;
    uint32_t type = 0;
    for (size_t i = 4; i < close; ++i) {
      if (!IsHexDigit(text[i])) return false;
      type = type * 16 + static_cast<uint32_t>(HexValue(text[i]));
    }
    value.type = type;
    const std::string_view rest = text.substr(close + 2);
    if (text[0] == 's') {
      if (rest.empty() || rest[0] != '"') return false;
      size_t at = 1;
      std::u16string string;
      if (!Unescape(rest, at, '"', string)) return false;
      value.data = Utf16Bytes(string, true);
      return true;
    }
    return ParseHexList(rest, value.data);
  }
  if (text.rfind("hex:", 0) == 0) {
    value.type = kRegBinary;
    return ParseHexList(text.substr(4), value.data);
  }
  if (text.rfind("dword:", 0) == 0) {
    const std::string_view digits = text.substr(6);
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t number = 0;
    for (char c : digits) {
      if (!IsHexDigit(c)) return false;
      number = number * 16 + static_cast<uint32_t>(HexValue(c));
    }
    value.type = kRegDword;
    value.data = DwordData(number);
    return true;
  }
  return false;
}

std::u16string FoldAscii(std::u16string_view text) { return base::ToUpperAscii(text); }

// Splits off the first component: "Software\\Classes\\x" => "Software", "Classes\\x".
std::u16string FirstComponent(const std::u16string& path, std::u16string& rest) {
  const size_t slash = path.find(u'\\');
  rest = slash == std::u16string::npos ? std::u16string() : path.substr(slash + 1);
  return path.substr(0, slash);
}

void Copy(const WineKey& key, const std::u16string& path, HiveTree& tree) {
  tree.AddKey(path);
  for (const WineValue& value : key.values) tree.SetValue(path, value.name, value.type, value.data);
}

}  // namespace

bool ParseWineRegistry(std::string_view text, WineRegistryFile& out, std::string& error) {
  out = WineRegistryFile{};
  size_t lineNumber = 0;
  size_t start = 0;
  WineKey* current = nullptr;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    // A list of bytes goes on where a line ends in "\".
    while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos && start < text.size()) {
      line.pop_back();
      end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view next = text.substr(start, end - start);
      while (!next.empty() && (next.front() == ' ' || next.front() == '\t')) next.remove_prefix(1);
      line += next;
      start = end + 1;
      ++lineNumber;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lineNumber == 1) {
      if (line != "WINE REGISTRY Version 2") return fail("not a Wine registry file");
      continue;
    }
    if (line.empty()) continue;
    if (line.rfind(";; All keys relative to ", 0) == 0) {
      size_t at = 0;
      std::u16string relative;
      const std::string quoted = line.substr(24) + '\n';
      Unescape(quoted, at, '\n', relative);
      out.relativeTo = relative;
      continue;
    }
    if (line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string::npos) return fail("a key without its closing \"]\"");
      size_t at = 1;
      std::u16string path;
      const std::string inner = line.substr(0, close) + '\n';
      Unescape(inner, at, '\n', path);
      out.keys.push_back(WineKey{path, false, {}});
      current = &out.keys.back();
      continue;
    }
    if (line[0] == '#') {
      if (line == "#link" && current != nullptr) current->link = true;
      continue;  // #time, #class, #arch: nothing a hive keeps here
    }
    if (current == nullptr) return fail("a value before any key");
    WineValue value;
    size_t at = 0;
    if (line[0] == '@') {
      at = 1;
    } else if (line[0] == '"') {
      at = 1;
      if (!Unescape(line, at, '"', value.name)) return fail("a value name without its closing quote");
    } else {
      return fail("neither a key nor a value: " + line.substr(0, 40));
    }
    if (at >= line.size() || line[at] != '=') return fail("a value without \"=\"");
    if (!ParseData(std::string_view(line).substr(at + 1), value)) {
      return fail("data that cannot be read: " + line.substr(at + 1, 40));
    }
    current->values.push_back(std::move(value));
  }
  return true;
}

PrefixHives ConvertWineRegistry(const WineRegistryFile& system, const WineRegistryFile& user) {
  PrefixHives out;
  for (const WineKey& key : system.keys) {
    std::u16string rest;
    const std::u16string first = FoldAscii(FirstComponent(key.path, rest));
    if (first == u"SOFTWARE") {
      Copy(key, rest, out.software);
    } else if (first == u"SYSTEM") {
      Copy(key, rest, out.system);
    } else {
      ++out.keysLeftOut;
    }
  }
  const std::u16string userRoot = u"REGISTRY\\User\\";
  if (FoldAscii(user.relativeTo).rfind(FoldAscii(userRoot), 0) == 0) {
    out.userSid = user.relativeTo.substr(userRoot.size());
  }
  for (const WineKey& key : user.keys) {
    std::u16string rest;
    const std::u16string first = FoldAscii(FirstComponent(key.path, rest));
    std::u16string below;
    if (first == u"SOFTWARE" && FoldAscii(FirstComponent(rest, below)) == u"CLASSES") {
      Copy(key, below, out.userClasses);
    } else {
      Copy(key, key.path, out.user);
    }
  }
  return out;
}

}  // namespace hives
