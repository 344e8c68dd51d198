// The registry of an offline installation through the seam and as a host's
// walk lists it: hives mounted where Windows mounts them, names without case,
// the current control set, the 32-bit view, HKEY_CLASSES_ROOT merged, links
// followed, each view's subkeys and values, key identity, and nothing ever
// opened for writing.
#include <gtest/gtest.h>

#include <algorithm>

#include "offline_fixture.h"
#include "pathcheck/registry_strings.h"

namespace {

using namespace offline_test;
using hives::kRegExpandSz;

constexpr const char16_t* kAppPaths = u"Microsoft\\Windows\\CurrentVersion\\App Paths";

class OfflineRegistry : public OfflineTest {
 protected:
  void PlantViews() {
    hives::HiveTree& sw = image_.software;
    sw.SetString(u"Acme\\Tool", u"Bits", u"64");
    sw.SetString(u"Wow6432Node\\Acme\\Tool", u"Bits", u"32");
    sw.SetString(u"OnlyNative", u"Bits", u"64");
    sw.SetString(std::u16string(kAppPaths) + u"\\tool.exe", u"", u"C:\\Tools\\tool.exe");
    sw.SetString(u"Classes\\.acme", u"", u"acmefile");
    sw.SetString(u"Classes\\CLSID\\{1}\\InprocServer32", u"", u"C:\\x64\\one.dll");
    sw.SetString(u"Classes\\Wow6432Node\\CLSID\\{1}\\InprocServer32", u"", u"C:\\x86\\one.dll");
  }
};

TEST_F(OfflineRegistry, NamesAreFoundWithoutCase) {
  Use();
  EXPECT_EQ(ReadString(kLocalMachine, u"software\\MICROSOFT\\windows nt\\CurrentVERSION", u"systemroot", kView64),
            u"C:\\Windows");
  EXPECT_EQ(ReadString(kLocalMachine, u"system\\CONTROLSET001\\control\\computername\\COMPUTERNAME",
                       u"computername"),
            u"EVIDENCE-PC");
  EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\Nothing", u"x"), std::nullopt);
  EXPECT_EQ(ReadString(kLocalMachine, u"HARDWARE\\DESCRIPTION", u"x"), std::nullopt) << "no such hive";
}

TEST_F(OfflineRegistry, CurrentControlSetIsTheOneSelectNames) {
  image_.system.SetDword(u"Select", u"Current", 2);
  image_.system.SetString(u"ControlSet001\\Services\\Acme", u"ImagePath", u"C:\\old.exe");
  image_.system.SetString(u"ControlSet002\\Services\\Acme", u"ImagePath", u"C:\\current.exe");
  Use();
  EXPECT_EQ(ReadString(kLocalMachine, u"SYSTEM\\CurrentControlSet\\Services\\Acme", u"ImagePath"),
            u"C:\\current.exe");
  EXPECT_EQ(ReadString(kLocalMachine, u"SYSTEM\\ControlSet001\\Services\\Acme", u"ImagePath"), u"C:\\old.exe");
}

TEST_F(OfflineRegistry, TheThirtyTwoBitViewGoesThroughWow6432Node) {
  PlantViews();
  Use();
  const std::u16string appPaths = std::u16string(kAppPaths) + u"\\tool.exe";
  struct Row {
    platform::RegistryKey root;
    std::u16string path;
    std::u16string value;
    uint32_t view;
    std::optional<std::u16string> expected;
  };
  const Row rows[] = {
      // Redirected: each view has its own key; the process's own view is 32-bit.
      {kLocalMachine, u"SOFTWARE\\Acme\\Tool", u"Bits", kView64, u"64"},
      {kLocalMachine, u"SOFTWARE\\Acme\\Tool", u"Bits", kView32, u"32"},
      {kLocalMachine, u"SOFTWARE\\Acme\\Tool", u"Bits", 0, u"32"},
      {kLocalMachine, u"SOFTWARE\\OnlyNative", u"Bits", kView32, std::nullopt},
      {kLocalMachine, u"SOFTWARE\\Wow6432Node\\Acme\\Tool", u"Bits", kView64, u"32"},
      {kLocalMachine, u"SOFTWARE\\Wow6432Node\\Acme\\Tool", u"Bits", kView32, u"32"},
      // Shared: one key in both views.
      {kLocalMachine, u"SOFTWARE\\" + appPaths, u"", kView32, u"C:\\Tools\\tool.exe"},
      {kLocalMachine, u"SOFTWARE\\" + appPaths, u"", kView64, u"C:\\Tools\\tool.exe"},
      {kLocalMachine, u"SOFTWARE\\Classes\\.acme", u"", kView32, u"acmefile"},
      {kClassesRoot, u".acme", u"", kView32, u"acmefile"},
      // The COM keys of the classes are redirected below Classes\Wow6432Node.
      {kClassesRoot, u"CLSID\\{1}\\InprocServer32", u"", kView64, u"C:\\x64\\one.dll"},
      {kClassesRoot, u"CLSID\\{1}\\InprocServer32", u"", kView32, u"C:\\x86\\one.dll"},
      {kLocalMachine, u"SOFTWARE\\Classes\\CLSID\\{1}\\InprocServer32", u"", kView32, u"C:\\x86\\one.dll"},
      {kLocalMachine, u"SOFTWARE\\Wow6432Node\\Classes\\CLSID\\{1}\\InprocServer32", u"", kView64,
       u"C:\\x86\\one.dll"},
      // SYSTEM is shared.
      {kLocalMachine, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", u"ComputerName",
       kView32, u"EVIDENCE-PC"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path) + " view " + std::to_string(row.view));
    EXPECT_EQ(ReadString(row.root, row.path, row.value, row.view), row.expected);
  }
}

