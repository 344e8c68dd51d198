// The kind of a path, the device names and the protection list against real
// files that the tests make under C:\, in both prefixes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/cstring.h"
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

TEST(FileKindOnWine, ProtectionListIsAskedThroughSfcFromTheSystemFolder) {
  // Wine's list is empty; what matters is that the run-time lookup works and
  // takes the system's own sfc.dll.
  pathcheck::QueryMemo memo;
  EXPECT_FALSE(pathcheck::IsProtectedFile(u"C:\\windows\\system32\\kernel32.dll", memo));
  HMODULE sfc = GetModuleHandleW(L"sfc.dll");
  ASSERT_NE(sfc, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(sfc, path, MAX_PATH), 0u);
  EXPECT_EQ(Lower(path), L"c:\\windows\\system32\\sfc.dll");
}

}  // namespace
