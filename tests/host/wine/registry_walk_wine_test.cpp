// The registry walk on keys this test creates: what the Win32 registry
// answers that the walk relies on (names in the registry's order, "more
// data" and "no more items", key identities), "*" expansion, which values
// each kind of place yields, text read exactly as stored, and the two WOW64
// views told apart from keys they share.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "host/walk_records.h"
#include "registry_walk.h"
#include "scan_places.h"
#include "text.h"
#include "win32_registry.h"

namespace host {
namespace {

const wchar_t kTestKey[] = L"Software\\RefcheckWalkTest";

BOOL IsWow64Process32() {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  return wow64;
}

void DeleteTestKey(HKEY root, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kTestKey, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
  }
  RegDeleteKeyExW(root, kTestKey, view, 0);
}

void SetValue(HKEY root, REGSAM view, const std::wstring& subkey, const wchar_t* name, DWORD type, const void* data,
              DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, (std::wstring(kTestKey) + subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetString(HKEY root, REGSAM view, const std::wstring& subkey, const wchar_t* name, const std::wstring& text,
               DWORD type = REG_SZ) {
  SetValue(root, view, subkey, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

class RegistryWalkOnWin32 : public testing::Test {
 protected:
  void SetUp() override {
    wow64_ = IsWow64Process32();
    views_ = wow64_ ? std::vector<REGSAM>{KEY_WOW64_32KEY, KEY_WOW64_64KEY} : std::vector<REGSAM>{0};
    TearDown();  // leftovers of an earlier run that failed
  }
  void TearDown() override {
    for (REGSAM view : views_) {
      DeleteTestKey(HKEY_LOCAL_MACHINE, view);
      DeleteTestKey(HKEY_CURRENT_USER, view);
    }
  }

  // "view|key|value name|text" of everything the walk hands on, sorted.
  std::vector<std::string> Walk(const Place& place, const std::wstring& only = L"") {
    std::vector<std::string> seen;
    ScanCounts counts;
    const std::vector<const Place*> places = {&place};
    Win32Registry registry;
    WalkRegistry(registry, places, ViewsToScan(wow64_, only),
                 [&](const ScanValue& v) {
                   seen.push_back(ToUtf8(v.view + L"|" + v.key + L"|" + v.valueName + L"|" + v.text));
                 },
                 [](const ScanCounts&) {}, counts);
    EXPECT_EQ(counts.values, seen.size());
    EXPECT_EQ(counts.placesDone, 1u);
    std::sort(seen.begin(), seen.end());
    return seen;
  }

  bool wow64_ = false;
  std::vector<REGSAM> views_;
};

ViewKind KindOf(REGSAM view) {
  return view == KEY_WOW64_32KEY ? ViewKind::Bit32 : view == KEY_WOW64_64KEY ? ViewKind::Bit64 : ViewKind::Native;
}

// Subkeys in the registry's order with their names as written, values with
// their types, and the answers Win32Registry's loops are built on: "more
// data" with the size needed when a name or the data does not fit, "no more
// items" past the end.
TEST_F(RegistryWalkOnWin32, TheRegistryListsAKeyAsTheWalkExpects) {
  const REGSAM view = views_.front();  // the 32-bit view under WOW64
  SetString(HKEY_LOCAL_MACHINE, view, L"\\Listed", L"", L"default");
  const DWORD seven = 7;
  SetValue(HKEY_LOCAL_MACHINE, view, L"\\Listed", L"Count", REG_DWORD, &seven, sizeof seven);
  SetString(HKEY_LOCAL_MACHINE, view, L"\\Listed\\Beta", L"", L"b");
  SetString(HKEY_LOCAL_MACHINE, view, L"\\Listed\\alpha", L"", L"a");

  Win32Registry registry;
  OpenKey key(registry);
  ASSERT_EQ(key.Open(registry.Root(RootKey::LocalMachine), std::wstring(kTestKey) + L"\\Listed", KindOf(view)),
            OpenStatus::Opened);
  ReadProblems problems;
  EXPECT_EQ(registry.SubkeyNames(key.Get(), problems), (std::vector<std::wstring>{L"alpha", L"Beta"}));
  std::vector<std::wstring> names = registry.ValueNames(key.Get(), problems);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"", L"Count"}));
  const std::vector<StringValue> texts = registry.StringValues(key.Get(), problems);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].name, L"");
  EXPECT_EQ(texts[0].text, L"default");
  EXPECT_EQ(problems.valuesNotText, 1u);
  EXPECT_EQ(problems.subkeysUnreadable + problems.valuesUnreadable + problems.valuesTooLarge, 0u);

