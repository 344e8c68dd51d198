// A hive of another kind in a hive's place (hive_kind.h): said to be what it
// is, left unread, and the scan incomplete; a hive that shows its own kind,
// or none, is read whatever its header's name.
#include "platform/offline/hive_kind.h"

#include <gtest/gtest.h>

#include "offline_fixture.h"

namespace {

using namespace offline_test;

hives::HiveTree Sam() {
  hives::HiveTree tree;
  tree.SetDword(u"SAM\\Domains\\Account", u"F", 1);
  return tree;
}
hives::HiveTree Security() {
  hives::HiveTree tree;
  tree.AddKey(u"Policy\\Accounts");
  tree.AddKey(u"RXACT");
  tree.AddKey(u"SAM");
  return tree;
}
hives::HiveTree Software() {
  hives::HiveTree tree;
  tree.SetString(u"Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot", u"C:\\Windows");
  return tree;
}
hives::HiveTree User() {
  hives::HiveTree tree;
  tree.SetString(u"Environment", u"TEMP", u"%USERPROFILE%\\AppData\\Local\\Temp");
  tree.AddKey(u"Control Panel\\Desktop");
  return tree;
}
hives::HiveTree Odd() {
  hives::HiveTree tree;
  tree.AddKey(u"Setup");
  return tree;
}

class HiveKinds : public OfflineTest {};

TEST_F(HiveKinds, AHiveOfAnotherKindIsSaidToBeWhatItIs) {
  struct Case {
    const char* name;
    const char* slot;  // "SYSTEM", "SOFTWARE", "NTUSER.DAT", "UsrClass.dat"
    hives::HiveTree (*tree)();
    const char16_t* headerName;
    const char* problem;  // "" when it is read
  };
  const Case cases[] = {
      {"a SAM as SYSTEM", "SYSTEM", Sam, u"\\SystemRoot\\System32\\Config\\SAM",
       "holds SAM, not SYSTEM (its header names \\SystemRoot\\System32\\Config\\SAM; its root holds SAM): not read"},
      {"a SAM without a name", "SYSTEM", Sam, u"", "holds SAM, not SYSTEM (its root holds SAM): not read"},
      {"SECURITY, which holds a SAM key too", "SYSTEM", Security, u"",
       "holds SECURITY, not SYSTEM (its root holds Policy, RXACT): not read"},
      {"SOFTWARE as SYSTEM", "SYSTEM", Software, u"\\SystemRoot\\System32\\Config\\SOFTWARE",
       "holds SOFTWARE, not SYSTEM (its header names emRoot\\System32\\Config\\SOFTWARE; its root holds Microsoft): "
       "not read"},
      {"a user's hive as SOFTWARE", "SOFTWARE", User, u"\\??\\C:\\Users\\alice\\ntuser.dat",
       "holds NTUSER.DAT, not SOFTWARE (its header names \\??\\C:\\Users\\alice\\ntuser.dat; its root holds Control "
       "Panel, Environment): not read"},
      {"a user's hive as the user's classes", "UsrClass.dat", User, u"",
       "holds NTUSER.DAT, not UsrClass.dat (its root holds Control Panel, Environment): not read"},
      {"SYSTEM named SAM but holding Select", "SYSTEM", nullptr, u"\\SystemRoot\\System32\\Config\\SAM", ""},
      {"a hive saved under another name", "SYSTEM", nullptr, u"C:\\backup\\system.hiv", ""},
      {"a header naming SAM, nothing at the root to tell", "SOFTWARE", Odd, u"\\SystemRoot\\System32\\Config\\SAM",
       "holds SAM, not SOFTWARE (its header names \\SystemRoot\\System32\\Config\\SAM): not read"},
      {"nothing to tell at all", "SOFTWARE", Odd, u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string slot = c.slot;
    hives::TestImage fresh = hives::TestImage::Windows(true);
    if (c.tree != nullptr) {
      if (slot == "SYSTEM") fresh.system = c.tree();
      if (slot == "SOFTWARE") fresh.software = c.tree();
      if (slot == "NTUSER.DAT") fresh.user = c.tree();
      if (slot == "UsrClass.dat") fresh.userClasses = c.tree();
    }
    fresh.WriteHives();
    const std::string file = slot == "SYSTEM"     ? "Windows/System32/config/SYSTEM"
                             : slot == "SOFTWARE" ? "Windows/System32/config/SOFTWARE"
                             : slot == "NTUSER.DAT" ? "Users/alice/NTUSER.DAT"
                                                    : "Users/alice/AppData/Local/Microsoft/Windows/UsrClass.dat";
    std::vector<uint8_t> bytes = hives::ReadBytes(fresh.Path(file));
    hives::SetHeaderFileName(bytes, c.headerName);
    ASSERT_TRUE(hives::WriteBytes(fresh.Path(file), bytes));

    std::string error;
    const auto image = offline::Image::Open(fresh.Options(), error);
    ASSERT_NE(image, nullptr) << error;
    const offline::HiveReport* report = nullptr;
    for (const offline::HiveReport& hive : image->Hives()) {
      if (hive.name == slot) report = &hive;
    }
    ASSERT_NE(report, nullptr);
    if (std::string(c.problem).empty()) {
      EXPECT_TRUE(report->loaded);
      EXPECT_TRUE(report->problems.empty()) << report->problems[0];
      continue;
    }
    EXPECT_FALSE(report->loaded);
    ASSERT_EQ(report->problems.size(), 1u);
    EXPECT_EQ(report->problems[0], c.problem);
    // Not read: the scan that rests on it is incomplete.
    const std::vector<std::string> notRead = image->NotRead();
    ASSERT_FALSE(notRead.empty());
    EXPECT_NE(notRead[0].find(std::string(" not read: ") + c.problem), std::string::npos) << notRead[0];
  }
}

TEST(HiveKindNames, TheHeadersNameIsItsLastComponent) {
  EXPECT_EQ(offline::KindFromFileName(u"emRoot\\System32\\Config\\SYSTEM"), offline::HiveKind::kSystem);
  EXPECT_EQ(offline::KindFromFileName(u"\\??\\C:\\Users\\bob\\NTUSER.DAT"), offline::HiveKind::kUser);
  EXPECT_EQ(offline::KindFromFileName(u"\\SystemRoot\\System32\\Config\\DEFAULT"), offline::HiveKind::kUser);
  EXPECT_EQ(offline::KindFromFileName(u"ocal\\Microsoft\\Windows\\UsrClass.dat"), offline::HiveKind::kUserClasses);
  EXPECT_EQ(offline::KindFromFileName(u"config\\sam"), offline::HiveKind::kSam);
  EXPECT_EQ(offline::KindFromFileName(u"C:\\backup\\system.hiv"), offline::HiveKind::kUnknown);
  EXPECT_EQ(offline::KindFromFileName(u""), offline::HiveKind::kUnknown);
}

}  // namespace