class OfflineRegistry32 : public OfflineTest {
 protected:
  OfflineRegistry32() : OfflineTest(false) {}
};

TEST_F(OfflineRegistry32, AThirtyTwoBitInstallationHasOneView) {
  image_.software.SetString(u"Acme\\Tool", u"Bits", u"native");
  image_.software.SetString(u"Classes\\CLSID\\{1}", u"", u"native");
  auto image = Use();
  ASSERT_FALSE(image->Is64Bit());
  for (uint32_t view : {0u, kView32, kView64}) {
    SCOPED_TRACE(view);
    EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\Acme\\Tool", u"Bits", view), u"native");
    EXPECT_EQ(ReadString(kClassesRoot, u"CLSID\\{1}", u"", view), u"native");
  }
}

TEST_F(OfflineRegistry, TheUsersHivesAreCurrentUserAndItsClasses) {
  image_.user.SetString(u"Software\\Acme", u"Name", u"alice's");
  image_.userClasses.SetString(u".acme", u"", u"useracme");
  image_.userClasses.SetString(u"Wow6432Node\\CLSID\\{u}", u"", u"user x86");
  image_.userClasses.SetString(u"CLSID\\{u}", u"", u"user x64");
  Use();
  EXPECT_EQ(ReadString(kCurrentUser, u"Software\\Acme", u"Name"), u"alice's");
  EXPECT_EQ(ReadString(kCurrentUser, u"Environment", u"TEMP"), u"%USERPROFILE%\\AppData\\Local\\Temp");
  EXPECT_EQ(ReadString(kCurrentUser, u"Software\\Classes\\.acme", u""), u"useracme");
  EXPECT_EQ(ReadString(kCurrentUser, u"Software\\Classes\\CLSID\\{u}", u"", kView32), u"user x86");
  EXPECT_EQ(ReadString(kCurrentUser, u"Software\\Classes\\CLSID\\{u}", u"", kView64), u"user x64");
}

