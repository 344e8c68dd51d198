#include "pathcheck/path_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_platform.h"

namespace {

using test_platform::Fn;

std::u16string Str(const CString& s) { return std::u16string(s.c_str(), s.GetLength()); }

TEST(CutAfterExtension, CutsFourCharactersAfterTheFirstMatchThatEndsAName) {
  test_platform::ResetModel();
  struct {
    const char16_t* command;
    const char16_t* extension;
    bool cut;
    const char16_t* after;
  } cases[] = {
      {u"c:\\app\\tool.exe /x", u".exe", true, u"c:\\app\\tool.exe"},
      {u"C:\\APP\\TOOL.EXE /X", u".exe", true, u"c:\\app\\tool.exe"},
      {u"c:\\app\\tool.exe /x", u".EXE", true, u"c:\\app\\tool.exe"},
      // Nothing after the extension, or the match at the very start: no cut,
      // but the command is lower-cased all the same.
      {u"C:\\APP\\TOOL.EXE", u".exe", false, u"c:\\app\\tool.exe"},
      {u".EXE /x", u".exe", false, u".exe /x"},
      {u"c:\\app\\tool.exe", u".dll", false, u"c:\\app\\tool.exe"},
      // One character more than the extension is enough.
      {u"a.exe ", u".exe", true, u"a.exe"},
      // The first occurrence that ends a name counts: one followed by the
      // end, white space, a quote, a comma or a separator ...
      {u"c:\\dir.exe\\app.dll /x", u".exe", true, u"c:\\dir.exe"},
      {u"c:\\dir.exe/app.dll /x", u".exe", true, u"c:\\dir.exe"},
      {u"\"c:\\app\\a.exe\" /x", u".exe", true, u"\"c:\\app\\a.exe"},
      {u"c:\\x\\a.dll,-21787", u".dll", true, u"c:\\x\\a.dll"},
      {u"c:\\app\\a.exe\t/x", u".exe", true, u"c:\\app\\a.exe"},
      // ... not one inside a name.
      {u"c:\\acme\\my.exec\\run.exe /x", u".exe", true, u"c:\\acme\\my.exec\\run.exe"},
      {u"c:\\x.exe.d\\y.exe -z", u".exe", true, u"c:\\x.exe.d\\y.exe"},
      {u"c:\\acme\\x.exe.bak /x", u".exe", false, u"c:\\acme\\x.exe.bak /x"},
      {u"c:\\acme\\data.axml /x", u".ax", false, u"c:\\acme\\data.axml /x"},
      {u"c:\\a.exe1 /x", u".exe", false, u"c:\\a.exe1 /x"},
      // Where the first such occurrence is at the start, nothing is cut.
      {u".exe x.exe /y", u".exe", false, u".exe x.exe /y"},
      // The cut length is four whatever the extension: ".ax" keeps one more.
      {u"c:\\f\\filter.ax /s", u".ax", true, u"c:\\f\\filter.ax "},
      {u"c:\\f\\filter.ax", u".ax", false, u"c:\\f\\filter.ax"},
      {u"c:\\f\\f.ax ", u".ax", false, u"c:\\f\\f.ax "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command, c.command + std::char_traits<char16_t>::length(c.command)));
    CString command(c.command);
    EXPECT_EQ(pathcheck::CutAfterExtension(command, CString(c.extension)), c.cut);
    EXPECT_EQ(Str(command), std::u16string(c.after));
  }
}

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
