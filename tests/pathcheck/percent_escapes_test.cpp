#include "pathcheck/percent_escapes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_platform.h"

namespace {

std::u16string Str(const CString& s) { return std::u16string(s.c_str(), s.GetLength()); }

TEST(DecodePercentEscapes, DecodesPercentAndTwoHexDigits) {
  test_platform::ResetModel();
  struct {
    const char16_t* text;
    std::u16string decoded;
  } cases[] = {
      {u"c:/program%20files/acme/help.htm", u"c:/program files/acme/help.htm"},
      {u"%41%62%2f%5C", u"Ab/\\"},
      {u"no escapes", u"no escapes"},
      {u"", u""},
      // A "%" without two hex digits behind it stays, also at the end.
      {u"50%", u"50%"},
      {u"50%2", u"50%2"},
      {u"%zz%2g%%41", u"%zz%2g%A"},
      {u"%windir%", u"%windir%"},
      {u"%2541", u"%41"},  // decoded once only
      // "%00" would end the path: kept as written.
      {u"a.txt%00.exe", u"a.txt%00.exe"},
      // UTF-8: two, three and four bytes.
      {u"ren%C3%A9", u"ren\u00e9"},
      {u"%e2%82%ac", u"\u20ac"},
      {u"%F0%9F%98%80", u"\U0001F600"},
      // Bytes that are no valid UTF-8 stand for themselves: a lone lead or
      // continuation byte, an overlong form, a surrogate, a sequence cut short.
      {u"%E9t%E9", u"\u00e9t\u00e9"},
      {u"%80", u"\u0080"},
      {u"%C0%AF", u"\u00c0\u00af"},
      {u"%ED%A0%80", u"\u00ed\u00a0\u0080"},
      {u"%E2%82", u"\u00e2\u0082"},
      {u"%C3%A", u"\u00c3%A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test_platform::Narrow(c.text));
    EXPECT_EQ(Str(pathcheck::DecodePercentEscapes(CString(c.text))), c.decoded);
  }
  EXPECT_TRUE(test_platform::CurrentModel().Calls().empty());  // a text operation only
}

}  // namespace
