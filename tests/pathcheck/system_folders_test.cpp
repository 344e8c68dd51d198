#include "pathcheck/system_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "support/machine_test.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Narrow;

std::u16string Str(const CString& s) { return std::u16string(s.c_str(), s.GetLength()); }

class SystemFolders : public testing_support::MachineTest {};

// --- LoadSystemDirectories ---------------------------------------------------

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
    pathcheck::LoadSystemDirectories();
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
  pathcheck::LoadSystemDirectories();
  EXPECT_TRUE(pathcheck::SystemDirectory().IsEmpty());
}

}  // namespace
