// System folders, the folder swap, drive roots and device names against real
// files that the tests make under C:\, in both prefixes.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pathcheck/path_utils.h"
#include "pathcheck/system_folders.h"
#include "wine/scratch.h"

namespace {

using scratch::Lower;
using scratch::Narrow;
using scratch::U16;

constexpr int kNotInThisPrefix = 99;

struct ProbeRow {
  std::wstring text;
  bool skipSystemFolders;
  int win32;  // expected in the 32-bit prefix
  int win64;  // expected under WOW64
};

int Expected(const ProbeRow& row) { return scratch::InWow64Prefix() ? row.win64 : row.win32; }

TEST(SystemFoldersOnWine, DirectoriesLoadedAtAttachMatchThePrefix) {
  pathcheck::ReleaseSystemFolders();
  pathcheck::LoadSystemDirectories();
  EXPECT_EQ(Lower(scratch::W(pathcheck::SystemDirectory())), L"c:\\windows\\system32\\");
  EXPECT_EQ(Lower(scratch::W(pathcheck::Wow64SystemDirectory())),
            scratch::InWow64Prefix() ? L"c:\\windows\\syswow64" : L"");
}

TEST(SystemFoldersOnWine, FolderSwapFindsFilesInTheOtherView) {
  const std::wstring pf = L"C:\\Program Files\\refcheck-layers-test";
  const std::wstring pf86 = L"C:\\Program Files (x86)\\refcheck-layers-test";
  scratch::Files files;
  ASSERT_TRUE(files.File(pf86 + L"\\only86.exe"));
  ASSERT_TRUE(files.File(pf + L"\\only64.exe"));
  ASSERT_TRUE(files.Folder(pf + L"\\folder"));
  // Only in the 32-bit system folder: under WOW64 that is syswow64 itself.
  ASSERT_TRUE(files.File(L"C:\\windows\\syswow64\\refcheck-layers-test-only32.dll"));
  if (scratch::InWow64Prefix()) {
    // Only in the 64-bit system folder, which this process sees through sysnative.
    ASSERT_TRUE(files.File(L"C:\\windows\\sysnative\\refcheck-layers-test-only64.dll"));
  }

  const ProbeRow rows[] = {
      {pf + L"\\only86.exe", false, 1, 1},
      {Lower(pf86) + L"\\ONLY64.EXE", false, 1, 1},
      {pf + L"\\missing.exe", false, -1, -1},
      // The alternate is a folder: it exists.
      {pf86 + L"\\folder", false, 1, 1},
      {L"C:\\Windows\\System32\\refcheck-layers-test-only32.dll", false, 1, 1},
      // Without the system swap: on 32-bit Windows system32 has no such file;
      // under WOW64 the file system itself redirects system32 to syswow64.
      {L"C:\\Windows\\System32\\refcheck-layers-test-only32.dll", true, -1, 1},
      // A 64-bit system file is out of reach through system32 and syswow64.
      {L"C:\\Windows\\SysWOW64\\refcheck-layers-test-only64.dll", false, kNotInThisPrefix, -1},
      {L"C:\\Windows\\Sysnative\\refcheck-layers-test-only64.dll", false, kNotInThisPrefix, 1},
  };
  for (const ProbeRow& row : rows) {
    if (Expected(row) == kNotInThisPrefix) continue;
    SCOPED_TRACE(Narrow(row.text) + (row.skipSystemFolders ? " skip" : ""));
    EXPECT_EQ(pathcheck::ProbeRedirectedPath(U16(row.text).c_str(), row.skipSystemFolders),
              Expected(row));
  }
}

TEST(SystemFoldersOnWine, DriveRootSearchOnRealFiles) {
  pathcheck::ReleaseSystemFolders();
  const std::wstring root = L"C:\\refcheck-layers-test";
  scratch::Files files;
  ASSERT_TRUE(files.File(root + L"\\tool.exe"));
  ASSERT_TRUE(files.File(root + L"\\shell.dll"));
  ASSERT_TRUE(files.Folder(root + L"\\sub.dir"));

  // The test program itself lives on Z:, the second root Wine lists.
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  ASSERT_EQ(Lower(self).rfind(L"z:\\", 0), 0u);

  const ProbeRow rows[] = {
      {root + L"\\tool.exe", false, 1, 1},
      {L"\"" + root + L"\\tool.exe\" /x", false, 1, 1},
      {L"rundll32.exe " + root + L"\\shell.dll,Entry 1", false, 1, 1},
      {L"run " + std::wstring(self) + L" --flag", false, 1, 1},
      {root, false, 0, 0},
      {root + L"\\sub.dir", false, 0, 0},
      {root + L"\\missing.txt", false, -1, -1},
      {root + L"\\missing", false, 0, 0},
      {root + L"\\mis|sing.txt", false, 0, 0},
      {L"relative\\missing.exe", false, 0, 0},
      // Prefixes ending in a device name exist in every folder and are passed over.
      {root + L"\\nul\\x.txt", false, -1, -1},
      {root + L"\\con\\x.txt", false, -1, -1},
  };
  for (const ProbeRow& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    EXPECT_EQ(pathcheck::ProbeFilePath(U16(row.text).c_str()), Expected(row));
  }
}

TEST(SystemFoldersOnWine, ThreadsRacingOnTheFirstDriveListFillAllFindTheSecondRoot) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // Found only through Z:\, which comes after C:\ in the list.
  const std::u16string text = U16(L"run " + std::wstring(self) + L" --flag");
  for (int round = 0; round < 5; ++round) {
    pathcheck::ReleaseSystemFolders();
    constexpr int kThreads = 6;
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) {
        }
        for (int i = 0; i < 3; ++i) {
          if (pathcheck::ProbeFilePath(text.c_str()) != 1) wrong.fetch_add(1);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "round " << round;
  }
}

TEST(SystemFoldersOnWine, DevicesExistInEveryFolderAsTheTestPlatformAssumes) {
  const std::wstring root = L"C:\\refcheck-layers-test";
  scratch::Files files;
  ASSERT_TRUE(files.Folder(root));
  struct {
    std::wstring path;
    int kind;
  } rows[] = {
      {root + L"\\nul", 1},
      {root + L"\\NUL.txt", 1},
      {root + L"\\com5", 1},  // a device to Windows, though not in our table
      {root + L"\\clock$", -1},
      {root + L"\\nul\\", -1},
      {L"C:\\refcheck-layers-missing\\nul", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    EXPECT_EQ(pathcheck::GetFileKind(CString(U16(row.path).c_str())), row.kind);
  }
  EXPECT_TRUE(pathcheck::IsDeviceName(CString(U16(root + L"\\nul").c_str())));
  EXPECT_FALSE(pathcheck::IsDeviceName(CString(U16(root + L"\\com5").c_str())));
}

TEST(SystemFoldersOnWine, ProtectionListIsAskedThroughSfcFromTheSystemFolder) {
  // Wine's list is empty; what matters is that the run-time lookup works and
  // takes the system's own sfc.dll.
  EXPECT_FALSE(pathcheck::IsProtectedFile(u"C:\\windows\\system32\\kernel32.dll"));
  HMODULE sfc = GetModuleHandleW(L"sfc.dll");
  ASSERT_NE(sfc, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(sfc, path, MAX_PATH), 0u);
  EXPECT_EQ(Lower(path), L"c:\\windows\\system32\\sfc.dll");
}

}  // namespace
