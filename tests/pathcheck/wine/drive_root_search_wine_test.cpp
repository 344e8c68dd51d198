// The drive-root search against real files that the tests make on drive C:
// and in system32, in both prefixes.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "base/wide_string.h"
#include "pathcheck/drive_root_search.h"
#include "support/probe_results.h"
#include "support/scratch_win.h"

namespace {

using pathcheck::ProbeResult;
using scratch::Lower;
using scratch::Narrow;
using scratch::U16;

using probe_results::kFound;
using probe_results::kNone;
using probe_results::kMissing;

struct ProbeRow {
  std::wstring text;
  ProbeResult win32;  // expected in the 32-bit prefix
  ProbeResult win64;  // expected under WOW64
};

ProbeResult Expected(const ProbeRow& row) { return scratch::InWow64Prefix() ? row.win64 : row.win32; }

TEST(DriveRootSearchOnWine, DriveRootSearchOnRealFiles) {
  pathcheck::ReleaseDriveList();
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
      {root + L"\\tool.exe", kFound, kFound},
      {L"\"" + root + L"\\tool.exe\" /x", kFound, kFound},
      {L"rundll32.exe " + root + L"\\shell.dll,Entry 1", kFound, kFound},
      {L"run " + std::wstring(self) + L" --flag", kFound, kFound},
      {root, kNone, kNone},
      {root + L"\\sub.dir", kNone, kNone},
      {root + L"\\missing.txt", kMissing, kMissing},
      {root + L"\\missing", kNone, kNone},
      {root + L"\\mis|sing.txt", kNone, kNone},
      {L"relative\\missing.exe", kNone, kNone},
      // Prefixes ending in a device name exist in every folder and are passed over.
      {root + L"\\nul\\x.txt", kMissing, kMissing},
      {root + L"\\con\\x.txt", kMissing, kMissing},
      // Under WOW64 system32\drivers answers "not found" (the WOW64 view has
      // none), while drivers\etc is exempt from the redirection: its hosts
      // file is a prefix of this text in both prefixes.
      {L"C:\\windows\\system32\\drivers\\etc\\hosts.sam", kFound, kFound},
      {L"C:\\windows\\system32\\drivers\\gone\\x.sys", kMissing, kMissing},
  };
  for (const ProbeRow& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::ProbeFilePath(U16(row.text).c_str(), memo), Expected(row));
  }
}

TEST(DriveRootSearchOnWine, ThreadsRacingOnTheFirstDriveListFillAllFindTheSecondRoot) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // Found only through Z:\, which comes after C:\ in the list.
  const std::u16string text = U16(L"run " + std::wstring(self) + L" --flag");
  for (int round = 0; round < 5; ++round) {
    pathcheck::ReleaseDriveList();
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
          pathcheck::QueryMemo memo;
          if (pathcheck::ProbeFilePath(text.c_str(), memo) != kFound) wrong.fetch_add(1);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "round " << round;
  }
}

// In system32, the largest folder, a file in any letter case and with a name
// beyond ASCII is found as a prefix of a longer text.
TEST(DriveRootSearchOnWine, DriveRootSearchInSystem32FindsFilesInAnyCase) {
  pathcheck::ReleaseDriveList();
  const std::wstring system32 = L"C:\\windows\\system32\\";
  scratch::Files files;
  ASSERT_TRUE(files.File(system32 + L"refcheck-listing.dat"));
  ASSERT_TRUE(files.File(system32 + L"r\u00e9fcheck-listing.dat"));
  const ProbeRow rows[] = {
      {system32 + L"refcheck-listing.dat.old /x", kFound, kFound},
      {L"C:\\WINDOWS\\SYSTEM32\\REFCHECK-LISTING.DAT.OLD", kFound, kFound},
      {system32 + L"R\u00c9FCHECK-LISTING.DAT.OLD", kFound, kFound},
      {system32 + L"notepad.exe.bak", kFound, kFound},
      {system32 + L"refcheck-listing.gone", kMissing, kMissing},
      {system32 + L"gonesvc.exe -k netsvcs", kMissing, kMissing},
  };
  for (const ProbeRow& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::ProbeFilePath(U16(row.text).c_str(), memo), Expected(row));
  }
}

// Whether any prefix of `text` from its "C:\\" on (the root itself aside) is
// a file that does not end in a device name: the search's answer had it asked
// every prefix, as it did before it left any out.
bool AnyPrefixIsAFileAskingEach(const std::wstring& text) {
  const size_t root = Lower(text).find(L"c:\\");
  if (root == std::wstring::npos) return false;
  const std::wstring rest = text.substr(root);
  for (size_t length = rest.size(); length > 3; --length) {
    const std::wstring prefix = rest.substr(0, length);
    const DWORD attributes = GetFileAttributesW(prefix.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        !pathcheck::IsDeviceName(CString(U16(prefix).c_str()))) {
      return true;
    }
  }
  return false;
}

// The same in system32 on names asked otherwise than they are stored: in
// other letter cases, beyond ASCII, with a blank, by a short name, a name
// that ends in a dot (made through \\?\), a name in a folder of its own.
TEST(DriveRootSearchOnWine, DriveRootSearchInSystem32AnswersAsAskingEveryPrefix) {
  pathcheck::ReleaseDriveList();
  const std::wstring system32 = L"C:\\windows\\system32\\";
  scratch::Files files;
  const std::wstring names[] = {L"refcheck-la", L"REFCHECK-UPPER", L"refcheck-\u00e9t\u00e9",
                                L"refcheck sp", L"refcheck-long-name-file.txt",
                                L"refcheck-dir\\inner.dll"};
  for (const std::wstring& name : names) ASSERT_TRUE(files.File(system32 + name));
  std::vector<std::wstring> asked(std::begin(names), std::end(names));
  wchar_t shortPath[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameW((system32 + names[4]).c_str(), shortPath, MAX_PATH), 0u);
  const std::wstring shortFull(shortPath);
  asked.push_back(shortFull.substr(shortFull.rfind(L'\\') + 1));
  const std::wstring dotted = L"\\\\?\\" + system32 + L"refcheck-dot.";
  const HANDLE made = CreateFileW(dotted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  asked.push_back(L"refcheck-dot.");
  const auto upper = [](std::wstring text) {
    for (wchar_t& c : text) c = towupper(c);
    return text;
  };
  for (const std::wstring& name : asked) {
    for (const std::wstring& spelled : {name, Lower(name), upper(name)}) {
      for (const wchar_t* tail : {L".dll", L".exe /x", L" /x", L"\\x.dll", L"x.dll", L".bak", L". .x"}) {
        const std::wstring text = system32 + spelled + tail;
        SCOPED_TRACE(Narrow(text));
        pathcheck::QueryMemo memo;
        const bool found = pathcheck::ProbeFilePath(U16(text).c_str(), memo) == kFound;
        EXPECT_EQ(found, AnyPrefixIsAFileAskingEach(text));
      }
    }
  }
  DeleteFileW(dotted.c_str());
}

}  // namespace
