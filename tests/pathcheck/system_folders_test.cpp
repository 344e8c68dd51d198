#include "pathcheck/system_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "pathcheck/drive_root_search.h"
#include "support/machine_test.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Narrow;

std::u16string Str(const CString& s) { return std::u16string(s.c_str(), s.GetLength()); }

class SystemFolders : public testing_support::MachineTest {};

// --- LoadProcessFacts --------------------------------------------------------

TEST_F(SystemFolders, LoadsBothDirectoriesOnceWithMaxPathBuffers) {
  struct {
    const char16_t* system;
    const char16_t* wow64;
    const char16_t* expectSystem;
    const char16_t* expectWow64;
  } cases[] = {
      // 32-bit Windows: no WOW64 system directory.
      {u"C:\\windows\\system32", u"", u"C:\\windows\\system32\\", u""},
      // Under WOW64: the system directory gets its backslash, the other not.
      {u"C:\\WINDOWS\\system32", u"C:\\WINDOWS\\SysWOW64", u"C:\\WINDOWS\\system32\\",
       u"C:\\WINDOWS\\SysWOW64"},
      // A failed query leaves the directory empty, not a lone backslash.
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.system));
    model().SetSystemDirectory(c.system);
    model().SetWow64SystemDirectory(c.wow64);
    model().ClearCalls();
    pathcheck::LoadProcessFacts();
    EXPECT_EQ(Str(pathcheck::SystemDirectory()), c.expectSystem);
    EXPECT_EQ(Str(pathcheck::Wow64SystemDirectory()), c.expectWow64);
    ASSERT_EQ(model().Count(Fn::kGetSystemDirectory), 1);
    ASSERT_EQ(model().Count(Fn::kGetSystemWow64Directory), 1);
    EXPECT_EQ(model().CallsTo(Fn::kGetSystemDirectory)[0].number, 260u);
    EXPECT_EQ(model().CallsTo(Fn::kGetSystemWow64Directory)[0].number, 260u);
  }
}

TEST_F(SystemFolders, DirectoryTooLongForMaxPathIsLeftEmpty) {
  model().SetSystemDirectory(u"C:\\" + std::u16string(270, u'd'));
  pathcheck::LoadProcessFacts();
  EXPECT_TRUE(pathcheck::SystemDirectory().IsEmpty());
}

// refcheck-image loads the facts again for each installation it hands the
// seam: the folders and the drive list are then the new one's, and a release
// leaves nothing of either.
TEST_F(SystemFolders, LoadingAgainTakesEveryFactAnewAndReleaseKeepsNone) {
  auto found = [](const char16_t* text) {
    pathcheck::QueryMemo memo;
    return pathcheck::ProbeDriveRoots(text, memo) == pathcheck::ProbeResult::kFound;
  };
  model().SetSystemDirectory(u"C:\\windows\\system32");
  model().AddFile(u"C:\\a.exe");
  model().AddFile(u"D:\\b.exe");
  pathcheck::LoadProcessFacts();
  EXPECT_TRUE(found(u"C:\\a.exe /x"));
  EXPECT_FALSE(found(u"D:\\b.exe /x")) << "D: is not listed yet";

  model().SetSystemDirectory(u"D:\\windows\\system32");
  model().SetDrives(u"CD");
  pathcheck::LoadProcessFacts();
  EXPECT_EQ(Str(pathcheck::SystemDirectory()), u"D:\\windows\\system32\\");
  EXPECT_TRUE(found(u"D:\\b.exe /x"));
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 2);

  pathcheck::ReleaseProcessFacts();
  EXPECT_TRUE(pathcheck::SystemDirectory().IsEmpty());
  EXPECT_TRUE(found(u"D:\\b.exe /x"));
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 3) << "the drive list is asked for again";
}

}  // namespace
