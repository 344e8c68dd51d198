// Rules of Windows names, command lines, variables and drive lists, for the
// sides of the seam that answer without Windows (the offline installation
// and the tests' platform) and so must repeat what Windows decides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What ExpandEnvironmentStringsW makes of `in`: %name% of a defined variable
// (`find` answers its value, or null) becomes its value; an undefined one
// stays as written, both signs included; a "%" without a closing one is
// copied with the rest of the text.
template <typename Find>
std::u16string ExpandVariables(std::u16string_view in, const Find& find) {
  std::u16string out;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] != u'%') {
      out += in[i++];
      continue;
    }
    const size_t close = in.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {
      out += in.substr(i);
      break;
    }
    const std::u16string* value = find(in.substr(i + 1, close - i - 1));
    out += value != nullptr ? std::u16string_view(*value) : in.substr(i, close - i + 1);
    i = close + 1;
  }
  return out;
}

// What GetLogicalDriveStringsW writes for the drive `letters`: each root
// ("C:\\") followed by a NUL, and a final NUL, when `length` characters hold
// them (the count written, final NUL left out); otherwise nothing, and the
// size needed, final NUL included.
inline uint32_t AnswerDriveStrings(std::u16string_view letters, uint32_t length, char16_t* buffer) {
  std::u16string roots;
  for (char16_t letter : letters) {
    roots += letter;
    roots += u":\\";
    roots += u'\0';
  }
  const uint32_t count = static_cast<uint32_t>(roots.size());
  if (buffer == nullptr || count + 1 > length) return count + 1;
  for (uint32_t i = 0; i < count; ++i) buffer[i] = roots[i];
  buffer[count] = u'\0';
  return count;
}

// A legacy DOS device wherever it appears: CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, also with an extension or trailing blanks ("nul.txt", "com1 ").
inline bool IsDosDeviceName(std::u16string_view component) {
  std::u16string base(component.substr(0, component.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (char16_t& c : base) {
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  }
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL") return true;
  if (base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0)) {
    return base[3] >= u'1' && base[3] <= u'9';
  }
  return false;
}

// A control character or one of * ? < > | " : : no file's name holds one.
inline bool HasInvalidNameCharacter(std::u16string_view component) {
  for (char16_t c : component) {
    if (c < 32 || c == u'*' || c == u'?' || c == u'<' || c == u'>' || c == u'|' || c == u'"' ||
        c == u':') {
      return true;
    }
  }
  return false;
}

// PathGetArgsW's answer: the text after the first blank outside double
// quotes, or its terminating NUL when there is none.
//   "\"C:\\a b\\x.exe\" -q" => "-q"
inline const char16_t* ArgumentsOf(const char16_t* text) {
  bool quoted = false;
  const char16_t* p = text;
  for (; *p != u'\0'; ++p) {
    if (*p == u'"') quoted = !quoted;
    if (*p == u' ' && !quoted) return p + 1;
  }
  return p;
}

}  // namespace platform