  const HKEY raw = reinterpret_cast<HKEY>(key.Get());
  wchar_t small[3];
  DWORD length = 3;
  EXPECT_EQ(RegEnumKeyExW(raw, 0, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  wchar_t name[256];
  length = 256;
  EXPECT_EQ(RegEnumKeyExW(raw, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  bool sawDefault = false, sawCount = false;
  for (DWORD i = 0; i < 2; ++i) {
    DWORD type = 0;
    BYTE data[64] = {};
    DWORD size = sizeof data;
    length = 256;
    ASSERT_EQ(RegEnumValueW(raw, i, name, &length, nullptr, &type, data, &size), ERROR_SUCCESS);
    if (length == 0) {
      sawDefault = true;
      EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
      EXPECT_EQ(size, 16u) << "the text and its NUL";
      continue;
    }
    sawCount = std::wstring(name, length) == L"Count";
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(data[0], 7);
    DWORD tooSmall = 2;
    length = 256;
    EXPECT_EQ(RegEnumValueW(raw, i, name, &length, nullptr, &type, data, &tooSmall), ERROR_MORE_DATA);
    EXPECT_EQ(tooSmall, 4u);
    DWORD asked = 0;
    length = 256;
    EXPECT_EQ(RegEnumValueW(raw, i, name, &length, nullptr, &type, nullptr, &asked), ERROR_SUCCESS);
    EXPECT_EQ(asked, 4u) << "the size alone, without the data";
  }
  EXPECT_TRUE(sawDefault);
  EXPECT_TRUE(sawCount);
  length = 256;
  EXPECT_EQ(RegEnumValueW(raw, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

// A key's identity is its kernel name, upper-cased: one text for a key both
// views share, two for a redirected one, the 32-bit one through WOW6432NODE.
TEST_F(RegistryWalkOnWin32, ASharedKeyHasOneIdentityARedirectedOneTwo) {
  for (REGSAM view : views_) SetString(HKEY_LOCAL_MACHINE, view, L"\\Run", L"app", L"C:\\app.exe");
  Win32Registry registry;
  auto identity = [&](const std::wstring& path, ViewKind view) {
    OpenKey key(registry);
    if (key.Open(registry.Root(RootKey::LocalMachine), path, view) != OpenStatus::Opened) return std::wstring(L"?");
    return registry.Identity(key.Get());
  };
  const std::wstring in32 = identity(kTestKey, ViewKind::Bit32);
  const std::wstring in64 = identity(kTestKey, ViewKind::Bit64);
  EXPECT_NE(in32.find(L"\\SOFTWARE\\"), std::wstring::npos) << ToUtf8(in32);
  EXPECT_NE(in32.find(L"REFCHECKWALKTEST"), std::wstring::npos) << "upper-cased: " << ToUtf8(in32);
  if (wow64_) {
    EXPECT_NE(in32, in64);
    EXPECT_NE(in32.find(L"\\WOW6432NODE\\"), std::wstring::npos) << ToUtf8(in32);
  } else {
    EXPECT_EQ(in32, in64) << "one view on 32-bit Windows";
  }
  const std::wstring appPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
  EXPECT_EQ(identity(appPaths, ViewKind::Bit32), identity(appPaths, ViewKind::Bit64));
  EXPECT_NE(identity(appPaths, ViewKind::Bit32), L"");
}

TEST_F(RegistryWalkOnWin32, ExpandsStarsAndReadsOnlyTheListedValues) {
  const REGSAM view = views_.back();  // the native view
  SetString(HKEY_LOCAL_MACHINE, view, L"\\classA\\shell\\open\\command", L"", L"a-open");
  SetString(HKEY_LOCAL_MACHINE, view, L"\\classA\\shell\\open\\command", L"other", L"not listed");
  SetString(HKEY_LOCAL_MACHINE, view, L"\\classA\\shell\\print\\command", L"", L"a-print", REG_EXPAND_SZ);
  SetString(HKEY_LOCAL_MACHINE, view, L"\\classB\\shell\\open", L"", L"no command key below");
  SetString(HKEY_LOCAL_MACHINE, view, L"\\classC", L"", L"no shell key");
  SetString(HKEY_LOCAL_MACHINE, view, L"\\classD\\shell\\open\\command", L"", L"  \t ");  // blank: no reference
  const DWORD number = 7;
  SetValue(HKEY_LOCAL_MACHINE, view, L"\\classE\\shell\\open\\command", L"", REG_DWORD, &number, sizeof number);

  const Place place{L"test", L"", {{RootKey::LocalMachine, std::wstring(kTestKey) + L"\\*\\shell\\*\\command",
                                    ValueSelect::Listed, {L""}}}};
  const std::string v = wow64_ ? "64" : "native";
  const std::string prefix = "HKLM\\Software\\RefcheckWalkTest\\";
  EXPECT_EQ(Walk(place), (std::vector<std::string>{v + "|" + prefix + "classA\\shell\\open\\command||a-open",
                                                   v + "|" + prefix + "classA\\shell\\print\\command||a-print"}));
}

TEST_F(RegistryWalkOnWin32, TextIsReadAsStoredUpToItsFirstNul) {
  const REGSAM view = views_.back();
  SetString(HKEY_LOCAL_MACHINE, view, L"\\Run", L"plain", L"C:\\a.exe");
  SetString(HKEY_LOCAL_MACHINE, view, L"\\Run", L"expand", L"%SystemRoot%\\b.exe", REG_EXPAND_SZ);
  SetString(HKEY_LOCAL_MACHINE, view, L"\\Run", L"unicode", L"C:\\J\x00FCrgen\\\x65E5\x672C.exe");
  // Stored without a terminating NUL, and with text after an embedded NUL.
  SetValue(HKEY_LOCAL_MACHINE, view, L"\\Run", L"unterminated", REG_SZ, L"C:\\c.exe", 8 * sizeof(wchar_t));
  SetValue(HKEY_LOCAL_MACHINE, view, L"\\Run", L"embedded", REG_SZ, L"C:\\d.exe\0junk", 14 * sizeof(wchar_t));
  const std::wstring longText = L"C:\\" + std::wstring(5000, L'x') + L".exe";  // longer than any first buffer
  SetString(HKEY_LOCAL_MACHINE, view, L"\\Run", L"long", longText);
  const DWORD number = 1;
  SetValue(HKEY_LOCAL_MACHINE, view, L"\\Run", L"number", REG_DWORD, &number, sizeof number);
  SetValue(HKEY_LOCAL_MACHINE, view, L"\\Shared", L"C:\\shared\\s.dll", REG_DWORD, &number, sizeof number);

  const Place run{L"test", L"", {{RootKey::LocalMachine, std::wstring(kTestKey) + L"\\Run", ValueSelect::AllStrings, {}}}};
  const std::string v = (wow64_ ? "64" : "native") + std::string("|HKLM\\Software\\RefcheckWalkTest\\Run|");
  std::vector<std::string> expected = {v + "embedded|C:\\d.exe", v + "expand|%SystemRoot%\\b.exe",
                                       v + "long|" + ToUtf8(longText), v + "plain|C:\\a.exe",
                                       v + "unicode|" + ToUtf8(L"C:\\J\x00FCrgen\\\x65E5\x672C.exe"),
                                       v + "unterminated|C:\\c.exe"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Walk(run, wow64_ ? L"64" : L""), expected);

  // SharedDLLs: the value names are the paths, whatever the data.
  const Place shared{L"test", L"", {{RootKey::LocalMachine, std::wstring(kTestKey) + L"\\Shared", ValueSelect::Names, {}}}};
  EXPECT_EQ(Walk(shared, wow64_ ? L"64" : L""),
            (std::vector<std::string>{(wow64_ ? "64" : "native") +
                                      std::string("|HKLM\\Software\\RefcheckWalkTest\\Shared|C:\\shared\\s.dll|C:\\shared\\s.dll")}));
}

TEST_F(RegistryWalkOnWin32, EachViewIsReadAndAKeyBothViewsShareOnce) {
  for (REGSAM view : views_) {
    SetString(HKEY_LOCAL_MACHINE, view, L"\\Run", L"app", view == KEY_WOW64_32KEY ? L"C:\\32.exe" : L"C:\\64.exe");
  }
  // HKCU\Software is one key for both views.
  SetString(HKEY_CURRENT_USER, views_.back(), L"\\Run", L"app", L"C:\\user.exe");
  const Place place{L"test", L"",
                    {{RootKey::LocalMachine, std::wstring(kTestKey) + L"\\Run", ValueSelect::AllStrings, {}},
                     {RootKey::CurrentUser, std::wstring(kTestKey) + L"\\Run", ValueSelect::AllStrings, {}}}};
  const std::string machine = "|HKLM\\Software\\RefcheckWalkTest\\Run|app|";
  const std::string user = "|HKCU\\Software\\RefcheckWalkTest\\Run|app|C:\\user.exe";
  if (!wow64_) {
    EXPECT_EQ(Walk(place), (std::vector<std::string>{"native" + user, "native" + machine + "C:\\64.exe"}));
    return;
  }
  EXPECT_EQ(Walk(place), (std::vector<std::string>{"32" + machine + "C:\\32.exe", "64" + machine + "C:\\64.exe",
                                                   "shared" + user}));  // sorted
  // One view asked for: its keys alone, a shared key under that view's name.
  EXPECT_EQ(Walk(place, L"32"), (std::vector<std::string>{"32" + user, "32" + machine + "C:\\32.exe"}));
}

// Every place of the scan over the registry of this prefix: its targets
// walked together (each key on the way opened once, each list read once per
// view) give what each target walked alone gives, value for value, in the
// same order and with the same counts, and with fewer calls.
TEST_F(RegistryWalkOnWin32, EveryPlaceGivesWhatItsTargetsGiveOneByOne) {
  std::vector<const Place*> places;
  for (const Place& place : ScanPlaces()) places.push_back(&place);
  const std::vector<RegistryView> views = ViewsToScan(wow64_, L"");
  Win32Registry together;
  const WalkRecords whole = WalkPlaces(together, places, views);
  Win32Registry alone;
  const WalkRecords byTarget = WalkTargetByTarget(alone, places, views);
  EXPECT_GT(whole.lines.size(), 500u);
  EXPECT_EQ(whole.lines, byTarget.lines);
  EXPECT_EQ(whole.counts.values, byTarget.counts.values);
  EXPECT_EQ(whole.counts.keysRead, byTarget.counts.keysRead);
  EXPECT_EQ(whole.counts.keysDenied + whole.counts.keysUnreadable + whole.counts.valuesUnreadable +
                whole.counts.valuesTooLarge + whole.counts.valuesNotText,
            byTarget.counts.keysDenied + byTarget.counts.keysUnreadable + byTarget.counts.valuesUnreadable +
                byTarget.counts.valuesTooLarge + byTarget.counts.valuesNotText);
  EXPECT_LT(together.Calls().openKey, alone.Calls().openKey);
  EXPECT_LT(together.Calls().enumKey, alone.Calls().enumKey);
}

// A list (REG_MULTI_SZ) as the Win32 registry stores it, however it ends:
// each string up to its NUL, the list up to the empty string, the odd last
// byte dropped; a value of another type is no list, a list is no text.
TEST_F(RegistryWalkOnWin32, ListsAreReadAsTheirStringsHoweverTheyEnd) {
  const struct {
    const char* what;
    std::wstring units;  // the value's data, as code units
    size_t extraByte;    // 1: one byte more than the code units
    ReadStatus status;
    std::vector<std::wstring> items;
  } kCases[] = {
      {"closed by two NULs", std::wstring(L"msv1_0\0kerberos\0\0", 17), 0, ReadStatus::Read, {L"msv1_0", L"kerberos"}},
      {"closing NULs missing", std::wstring(L"msv1_0\0kerberos", 15), 0, ReadStatus::Read, {L"msv1_0", L"kerberos"}},
      {"an odd last byte", std::wstring(L"a\0b", 3), 1, ReadStatus::Read, {L"a", L"b"}},
      {"strings after the empty one", std::wstring(L"a\0\0hidden\0\0", 12), 0, ReadStatus::Read, {L"a"}},
      {"empty", std::wstring(L"\0", 1), 0, ReadStatus::Read, {}},
  };
  for (const auto& c : kCases) {
    std::string bytes(reinterpret_cast<const char*>(c.units.data()), c.units.size() * sizeof(wchar_t));
    bytes.append(c.extraByte, 'x');
    SetValue(HKEY_CURRENT_USER, 0, L"\\Lists", L"list", REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
    Win32Registry registry;
    OpenKey key(registry);
    ASSERT_EQ(key.Open(registry.Root(RootKey::CurrentUser), std::wstring(kTestKey) + L"\\Lists", ViewKind::Native),
              OpenStatus::Opened);
    std::vector<std::wstring> items = {L"left over"};
    EXPECT_EQ(registry.ReadMultiString(key.Get(), L"list", items), c.status) << c.what;
    EXPECT_EQ(items, c.items) << c.what;
    std::wstring text;
    EXPECT_EQ(registry.ReadString(key.Get(), L"list", text), ReadStatus::NotText) << c.what;
  }
  SetString(HKEY_CURRENT_USER, 0, L"\\Lists", L"text", L"msv1_0");
  Win32Registry registry;
  OpenKey key(registry);
  ASSERT_EQ(key.Open(registry.Root(RootKey::CurrentUser), std::wstring(kTestKey) + L"\\Lists", ViewKind::Native),
            OpenStatus::Opened);
  std::vector<std::wstring> items;
  EXPECT_EQ(registry.ReadMultiString(key.Get(), L"text", items), ReadStatus::NotText);
  EXPECT_EQ(registry.ReadMultiString(key.Get(), L"absent", items), ReadStatus::Absent);
  // A list larger than any reference list is counted, never read.
  const std::string huge(kMaxValueBytes + 2, 'a');
  SetValue(HKEY_CURRENT_USER, 0, L"\\Lists", L"huge", REG_MULTI_SZ, huge.data(), static_cast<DWORD>(huge.size()));
  EXPECT_EQ(registry.ReadMultiString(key.Get(), L"huge", items), ReadStatus::TooLarge);
}

}  // namespace
}  // namespace host
