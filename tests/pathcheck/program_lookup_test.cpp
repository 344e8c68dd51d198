#include "pathcheck/program_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_test.h"
#include "support/test_platform.h"

namespace {

// A lookup on its own, with a memo of its own, as one validation makes it.
bool FindAppPath(CString& name) {
  pathcheck::QueryMemo memo;
  return pathcheck::FindAppPath(name, memo);
}

using test_platform::Fn;
using test_platform::RegistryView;

std::u16string Str(const CString& s) { return std::u16string(s.c_str(), s.GetLength()); }
using test_platform::Narrow;

const std::u16string kKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe";

std::vector<uint32_t> OpenMasks(const test_platform::Model& model) {
  std::vector<uint32_t> masks;
  for (const test_platform::Call& call : model.CallsTo(Fn::kRegOpenKeyEx)) {
    masks.push_back(call.number);
  }
  return masks;
}

std::vector<uint8_t> Bytes(std::u16string_view text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

class ProgramLookup : public testing_support::MachineTest {};

// --- FindAppPath: names and keys ---------------------------------------------------

TEST_F(ProgramLookup, NamesAreLookedUpByTheirBareFileName) {
  struct {
    const char16_t* name;
    const char16_t* key;    // below App Paths
    const char16_t* after;  // the caller's string when nothing is found
  } cases[] = {
      {u"C:\\Program Files\\Tool\\tool.exe", u"tool.exe", u"tool.exe"},
      {u"notepad.exe", u"notepad.exe", u"notepad.exe"},
      {u"sub\\x.dll", u"x.dll", u"x.dll"},
      // Without a backslash the name is used unchanged, drive and slashes too.
      {u"c:tool.exe", u"c:tool.exe", u"c:tool.exe"},
      {u"a/b.exe", u"a/b.exe", u"a/b.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    model().ClearCalls();
    CString name(c.name);
    EXPECT_FALSE(FindAppPath(name));
    EXPECT_EQ(Str(name), c.after);
    const std::u16string key =
        std::u16string(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + c.key;
    for (const test_platform::Call& call : model().CallsTo(Fn::kRegOpenKeyEx)) {
      EXPECT_EQ(call.text, key);
    }
    EXPECT_EQ(model().Count(Fn::kRegOpenKeyEx), 2);
  }
}

TEST_F(ProgramLookup, NameWithoutFileNamePartIsTrueWithoutTouchingTheRegistry) {
  for (const char16_t* text : {u"C:\\dir\\", u"\\", u"C:\\dir\\sub\\"}) {
    SCOPED_TRACE(Narrow(text));
    model().ClearCalls();
    CString name(text);
    EXPECT_TRUE(FindAppPath(name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(model().Count(Fn::kRegOpenKeyEx), 0);
    EXPECT_EQ(model().Count(Fn::kQueryWow64Process), 0);
    EXPECT_EQ(model().FileSystemCallCount(), 0);
  }
}

// --- FindAppPath: what a registration holds -------------------------------------------

// A registration is read as Windows reads it when it starts the program:
// trimmed, a REG_EXPAND_SZ value expanded, one pair of enclosing quotes
// removed. What it then names must exist.
TEST_F(ProgramLookup, RegisteredTextMustNameSomethingThatExists) {
  model().AddFile(u"C:\\Tool\\tool.exe");
  model().AddFile(u"C:\\" + std::u16string(300, u'l') + u"\\tool.exe");
  model().AddProtectedFile(u"C:\\windows\\system32\\hidden.exe");
  model().SetEnv(u"ProgramFiles", u"C:\\Tool");
  model().AddFolder(u"C:\\Tool Folder");
  // Longer than the first expansion buffer: the expansion is asked again.
  const std::u16string longFolder = u"C:\\" + std::u16string(1100, u'f');
  model().SetEnv(u"LongFolder", longFolder);
  model().AddFile(longFolder + u"\\tool.exe");
  struct Case {
    const char* what;
    std::u16string defaultValue;  // "" for none
    std::u16string pathValue;     // "" for none
    uint32_t type;
    bool found;
    std::u16string after;
  };
  const std::u16string longPath = u"C:\\" + std::u16string(300, u'l') + u"\\tool.exe";
  const Case cases[] = {
      {"plain", u"C:\\Tool\\tool.exe", u"", platform::kRegSz, true, u"C:\\Tool\\tool.exe"},
      {"expand type, literal text", u"C:\\Tool\\tool.exe", u"", platform::kRegExpandSz, true,
       u"C:\\Tool\\tool.exe"},
      {"trimmed", u" \t C:\\Tool\\tool.exe  ", u"", platform::kRegSz, true, u"C:\\Tool\\tool.exe"},
      {"longer than MAX_PATH", longPath, u"", platform::kRegSz, true, longPath},
      {"protected", u"C:\\windows\\system32\\hidden.exe", u"", platform::kRegSz, true,
       u"C:\\windows\\system32\\hidden.exe"},
      // Quotes around the whole: one pair goes, of either type.
      {"quoted", u"\"C:\\Tool\\tool.exe\"", u"", platform::kRegSz, true, u"C:\\Tool\\tool.exe"},
      {"quoted, blanks outside", u"  \"C:\\Tool\\tool.exe\" ", u"", platform::kRegSz, true,
       u"C:\\Tool\\tool.exe"},
      {"two pairs of quotes", u"\"\"C:\\Tool\\tool.exe\"\"", u"", platform::kRegSz, false,
       u"tool.exe"},
      {"one quote", u"\"C:\\Tool\\tool.exe", u"", platform::kRegSz, false, u"tool.exe"},
      {"quoted program with arguments", u"\"C:\\Tool\\tool.exe\" /x", u"", platform::kRegSz,
       false, u"tool.exe"},
      // REG_EXPAND_SZ is expanded; REG_SZ text is taken as it stands.
      {"expanded", u"%ProgramFiles%\\tool.exe", u"", platform::kRegExpandSz, true,
       u"C:\\Tool\\tool.exe"},
      {"expanded, then unquoted", u"\"%ProgramFiles%\\tool.exe\"", u"", platform::kRegExpandSz,
       true, u"C:\\Tool\\tool.exe"},
      {"expanded past the first buffer", u"%LongFolder%\\tool.exe", u"", platform::kRegExpandSz,
       true, longFolder + u"\\tool.exe"},
      {"unknown variable", u"%NoSuchFolder%\\tool.exe", u"", platform::kRegExpandSz, false,
       u"tool.exe"},
      {"REG_SZ not expanded", u"%ProgramFiles%\\tool.exe", u"", platform::kRegSz, false,
       u"tool.exe"},
      {"missing file", u"C:\\Tool\\gone.exe", u"", platform::kRegSz, false, u"tool.exe"},
      // "Path" is tested as one path: a folder counts, a list does not.
      {"Path folder", u"C:\\Tool\\gone.exe", u"C:\\Tool Folder", platform::kRegSz, true,
       u"C:\\Tool Folder"},
      {"Path list", u"", u"C:\\Tool;C:\\Tool Folder", platform::kRegSz, false, u"tool.exe"},
      {"Path quoted", u"C:\\Tool\\gone.exe", u"\"C:\\Tool Folder\"", platform::kRegSz, true,
       u"C:\\Tool Folder"},
      {"Path expanded", u"C:\\Tool\\gone.exe", u"%ProgramFiles% Folder", platform::kRegExpandSz,
       true, u"C:\\Tool Folder"},
      {"Path after a good default", u"C:\\Tool\\tool.exe", u"C:\\Tool Folder", platform::kRegSz,
       true, u"C:\\Tool\\tool.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model().AddRegistryKey(RegistryView::k32, kKey);
    if (!c.defaultValue.empty()) {
      model().SetRegistryString(RegistryView::k32, kKey, u"", c.defaultValue, c.type);
    }
    if (!c.pathValue.empty()) {
      model().SetRegistryString(RegistryView::k32, kKey, u"Path", c.pathValue, c.type);
    }
    CString name(u"C:\\elsewhere\\tool.exe");
    EXPECT_EQ(FindAppPath(name), c.found);
    EXPECT_EQ(Str(name), c.after);
    // Start the next row from an empty key.
    model().SetRegistryValue(RegistryView::k32, kKey, u"", 0, {});
    model().SetRegistryValue(RegistryView::k32, kKey, u"Path", 0, {});
  }
}

TEST_F(ProgramLookup, ValuesOfOtherTypesOrMalformedAreIgnored) {
  model().AddFile(u"C:\\Tool\\tool.exe");
  std::vector<uint8_t> multi = Bytes(u"C:\\Tool\\tool.exe");
  multi.insert(multi.end(), {0, 0, 0, 0});
  std::vector<uint8_t> withNul = Bytes(u"C:\\Tool\\tool.exe");
  withNul.insert(withNul.end(), {0, 0});
  std::vector<uint8_t> odd = withNul;
  odd.push_back(0);
  struct {
    const char* what;
    uint32_t type;
    std::vector<uint8_t> data;
    bool found;
  } cases[] = {
      {"REG_SZ", platform::kRegSz, withNul, true},
      {"REG_MULTI_SZ", test_platform::kRegMultiSz, multi, false},
      {"REG_DWORD", test_platform::kRegDword, {1, 0, 0, 0}, false},
      {"REG_BINARY", 3, withNul, false},
      {"no terminating NUL", platform::kRegSz, Bytes(u"C:\\Tool\\tool.exe"), false},
      {"odd size", platform::kRegSz, odd, false},
      {"empty data", platform::kRegSz, {}, false},
      {"only a NUL", platform::kRegSz, {0, 0}, false},
      // The text ends at its first NUL; what follows is not read.
      {"NUL inside", platform::kRegSz, [&] {
         std::vector<uint8_t> v = withNul;
         std::vector<uint8_t> tail = Bytes(u"junk");
         v.insert(v.end(), tail.begin(), tail.end());
         v.insert(v.end(), {0, 0});
         return v;
       }(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model().SetRegistryValue(RegistryView::k32, kKey, u"", c.type, c.data);
    CString name(u"tool.exe");
    EXPECT_EQ(FindAppPath(name), c.found);
    EXPECT_EQ(Str(name), c.found ? u"C:\\Tool\\tool.exe" : u"tool.exe");
  }
}

// --- FindAppPath: views and access -------------------------------------------------------

TEST_F(ProgramLookup, ViewsAreReadInOrderWithTheExactAccessMasks) {
  model().AddFile(u"C:\\x86\\tool.exe");
  model().AddFile(u"C:\\x64\\tool.exe");
  struct Case {
    const char* what;
    bool wow64;
    const char16_t* in32;  // default value in the 32-bit (or only) view; null: no key
    const char16_t* in64;  // default value in the 64-bit view; null: no key
    bool denyWrite;
    bool found;
    std::u16string after;
    std::vector<uint32_t> masks;
  };
  const Case cases[] = {
      {"native, no key", false, nullptr, nullptr, false, false, u"tool.exe",
       {0x2001F, 0x2001F}},
      {"native, found", false, u"C:\\x86\\tool.exe", nullptr, false, true, u"C:\\x86\\tool.exe",
       {0x2001F}},
      // Without WOW64 the 64-bit registration is not looked for.
      {"native, 64-bit only", false, nullptr, u"C:\\x64\\tool.exe", false, false, u"tool.exe",
       {0x2001F, 0x2001F}},
      {"native, write refused", false, u"C:\\gone\\tool.exe", nullptr, true, false, u"tool.exe",
       {0x2001F, 0x20019, 0x2001F, 0x20019}},
      {"native, write refused, found", false, u"C:\\x86\\tool.exe", nullptr, true, true,
       u"C:\\x86\\tool.exe", {0x2001F, 0x20019}},
      {"wow64, no key", true, nullptr, nullptr, false, false, u"tool.exe",
       {0x2021F, 0x2021F, 0x2011F, 0x2011F}},
      {"wow64, 64-bit only", true, nullptr, u"C:\\x64\\tool.exe", false, true,
       u"C:\\x64\\tool.exe", {0x2021F, 0x2021F, 0x2011F}},
      {"wow64, both views", true, u"C:\\x86\\tool.exe", u"C:\\x64\\tool.exe", false, true,
       u"C:\\x86\\tool.exe", {0x2021F}},
      {"wow64, 32-bit names nothing", true, u"C:\\gone\\tool.exe", u"C:\\x64\\tool.exe", false,
       true, u"C:\\x64\\tool.exe", {0x2021F, 0x2021F, 0x2011F}},
      {"wow64, write refused", true, u"C:\\gone\\tool.exe", u"C:\\gone\\tool.exe", true, false,
       u"tool.exe",
       {0x2021F, 0x20219, 0x2021F, 0x20219, 0x2011F, 0x20119, 0x2011F, 0x20119}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_platform::Model& m = test_platform::ResetModel();
    m.AddFile(u"C:\\x86\\tool.exe");
    m.AddFile(u"C:\\x64\\tool.exe");
    m.SetWow64(c.wow64);
    m.DenyRegistryWriteAccess(c.denyWrite);
    if (c.in32 != nullptr) m.SetRegistryString(RegistryView::k32, kKey, u"", c.in32);
    if (c.in64 != nullptr) m.SetRegistryString(RegistryView::k64, kKey, u"", c.in64);
    CString name(u"C:\\Program Files\\Tool\\tool.exe");
    EXPECT_EQ(FindAppPath(name), c.found);
    EXPECT_EQ(Str(name), c.after);
    EXPECT_EQ(OpenMasks(m), c.masks);
    EXPECT_EQ(m.OpenKeyCount(), 0);
    // IsWow64 is asked once per lookup.
    EXPECT_EQ(m.Count(Fn::kQueryWow64Process), 1);
  }
}

TEST_F(ProgramLookup, KeyRefusedEvenForReadingIsAFailedAttempt) {
  model().SetWow64(true);
  model().AddFile(u"C:\\x64\\tool.exe");
  model().SetRegistryString(RegistryView::k32, kKey, u"", u"C:\\x64\\tool.exe");
  model().SetRegistryString(RegistryView::k64, kKey, u"", u"C:\\x64\\tool.exe");
  model().DenyRegistryKey(RegistryView::k32, kKey);
  CString name(u"tool.exe");
  EXPECT_TRUE(FindAppPath(name));  // through the 64-bit view
  EXPECT_EQ(OpenMasks(model()),
            (std::vector<uint32_t>{0x2021F, 0x20219, 0x2021F, 0x20219, 0x2011F}));
}

}  // namespace
