// Rules of Windows names and command lines, for the sides of the seam that
// answer without Windows (the offline installation and the tests' platform)
// and so must repeat what Windows decides.
#pragma once

#include <string>
#include <string_view>

namespace platform {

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
