// The kind of a path, the device names and the protection list against real
// files that the tests make under C:\, in both prefixes.
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/wide_string.h"
#include "pathcheck/drive_root_search.h"
#include "pathcheck/file_kind.h"
#include "platform/platform.h"
#include "support/probe_results.h"
#include "support/scratch_win.h"

namespace {

using pathcheck::FileKind;
using scratch::Lower;
using scratch::Narrow;
using scratch::U16;

TEST(FileKindOnWine, DevicesExistInEveryFolderAsTheTestPlatformAssumes) {
  const std::wstring root = L"C:\\refcheck-layers-test";
  scratch::Files files;
  ASSERT_TRUE(files.Folder(root));
  struct {
    std::wstring path;
    FileKind kind;
  } rows[] = {
      {root + L"\\nul", FileKind::kFile},
      {root + L"\\NUL.txt", FileKind::kFile},
      {root + L"\\com5", FileKind::kFile},  // a device to Windows, though not in our table
      {root + L"\\clock$", FileKind::kNothing},
      {root + L"\\nul\\", FileKind::kNothing},
      {L"C:\\refcheck-layers-missing\\nul", FileKind::kNothing},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::GetFileKind(U16(row.path).c_str(), memo), row.kind);
  }
  EXPECT_TRUE(pathcheck::IsDeviceName(CString(U16(root + L"\\nul").c_str())));
  EXPECT_FALSE(pathcheck::IsDeviceName(CString(U16(root + L"\\com5").c_str())));
}

// The drive-root search leaves out what lies in a folder that answered "not
// found": the failures must say why as the test platform says it, and Windows
// must read a path before it looks as the search assumes.
TEST(FileKindOnWine, FailuresSayWhyAsTheTestPlatformAssumes) {
  const std::wstring root = L"C:\\refcheck-layers-test";
  scratch::Files files;
  ASSERT_TRUE(files.File(root + L"\\tool.exe"));
  struct {
    std::wstring path;
    bool exists;
    long error;
  } rows[] = {
      {root + L"\\tool.exe", true, 0},
      {root + L"\\missing.txt", false, platform::kErrorFileNotFound},
      {root + L"\\missing\\x.txt", false, platform::kErrorPathNotFound},
      {root + L"\\tool.exe\\x", false, platform::kErrorPathNotFound},  // a file on the way
      {root + L"\\a\"b", false, platform::kErrorInvalidName},
      {root + L"\\a|b\\x", false, platform::kErrorInvalidName},
      // ".." is taken away before the disk is asked, a folder that is not
      // there included; a folder's name on the way loses one trailing dot and
      // keeps its blanks; the last name loses its dots and blanks.
      {L"C:\\refcheck-layers-missing\\..\\refcheck-layers-test\\tool.exe", true, 0},
      {root + L".\\tool.exe", true, 0},
      {root + L"..\\tool.exe", false, platform::kErrorPathNotFound},
      {root + L" \\tool.exe", false, platform::kErrorPathNotFound},
      {root + L"\\tool.exe. .", true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    long error = -1;
    const uint32_t attributes = platform::GetFileAttributes(U16(row.path).c_str(), &error);
    EXPECT_EQ(attributes != platform::kInvalidFileAttributes, row.exists);
    EXPECT_EQ(error, row.error);
  }
}

// What the loader reports (LdrRegisterDllNotification): each DLL loaded and
// unloaded while a notification is registered, by its full path.
struct DllNotificationData {
  ULONG flags;
  const UNICODE_STRING* fullName;
  const UNICODE_STRING* baseName;
  void* base;
  ULONG imageSize;
};
using DllNotificationFn = VOID(NTAPI*)(ULONG reason, const DllNotificationData* data, void* context);
using RegisterDllNotificationFn = LONG(NTAPI*)(ULONG, DllNotificationFn, void*, void**);
using UnregisterDllNotificationFn = LONG(NTAPI*)(void*);
constexpr ULONG kDllLoaded = 1;

struct LoaderEvents {
  std::vector<std::wstring> loaded;
  std::vector<std::wstring> unloaded;
};

VOID NTAPI RecordLoaderEvent(ULONG reason, const DllNotificationData* data, void* context) {
  auto* events = static_cast<LoaderEvents*>(context);
  const std::wstring name(data->fullName->Buffer, data->fullName->Length / sizeof(wchar_t));
  (reason == kDllLoaded ? events->loaded : events->unloaded).push_back(Lower(name));
}

TEST(FileKindOnWine, ProtectionListIsAskedThroughSfcFromTheSystemFolderAndGivenBack) {
  // Wine's list is empty; what matters is that the run-time lookup works,
  // takes the system's own sfc.dll, and holds no reference once it has its
  // answer.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto registerFn = reinterpret_cast<RegisterDllNotificationFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrRegisterDllNotification")));
  auto unregisterFn = reinterpret_cast<UnregisterDllNotificationFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnregisterDllNotification")));
  ASSERT_TRUE(registerFn != nullptr && unregisterFn != nullptr);
  ASSERT_EQ(GetModuleHandleW(L"sfc.dll"), nullptr) << "the test program loads sfc.dll itself";

  LoaderEvents events;
  void* cookie = nullptr;
  ASSERT_EQ(registerFn(0, RecordLoaderEvent, &events, &cookie), 0);
  pathcheck::QueryMemo memo;
  const bool listed = pathcheck::IsProtectedFile(u"C:\\windows\\system32\\kernel32.dll", memo);
  unregisterFn(cookie);

  EXPECT_FALSE(listed);
  const std::wstring sfc = L"c:\\windows\\system32\\sfc.dll";
  EXPECT_EQ(std::count(events.loaded.begin(), events.loaded.end(), sfc), 1);
  EXPECT_EQ(std::count(events.unloaded.begin(), events.unloaded.end(), sfc), 1);
  EXPECT_EQ(GetModuleHandleW(L"sfc.dll"), nullptr);

  // Where the host holds sfc.dll, the question takes a reference and gives it
  // back: the module stays, loaded once.
  HMODULE held = LoadLibraryW(L"C:\\windows\\system32\\sfc.dll");
  ASSERT_NE(held, nullptr);
  events = {};
  ASSERT_EQ(registerFn(0, RecordLoaderEvent, &events, &cookie), 0);
  pathcheck::QueryMemo again;
  EXPECT_FALSE(pathcheck::IsProtectedFile(u"C:\\windows\\system32\\user32.dll", again));
  unregisterFn(cookie);
  EXPECT_TRUE(events.loaded.empty() && events.unloaded.empty());
  EXPECT_EQ(GetModuleHandleW(L"sfc.dll"), held);
  FreeLibrary(held);
  EXPECT_EQ(GetModuleHandleW(L"sfc.dll"), nullptr);
}

}  // namespace