TEST_F(OfflineRegistry, WithoutAUserThereIsNoCurrentUser) {
  image_.userClasses.SetString(u".useronly", u"", u"x");
  image_.software.SetString(u"Classes\\.acme", u"", u"acmefile");
  Use(/*withUser=*/false);
  platform::UniqueRegistryKey key;
  EXPECT_EQ(platform::RegOpenKeyEx(kCurrentUser, u"Environment", offline::kKeyRead, key.Put()),
            platform::kErrorFileNotFound);
  EXPECT_EQ(ReadString(kClassesRoot, u".useronly", u""), std::nullopt);
  EXPECT_EQ(ReadString(kClassesRoot, u".acme", u""), u"acmefile");
}

TEST_F(OfflineRegistry, ClassesRootMergesTheUsersClassesOverTheMachines) {
  image_.software.SetString(u"Classes\\.txt", u"", u"txtfile");
  image_.software.SetString(u"Classes\\.txt", u"Machine", u"machine only");
  image_.software.AddKey(u"Classes\\.txt\\ShellNew");
  image_.userClasses.SetString(u".txt", u"", u"usertxt");
  image_.userClasses.SetString(u".txt", u"Extra", u"user only");
  image_.userClasses.AddKey(u".txt\\OpenWithProgids");
  image_.userClasses.SetString(u".useronly", u"", u"mine");
  Use();
  EXPECT_EQ(ReadString(kClassesRoot, u".txt", u""), u"usertxt") << "the user's value wins";
  EXPECT_EQ(ReadString(kClassesRoot, u".txt", u"Machine"), u"machine only");
  EXPECT_EQ(ReadString(kClassesRoot, u".txt", u"Extra"), u"user only");
  EXPECT_EQ(ReadString(kClassesRoot, u".useronly", u""), u"mine");

  platform::UniqueRegistryKey txt;
  ASSERT_EQ(platform::RegOpenKeyEx(kClassesRoot, u".txt", offline::kKeyRead, txt.Put()), platform::kErrorSuccess);
  EXPECT_EQ(SubkeyNames(txt.Get()), (std::vector<std::u16string>{u"OpenWithProgids", u"ShellNew"}));
  EXPECT_EQ(ValueNames(txt.Get()), (std::vector<std::u16string>{u"", u"Extra", u"Machine"}));
}

// A host lists a root through its predefined handle (RegEnumKeyExW on
// HKEY_CLASSES_ROOT), which is always open and never counted as opened.
TEST_F(OfflineRegistry, ARootsOwnHandleIsListedAsWindowsListsIt) {
  image_.software.SetString(u"Classes\\.acme", u"", u"acmefile");
  image_.userClasses.SetString(u".useronly", u"", u"mine");
  const auto image = Use();
  EXPECT_EQ(SubkeyNames(kLocalMachine), (std::vector<std::u16string>{u"SOFTWARE", u"SYSTEM"}));
  const std::vector<std::u16string> classes = SubkeyNames(kClassesRoot);
  for (const char16_t* name : {u".acme", u".useronly"}) {
    EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << Narrow(name);
  }
  EXPECT_EQ(ReadString(kClassesRoot, u".acme", u""), u"acmefile");
  EXPECT_EQ(image->Registry().OpenKeyCount(), 0u);
}

TEST_F(OfflineRegistry, AnInstallationWineMadeIsReadAsWineReadsIt) {
  image_.software.AddKey(u"Wine");
  image_.software.SetString(u"Classes\\.both", u"", u"64");
  image_.software.SetString(u"Classes\\Wow6432Node\\.both", u"", u"32");
  image_.software.SetString(u"Classes\\.only64", u"", u"64");
  image_.userClasses.SetString(u".useronly", u"", u"mine");
  Use();
  // A 32-bit program finds the 32-bit class when there is one, else the shared one.
  EXPECT_EQ(ReadString(kClassesRoot, u".both", u"", kView32), u"32");
  EXPECT_EQ(ReadString(kClassesRoot, u".both", u"", kView64), u"64");
  EXPECT_EQ(ReadString(kClassesRoot, u".only64", u"", kView32), u"64");
  // Wine's HKEY_CLASSES_ROOT is the machine's classes alone.
  EXPECT_EQ(ReadString(kClassesRoot, u".useronly", u""), std::nullopt);
  EXPECT_EQ(ReadString(kCurrentUser, u"Software\\Classes\\.useronly", u""), u"mine");
}

