// The two copies of a working text stay aligned: what the caller's copy
// lower-cases to is always the lower-cased copy, and a computed change that
// would break that leaves the caller's copy as the lower-cased one.
#include "pathcheck/cased_text.h"

#include <gtest/gtest.h>

namespace {

using pathcheck::CasedText;

CString Lowered(CString text) {
  text.MakeLowerASCII();
  return text;
}

TEST(CasedText, StepsKeepBothCopiesAligned) {
  CasedText w = pathcheck::MakeCasedText(CString(u"  \"C:\\Program Files\\App\\App.EXE\" /X  "));
  EXPECT_EQ(w.lower, CString(u"  \"c:\\program files\\app\\app.exe\" /x  "));
  pathcheck::TrimBoth(w);
  pathcheck::ReplaceCharacter(w, u'"', u' ');
  pathcheck::TrimLeftBoth(w);
  pathcheck::KeepLeft(w, w.lower.Find(u".exe") + 4);
  EXPECT_EQ(w.cased, CString(u"C:\\Program Files\\App\\App.EXE"));
  EXPECT_EQ(w.lower, CString(u"c:\\program files\\app\\app.exe"));
  pathcheck::KeepFrom(w, 3);
  pathcheck::DeleteCharacters(w, 0, 8);
  pathcheck::KeepRange(w, 0, 6);
  EXPECT_EQ(w.cased, CString(u"Files\\"));
  EXPECT_EQ(Lowered(w.cased), w.lower);
}

// An expansion or an unescaping is made on both copies; the caller's is kept
// only where it reads as the lower-cased one does, else questions are asked
// lower-cased, as they always were.
TEST(CasedText, AComputedCopyThatDoesNotAlignFallsBack) {
  const struct {
    const char16_t* lower;
    const char16_t* cased;
    const char16_t* kept;
  } rows[] = {
      {u"c:\\windows\\app.exe", u"C:\\Windows\\App.exe", u"C:\\Windows\\App.exe"},
      {u"c:\\windows\\app.exe", u"C:\\Windows\\App.ex", u"c:\\windows\\app.exe"},   // shorter
      {u"c:\\windows\\app.exe", u"D:\\Windows\\App.exe", u"c:\\windows\\app.exe"},  // other text
      {u"c:\\windows\\app.exe", u"c:\\windows\\app.exe", u"c:\\windows\\app.exe"},
  };
  for (const auto& row : rows) {
    CasedText w = pathcheck::MakeCasedText(CString(u"%x%"));
    pathcheck::ReplaceWithComputed(w, CString(row.lower), CString(row.cased));
    EXPECT_EQ(w.lower, CString(row.lower));
    EXPECT_EQ(w.cased, CString(row.kept));
  }
}

}  // namespace
