// Class ids followed through HKEY_CLASSES_ROOT in each registry view, on
// classes the test registers and removes: registered ones lead to their
// servers, in the view that holds them only, TreatAs is followed, a class
// that is not there is told apart from one that is, and nothing is written.
#include <windows.h>

#include <gtest/gtest.h>

#include "classes_reader_win.h"
#include "host/places/reference_printer.h"
#include "support/scratch_win.h"

namespace host {
namespace {

constexpr const wchar_t* kNativeOnly = L"{5EFC0001-7A3B-4C1D-9E2F-0123456789AB}";
constexpr const wchar_t* kBothViews = L"{5EFC0002-7A3B-4C1D-9E2F-0123456789AB}";
constexpr const wchar_t* kTreatAs = L"{5EFC0003-7A3B-4C1D-9E2F-0123456789AB}";
constexpr const wchar_t* kNowhere = L"{5EFC0004-7A3B-4C1D-9E2F-0123456789AB}";

std::wstring ClassKey(const wchar_t* id, const wchar_t* below = L"") {
  return std::wstring(L"Software\\Classes\\CLSID\\") + id + below;
}

FILETIME LastWrite(const std::wstring& path, REGSAM view) {
  FILETIME time{};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) == ERROR_SUCCESS) {
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &time);
    RegCloseKey(key);
  }
  return time;
}

TEST(ClassesRoot, EachViewLeadsToItsOwnClassesServers) {
  const bool wow64 = scratch::InWow64Prefix();
  const REGSAM native = wow64 ? KEY_WOW64_64KEY : 0;
  const REGSAM other = wow64 ? KEY_WOW64_32KEY : 0;
  scratch::Keys keys;
  // Registered where 64-bit programs look (the only view on 32-bit Windows).
  ASSERT_TRUE(keys.Add(ClassKey(kNativeOnly), native).SetString(nullptr, L"Acme native"));
  ASSERT_TRUE(keys.Add(ClassKey(kNativeOnly, L"\\InprocServer32"), native).SetString(nullptr, L"C:\\Acme\\n64.dll"));
  // In both views, each with its own server.
  for (REGSAM view : {native, other}) {
    if (wow64 || view == native) {
      ASSERT_TRUE(keys.Add(ClassKey(kBothViews), view).SetString(nullptr, L"Acme both"));
      const wchar_t* server = view == native ? L"\"C:\\Acme\\srv64.exe\" -Embedding" : L"C:\\Acme\\srv32.exe";
      ASSERT_TRUE(keys.Add(ClassKey(kBothViews, L"\\LocalServer32"), view).SetString(nullptr, server, REG_EXPAND_SZ));
    }
  }
  // A class COM treats as another.
  ASSERT_TRUE(keys.Add(ClassKey(kTreatAs), native).SetString(nullptr, L"old"));
  ASSERT_TRUE(keys.Add(ClassKey(kTreatAs, L"\\TreatAs"), native).SetString(nullptr, kBothViews));
  ASSERT_TRUE(keys.Add(ClassKey(kTreatAs, L"\\InprocServer32"), native).SetString(nullptr, L"C:\\Acme\\old.dll"));
  const FILETIME before = LastWrite(ClassKey(kNativeOnly, L"\\InprocServer32"), native);

  using S = ClassServers::Status;
  const ClassValueReader nativeView = ClassesRootReader(native);
  const ClassValueReader otherView = ClassesRootReader(other);

  ClassServers servers = FollowClassId(kNativeOnly, nativeView);
  EXPECT_EQ(servers.status, S::Registered);
  EXPECT_EQ(servers.servers, std::vector<Reference>{File(L"C:\\Acme\\n64.dll")});
  // 32-bit programs under WOW64 do not see it: not registered for them.
  EXPECT_EQ(FollowClassId(kNativeOnly, otherView).status, wow64 ? S::NotRegistered : S::Registered);

  servers = FollowClassId(kBothViews, nativeView);
  EXPECT_EQ(servers.servers, std::vector<Reference>{Command(L"\"C:\\Acme\\srv64.exe\" -Embedding")});
  servers = FollowClassId(kBothViews, otherView);
  EXPECT_EQ(servers.servers, std::vector<Reference>{Command(wow64 ? L"C:\\Acme\\srv32.exe"
                                                                   : L"\"C:\\Acme\\srv64.exe\" -Embedding")});

  servers = FollowClassId(kTreatAs, nativeView);
  EXPECT_EQ(servers.status, S::Registered);
  EXPECT_EQ(servers.classId, kBothViews);
  EXPECT_EQ(servers.servers, std::vector<Reference>{Command(L"\"C:\\Acme\\srv64.exe\" -Embedding")});

  // Case of the hexadecimal digits does not matter to the registry.
  EXPECT_EQ(FollowClassId(L"{5efc0001-7a3b-4c1d-9e2f-0123456789ab}", nativeView).status, S::Registered);
  EXPECT_EQ(FollowClassId(kNowhere, nativeView).status, S::NotRegistered);
  EXPECT_EQ(FollowClassId(kNowhere, otherView).status, S::NotRegistered);

  // A class Windows itself registers (the shell link object) in every view.
  for (const ClassValueReader* reader : {&nativeView, &otherView}) {
    servers = FollowClassId(L"{00021401-0000-0000-C000-000000000046}", *reader);
    EXPECT_EQ(servers.status, S::Registered);
    ASSERT_FALSE(servers.servers.empty());
    EXPECT_NE(servers.servers[0].text.find(L"shell32"), std::wstring::npos) << Ascii(servers.servers[0].text);
  }

  const FILETIME after = LastWrite(ClassKey(kNativeOnly, L"\\InprocServer32"), native);
  EXPECT_EQ(CompareFileTime(&before, &after), 0);
}

}  // namespace
}  // namespace host