TEST_F(OfflineRegistry, LinkKeysAreFollowedAndALoopEnds) {
  image_.software.SetString(u"Target\\Sub", u"Where", u"target");
  image_.software.SetLink(u"Linked", u"\\Registry\\Machine\\Software\\Target");
  image_.software.SetLink(u"LoopA", u"\\Registry\\Machine\\Software\\LoopB");
  image_.software.SetLink(u"LoopB", u"\\Registry\\Machine\\Software\\LoopA");
  image_.software.SetLink(u"ToUser", std::u16string(u"\\REGISTRY\\USER\\") + hives::TestImage::kAliceSid +
                                         u"\\Environment");
  image_.software.SetLink(u"Elsewhere", u"\\Registry\\Machine\\HARDWARE\\DESCRIPTION");
  Use();
  EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\Linked\\Sub", u"Where", kView64), u"target");
  EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\LoopA\\x", u"x", kView64), std::nullopt);
  EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\ToUser", u"TEMP", kView64),
            u"%USERPROFILE%\\AppData\\Local\\Temp");
  EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\Elsewhere", u"x", kView64), std::nullopt);
}

TEST_F(OfflineRegistry, TheWalkEnumeratesEachViewsSubkeysAndValues) {
  PlantViews();
  image_.software.AddKey(u"Wow6432Node\\Vendor32");
  Use();
  platform::UniqueRegistryKey key;
  ASSERT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SOFTWARE", offline::kKeyRead | kView64, key.Put()),
            platform::kErrorSuccess);
  EXPECT_EQ(SubkeyNames(key.Get()), (std::vector<std::u16string>{u"Acme", u"Classes", u"Microsoft",
                                                                 u"OnlyNative", u"Wow6432Node"}));
  // The 32-bit program's SOFTWARE: its own keys, the shared ones beside
  // them, and no Wow6432Node.
  ASSERT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SOFTWARE", offline::kKeyRead | kView32, key.Put()),
            platform::kErrorSuccess);
  EXPECT_EQ(SubkeyNames(key.Get()),
            (std::vector<std::u16string>{u"Acme", u"Classes", u"Microsoft", u"Vendor32"}));

  ASSERT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"", offline::kKeyRead, key.Put()), platform::kErrorSuccess);
  EXPECT_EQ(SubkeyNames(key.Get()), (std::vector<std::u16string>{u"SOFTWARE", u"SYSTEM"}));

  // Values with their types and data, as they are stored.
  ASSERT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SYSTEM\\Select", offline::kKeyRead, key.Put()),
            platform::kErrorSuccess);
  const auto values = CurrentRegistry().Values(key.Get());
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].name, u"Current");
  ASSERT_TRUE((*values)[0].value);
  EXPECT_EQ((*values)[0].value->type, hives::kRegDword);
  EXPECT_EQ((*values)[0].value->data, (std::vector<uint8_t>{1, 0, 0, 0}));
  offline::RegistryValue current;
  EXPECT_EQ(CurrentRegistry().QueryValue(key.Get(), u"current", current), platform::kErrorSuccess);
  EXPECT_EQ(current.data, (*values)[0].value->data);
  EXPECT_EQ(CurrentRegistry().QueryValue(key.Get(), u"Absent", current), platform::kErrorFileNotFound);
}

