// The system folders as the DLL loads them at attach, in both prefixes.
#include <gtest/gtest.h>
#include <windows.h>

#include "pathcheck/system_folders.h"
#include "support/scratch_win.h"

namespace {

using scratch::Lower;

TEST(SystemFoldersOnWine, DirectoriesLoadedAtAttachMatchThePrefix) {
  pathcheck::ReleaseProcessFacts();
  pathcheck::LoadProcessFacts();
  EXPECT_EQ(Lower(scratch::W(pathcheck::SystemDirectory())), L"c:\\windows\\system32\\");
  EXPECT_EQ(Lower(scratch::W(pathcheck::Wow64SystemDirectory())),
            scratch::InWow64Prefix() ? L"c:\\windows\\syswow64" : L"");
}

}  // namespace
