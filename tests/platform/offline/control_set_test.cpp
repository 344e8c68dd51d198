// Which control set CurrentControlSet is in an offline SYSTEM hive
// (control_set.h): Select\Current's, else Windows' recovery order
// (Select\Default, Select\LastKnownGood, the highest set present), each
// choice said; with no set at all the services are unreadable, never
// absent. And the architecture told without the set (image_architecture.h).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "offline_fixture.h"
#include "platform/offline/offline_registry.h"
#include "program.h"

namespace {

using namespace offline_test;
using How = offline::ControlSetChoice::How;

std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A control set whose one service names the set, so that what is read shows
// which set it came from.
void AddSet(hives::HiveTree& system, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "ControlSet%03d", n);
  system.SetString(U16(name) + u"\\Services\\Probe", u"ImagePath", U16(std::string("C:\\Sets\\") + name + ".exe"));
  system.SetString(U16(name) + u"\\Control\\Session Manager\\Environment", u"PROCESSOR_ARCHITECTURE", u"AMD64");
}

class ControlSets : public OfflineTest {};

TEST_F(ControlSets, EachSelectionIsReadAndSaid) {
  struct Case {
    const char* name;
    std::function<void(hives::HiveTree&)> build;
    const char16_t* probe;  // the Probe service's ImagePath read, or null for none
    How how;
    const char* why;  // in the SYSTEM hive's problems, "" for none
  };
  const Case cases[] = {
      {"Select\\Current",
       [](hives::HiveTree& s) {
         AddSet(s, 1);
         AddSet(s, 2);
         s.SetDword(u"Select", u"Current", 2);
         s.SetDword(u"Select", u"Default", 1);
       },
       u"C:\\Sets\\ControlSet002.exe", How::kCurrent, ""},
      {"Current names a set that is gone: Default",
       [](hives::HiveTree& s) {
         AddSet(s, 1);
         AddSet(s, 2);
         s.SetDword(u"Select", u"Current", 3);
         s.SetDword(u"Select", u"Default", 2);
         s.SetDword(u"Select", u"LastKnownGood", 1);
       },
       u"C:\\Sets\\ControlSet002.exe", How::kFallback,
       "Select\\Current names ControlSet003, which the hive does not hold: ControlSet002 is read, the set "
       "Select\\Default names"},
      {"Current and Default gone: LastKnownGood",
       [](hives::HiveTree& s) {
         AddSet(s, 1);
         AddSet(s, 2);
         s.SetDword(u"Select", u"Current", 3);
         s.SetDword(u"Select", u"Default", 4);
         s.SetDword(u"Select", u"LastKnownGood", 1);
       },
       u"C:\\Sets\\ControlSet001.exe", How::kFallback, "ControlSet001 is read, the set Select\\LastKnownGood names"},
      {"no Select: the highest set",
       [](hives::HiveTree& s) {
         AddSet(s, 1);
         AddSet(s, 4);
         AddSet(s, 2);
       },
       u"C:\\Sets\\ControlSet004.exe", How::kFallback,
       "there is no Select key: ControlSet004 is read, the highest control set the hive holds"},
      {"Current no number",
       [](hives::HiveTree& s) {
         AddSet(s, 1);
         s.SetString(u"Select", u"Current", u"1");
       },
       u"C:\\Sets\\ControlSet001.exe", How::kFallback, "Select\\Current is no number: ControlSet001 is read"},
      {"Current out of range",
       [](hives::HiveTree& s) {
         AddSet(s, 1);
         s.SetDword(u"Select", u"Current", 0);
       },
       u"C:\\Sets\\ControlSet001.exe", How::kFallback, "Select\\Current names set 0, which the hive does not hold"},
      {"a key of its own, as Wine keeps it",
       [](hives::HiveTree& s) {
         s.SetDword(u"Select", u"Current", 1);
         s.SetString(u"CurrentControlSet\\Services\\Probe", u"ImagePath", u"C:\\Sets\\Wine.exe");
       },
       u"C:\\Sets\\Wine.exe", How::kStoredKey, ""},
      {"no set at all",
       [](hives::HiveTree& s) {
         s.SetDword(u"Select", u"Current", 1);
         s.AddKey(u"Setup");
       },
       nullptr, How::kNone,
       "Select\\Current names ControlSet001, which the hive does not hold: the hive holds no control set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_.system = hives::HiveTree();
    c.build(image_.system);
    const auto image = Use(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ControlSet().how, c.how);
    const auto probe = ReadString(platform::kLocalMachine, u"SYSTEM\\CurrentControlSet\\Services\\Probe", u"ImagePath");
    if (c.probe == nullptr) {
      EXPECT_FALSE(probe.has_value());
      // Unreadable, never absent: nothing of it could be seen.
      platform::UniqueRegistryKey key;
      EXPECT_EQ(platform::RegOpenKeyEx(platform::kLocalMachine, u"SYSTEM\\CurrentControlSet\\Services",
                                       offline::kKeyRead, key.Put()),
                offline::kErrorRegistryIoFailed);
      ASSERT_EQ(image->NotRead().size(), 1u);
      EXPECT_NE(image->NotRead()[0].find("hive SYSTEM (C:\\Windows\\System32\\config\\SYSTEM) read in part: "),
                std::string::npos);
    } else {
      EXPECT_EQ(probe, std::u16string(c.probe));
      EXPECT_TRUE(image->NotRead().empty()) << image->NotRead()[0];
    }
    const std::vector<std::string>& problems = image->Hives()[1].problems;
    if (std::string(c.why).empty()) {
      EXPECT_TRUE(problems.empty()) << problems[0];
    } else {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find(c.why), std::string::npos) << problems[0];
    }
  }
}