TEST_F(OfflineRegistry, ASharedKeyHasOneIdentityInBothViews) {
  PlantViews();
  Use();
  auto identity = [](platform::RegistryKey root, const std::u16string& path, uint32_t view) {
    platform::UniqueRegistryKey key;
    if (platform::RegOpenKeyEx(root, path.c_str(), offline::kKeyRead | view, key.Put()) !=
        platform::kErrorSuccess) {
      return std::u16string(u"not found");
    }
    return Identity(key.Get());
  };
  const std::u16string appPaths = u"SOFTWARE\\" + std::u16string(kAppPaths);
  EXPECT_EQ(identity(kLocalMachine, appPaths, kView32), identity(kLocalMachine, appPaths, kView64));
  EXPECT_NE(identity(kLocalMachine, u"SOFTWARE\\Acme\\Tool", kView32),
            identity(kLocalMachine, u"SOFTWARE\\Acme\\Tool", kView64));
  EXPECT_EQ(identity(kLocalMachine, u"SOFTWARE\\Acme\\Tool", kView32),
            u"\\REGISTRY\\MACHINE\\SOFTWARE\\WOW6432NODE\\ACME\\TOOL");
  // A class only the machine has is the machine's key, however it is reached.
  EXPECT_EQ(identity(kClassesRoot, u".acme", kView64), identity(kLocalMachine, u"SOFTWARE\\Classes\\.acme", kView32));
}

TEST_F(OfflineRegistry, NothingIsOpenedForWriting) {
  PlantViews();
  Use();
  platform::UniqueRegistryKey key;
  // The library's readers ask for read and write first, then read alone.
  EXPECT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SOFTWARE\\Acme", 0x2001F, key.Put()),
            platform::kErrorAccessDenied);
  EXPECT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SOFTWARE\\Nothing", 0x2001F, key.Put()),
            platform::kErrorFileNotFound);
  CString text;
  EXPECT_TRUE(pathcheck::ReadRegistryString64(kLocalMachine, CString(u"SOFTWARE\\Acme\\Tool"),
                                              CString(u"Bits"), text));
  EXPECT_EQ(std::u16string(text.c_str()), u"64");
  EXPECT_TRUE(pathcheck::ReadRegistryString32(kLocalMachine, CString(u"SOFTWARE\\Acme\\Tool"),
                                              CString(u"Bits"), text));
  EXPECT_EQ(std::u16string(text.c_str()), u"32");
  EXPECT_EQ(CurrentOpenKeys(), 0u);
}

TEST_F(OfflineRegistry, KeysOpenBelowOpenKeysAndBadCallsAreRefused) {
  PlantViews();
  Use();
  platform::UniqueRegistryKey software, tool;
  ASSERT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SOFTWARE", offline::kKeyRead | kView64, software.Put()),
            platform::kErrorSuccess);
  ASSERT_EQ(platform::RegOpenKeyEx(software.Get(), u"Acme\\Tool", offline::kKeyRead, tool.Put()),
            platform::kErrorSuccess);
  EXPECT_EQ(Identity(tool.Get()), u"\\REGISTRY\\MACHINE\\SOFTWARE\\ACME\\TOOL") << "the parent's view";
  EXPECT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SOFTWARE", offline::kKeyRead | kView32 | kView64,
                                   tool.Put()),
            87);
  EXPECT_EQ(platform::RegOpenKeyEx(0x12345678, u"x", offline::kKeyRead, tool.Put()), 6);
  uint32_t size = 0;
  EXPECT_EQ(platform::RegQueryValueEx(0x12345678, u"x", nullptr, nullptr, &size), 6);
  // A handle the registry never gave has no lists and no identity.
  offline::RegistryValue value;
  EXPECT_EQ(CurrentRegistry().QueryValue(0x12345678, u"x", value), 6);
  EXPECT_FALSE(CurrentRegistry().Subkeys(0x12345678));
  EXPECT_FALSE(CurrentRegistry().Values(0x12345678));
  EXPECT_FALSE(CurrentRegistry().Identity(0x12345678));
}

}  // namespace
