// The WOW64 folder swap against real files that the test makes in the
// program-files and system folders, in both prefixes.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "pathcheck/redirected_path.h"
#include "support/probe_results.h"
#include "support/scratch_win.h"

namespace {

using pathcheck::ProbeResult;
using scratch::Lower;
using scratch::Narrow;
using scratch::U16;

using probe_results::kFound;
using probe_results::kMissing;

constexpr std::nullopt_t kNotInThisPrefix = std::nullopt;

struct SwapRow {
  std::wstring text;
  bool skipSystemFolders;
  std::optional<ProbeResult> win32;  // expected in the 32-bit prefix
  std::optional<ProbeResult> win64;  // expected under WOW64
};

std::optional<ProbeResult> Expected(const SwapRow& row) {
  return scratch::InWow64Prefix() ? row.win64 : row.win32;
}

TEST(RedirectedPathOnWine, FolderSwapFindsFilesInTheOtherView) {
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

  const SwapRow rows[] = {
      {pf + L"\\only86.exe", false, kFound, kFound},
      {Lower(pf86) + L"\\ONLY64.EXE", false, kFound, kFound},
      {pf + L"\\missing.exe", false, kMissing, kMissing},
      // The alternate is a folder: it exists.
      {pf86 + L"\\folder", false, kFound, kFound},
      {L"C:\\Windows\\System32\\refcheck-layers-test-only32.dll", false, kFound, kFound},
      // Without the system swap: on 32-bit Windows system32 has no such file;
      // under WOW64 the file system itself redirects system32 to syswow64.
      {L"C:\\Windows\\System32\\refcheck-layers-test-only32.dll", true, kMissing, kFound},
      // A 64-bit system file is out of reach through system32 and syswow64.
      {L"C:\\Windows\\SysWOW64\\refcheck-layers-test-only64.dll", false, kNotInThisPrefix, kMissing},
      {L"C:\\Windows\\Sysnative\\refcheck-layers-test-only64.dll", false, kNotInThisPrefix, kFound},
  };
  for (const SwapRow& row : rows) {
    if (!Expected(row)) continue;
    SCOPED_TRACE(Narrow(row.text) + (row.skipSystemFolders ? " skip" : ""));
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::ProbeRedirectedPath(U16(row.text).c_str(), row.skipSystemFolders, memo),
              *Expected(row));
  }
}

}  // namespace
