// The registry readers against keys that the tests make, in both prefixes.
// The views are checked on a key of our own below SOFTWARE, which the two
// views keep apart under WOW64 (App Paths is one key for both there). In the
// 32-bit prefix there is one view: what is written "to the 64-bit view" lands
// in the same key.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "pathcheck/registry_strings.h"
#include "support/scratch_win.h"

namespace {

using scratch::U16;

TEST(RegistryStringsOnWine, EachReaderReadsItsOwnView) {
  const std::wstring parent = L"SOFTWARE\\refcheck-layers-test";
  const std::wstring path = parent + L"\\views";
  const bool wow64 = scratch::InWow64Prefix();
  using Reader = bool (*)(platform::RegistryKey, CString, CString, CString&);
  const Reader readers[] = {pathcheck::ReadRegistryString, pathcheck::ReadRegistryString32,
                            pathcheck::ReadRegistryString64};
  struct Row {
    const char* what;
    const wchar_t* in32;  // value written through the 32-bit view, null for none
    const wchar_t* in64;
    // What the default, 32-bit and 64-bit readers get ("" when the key does
    // not open), on 32-bit Windows and under WOW64.
    const wchar_t* win32[3];
    const wchar_t* win64[3];
  };
  const Row rows[] = {
      // A 32-bit process's default view is the 32-bit one.
      {"64-bit view only", nullptr, L" sixty-four ", {L"sixty-four", L"sixty-four", L"sixty-four"},
       {L"", L"", L"sixty-four"}},
      {"32-bit view only", L" thirty-two ", nullptr, {L"thirty-two", L"thirty-two", L"thirty-two"},
       {L"thirty-two", L"thirty-two", L""}},
      // On 32-bit Windows the second write replaced the first.
      {"both views", L"thirty-two", L"sixty-four", {L"sixty-four", L"sixty-four", L"sixty-four"},
       {L"thirty-two", L"thirty-two", L"sixty-four"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    scratch::Keys keys;
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      const wchar_t* value = view == KEY_WOW64_32KEY ? row.in32 : row.in64;
      if (value == nullptr) continue;
      keys.Add(parent, view);
      scratch::Key& key = keys.Add(path, view);
      ASSERT_TRUE(key.ok());
      ASSERT_TRUE(key.SetString(L"", value));
    }
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const std::wstring expected = wow64 ? row.win64[i] : row.win32[i];
      CString text(u"stale");
      EXPECT_EQ(readers[i](platform::kLocalMachine, CString(U16(path).c_str()), CString(), text),
                !expected.empty());
      EXPECT_EQ(scratch::W(text), expected);
    }
  }
}

}  // namespace
