// Texts no host should send, and hosts will: for the tests that promise an
// answer, without a crash or a hang, whatever the text. Header only, so that
// the native tests and the programs run under Wine share one list.
#pragma once

#include <string>
#include <vector>

namespace bad_texts {

// The characters the validator's cascade looks for.
constexpr char16_t kSpecials[] = u"\"%@*?;\\/:,-. =\t";

inline std::vector<std::u16string> Short() {
  std::vector<std::u16string> out;
  // 0 to 5 characters, each made of one character repeated, and white space
  // alone.
  for (char16_t c : std::u16string(kSpecials) + u"a\x01\xD800") {
    for (size_t n = 0; n <= 5; ++n) out.push_back(std::u16string(n, c));
  }
  for (const char16_t* blank : {u" ", u"\t", u"\r\n", u" \t\v\f\r\n ", u"    \t    "}) {
    out.push_back(blank);
  }
  // Unpaired surrogates and control characters in plausible places.
  for (const char16_t* text : {
           u"c:\\\xD800x.exe", u"\xDC00\xDC00\xDC00\xDC00", u"c:\\data\\\xDFFF\xD800.txt",
           u"\xD83D", u"rundll32 \xD800.dll,\xDC00 c:\\\xD800,1",
           u"c:\\da\x01ta\\a.txt", u"\x7F\x7F\x7F\x7F", u"c:\\a\x1B[0m.exe /x",
           u"%\x01%\\x.dll", u"\"\x02\" \"\x03\"", u"file:///\x01/\x02",
       }) {
    out.push_back(text);
  }
  // Every special character at every position of a short command line,
  // inserted and in place of the character there.
  const std::u16string base = u"c:\\ab\\c.exe x,y";
  for (char16_t c : std::u16string(kSpecials)) {
    for (size_t at = 0; at <= base.size(); ++at) {
      std::u16string inserted = base;
      inserted.insert(at, 1, c);
      out.push_back(inserted);
      if (at < base.size()) {
        std::u16string replaced = base;
        replaced[at] = c;
        out.push_back(replaced);
      }
    }
  }
  return out;
}

// 261, 1039, 1040 and 100000 characters, in shapes that reach the different
// length checks: no backslash, a drive-rooted path, a path with arguments, a
// rundll32 line, quotes, variables.
struct LongText {
  std::u16string text;
  // A drive root leads it, so a text this long is probed at every prefix up
  // to the longest possible path: tens of thousands of file-system queries.
  bool probedAtEveryPrefix;
};

inline std::vector<LongText> Long() {
  std::vector<LongText> out;
  for (size_t n : {size_t{261}, size_t{1039}, size_t{1040}, size_t{100000}}) {
    auto fill = [n](std::u16string head, const std::u16string& unit) {
      while (head.size() < n) head += unit;
      head.resize(n);
      return head;
    };
    out.push_back({std::u16string(n, u'a'), false});
    out.push_back({fill(u"c:\\", u"ab\\"), true});
    out.push_back({fill(u"c:\\windows\\notepad.exe ", u"x "), false});
    out.push_back({fill(u"c:\\missing\\", u"a b\\"), true});
    // The root only at the end: a short rest to probe.
    std::u16string rootAtEnd = fill(u"x:\\", u"ab\\");
    rootAtEnd.replace(n - 13, 13, u"c:\\data\\a.txt");
    out.push_back({rootAtEnd, false});
    out.push_back({fill(u"rundll32 ", u"x.dll,y "), false});
    out.push_back({fill(u"\"", u"c:\\a\" \""), true});
    out.push_back({fill(u"", u"%windir%"), false});
    out.push_back({fill(u"@", u"*?;"), false});
    out.push_back({fill(u"\\\\server\\", u"share\\"), false});
    out.push_back({fill(u"file://", u"/"), false});
  }
  return out;
}

}  // namespace bad_texts