// The case: Select\Current names a set that is gone; the services
// of the set read instead are scanned, and stderr says which set it is.
TEST_F(ControlSets, TheServicesOfTheSetReadAreScanned) {
  image_.system = hives::HiveTree();
  image_.system.SetDword(u"Select", u"Current", 3);
  image_.system.SetDword(u"Select", u"Default", 1);
  AddSet(image_.system, 1);
  image_.WriteHives();
  std::ostringstream out, err;
  std::istringstream in;
  const int status = image::RunImageProgram(
      {"scan", "--image", image_.Root(), "--place", "services", "--json"}, in, out, err);
  EXPECT_EQ(status, 1) << err.str();
  const auto report = nlohmann::json::parse(out.str());
  ASSERT_EQ(report["results"].size(), 1u);
  EXPECT_EQ(report["results"][0]["key"], "HKLM\\System\\CurrentControlSet\\Services\\Probe");
  EXPECT_EQ(report["results"][0]["text"], "C:\\Sets\\ControlSet001.exe");
  EXPECT_EQ(report["summary"]["complete"], true);
  EXPECT_NE(err.str().find("SYSTEM (C:\\Windows\\System32\\config\\SYSTEM): Select\\Current names ControlSet003, "
                           "which the hive does not hold: ControlSet001 is read, the set Select\\Default names\n"),
            std::string::npos)
      << err.str();
}

// The first page of a PE image whose file header names `machine`.
std::string KernelImage(uint16_t machine) {
  std::string bytes(4096, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = static_cast<char>(0x80);
  bytes.replace(0x80, 4, std::string("PE\0\0", 4));
  bytes[0x84] = static_cast<char>(machine & 0xFF);
  bytes[0x85] = static_cast<char>(machine >> 8);
  return bytes;
}

class Architecture : public OfflineTest {
 protected:
  Architecture() : OfflineTest(/*is64Bit=*/false) {}
};

TEST_F(Architecture, WithoutTheSystemsEnvironmentTheKernelOrSysWow64TellsIt) {
  struct Case {
    const char* name;
    const char* kernel;     // "amd64", "x86", "" for none, "junk"
    bool sysWow64;
    bool is64Bit;
    const char* toldBy;
  };
  const Case cases[] = {
      {"a 64-bit kernel", "amd64", false, true, "the kernel's image (C:\\Windows\\System32\\ntoskrnl.exe, AMD64)"},
      {"a 32-bit kernel", "x86", false, false, "the kernel's image (C:\\Windows\\System32\\ntoskrnl.exe, x86)"},
      {"the kernel first", "x86", true, false, "the kernel's image"},
      {"a kernel that is no image", "junk", true, true, "a SysWOW64 folder"},
      {"no kernel, SysWOW64", "", true, true, "a SysWOW64 folder"},
      {"nothing", "", false, false, "no SysWOW64 folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_.Remove("Windows/SysWOW64");
    image_.Remove("Windows/System32/ntoskrnl.exe");
    if (c.sysWow64) image_.AddFolder("Windows/SysWOW64");
    const std::string kernel = c.kernel;
    if (kernel == "amd64") image_.AddFile("Windows/System32/ntoskrnl.exe", KernelImage(0x8664));
    if (kernel == "x86") image_.AddFile("Windows/System32/ntoskrnl.exe", KernelImage(0x014C));
    if (kernel == "junk") image_.AddFile("Windows/System32/ntoskrnl.exe", "MZ not much");
    // The set that says is gone.
    image_.system = hives::HiveTree();
    image_.system.SetDword(u"Select", u"Current", 1);
    image_.system.AddKey(u"ControlSet001\\Services");
    const auto image = Use(false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Is64Bit(), c.is64Bit);
    EXPECT_NE(image->ArchitectureToldBy().find(c.toldBy), std::string::npos) << image->ArchitectureToldBy();
    const std::vector<std::string> problems = image->Problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.back(), std::string("the SYSTEM hive does not say whether Windows is 64-bit: ") +
                                   (c.is64Bit ? "64-bit" : "32-bit") + ", as told by " + image->ArchitectureToldBy());
  }
}

TEST_F(Architecture, TheSystemsEnvironmentComesFirst) {
  image_.AddFolder("Windows/SysWOW64");
  image_.AddFile("Windows/System32/ntoskrnl.exe", KernelImage(0x8664));
  const auto image = Use(false);  // its environment says x86
  EXPECT_FALSE(image->Is64Bit());
  EXPECT_EQ(image->ArchitectureToldBy(), "the system's environment (PROCESSOR_ARCHITECTURE x86)");
  EXPECT_TRUE(image->Problems().empty());
}

}  // namespace
