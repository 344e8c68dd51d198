// The installation's environment from its hives, as a 32-bit process in the
// chosen user's session has it, and ExpandEnvironmentStrings over it.
#include <gtest/gtest.h>

#include "offline_fixture.h"
#include "platform/offline/image_environment.h"

namespace {

using namespace offline_test;

std::u16string Expand(const std::u16string& text) {
  char16_t buffer[2048];
  const uint32_t n = platform::ExpandEnvironmentStrings(text.c_str(), buffer, 2048);
  EXPECT_GT(n, 0u);
  return std::u16string(buffer);
}

class ImageEnvironmentTest : public OfflineTest {};

TEST_F(ImageEnvironmentTest, ComesFromTheHivesAndWhatWindowsDerives) {
  image_.system.SetString(u"ControlSet001\\Control\\Session Manager\\Environment", u"ACME_HOME",
                          u"%ProgramFiles%\\Acme", hives::kRegExpandSz);
  image_.user.SetString(u"Environment", u"Path", u"%USERPROFILE%\\bin", hives::kRegExpandSz);
  image_.user.SetString(u"Environment", u"EDITOR", u"notepad");
  Use();
  struct Row {
    const char16_t* text;
    const char16_t* expanded;
  };
  const Row rows[] = {
      {u"%SystemRoot%", u"C:\\Windows"},
      {u"%WINDIR%\\notepad.exe", u"C:\\Windows\\notepad.exe"},
      {u"%SystemDrive%", u"C:"},
      // What WOW64 gives a 32-bit process.
      {u"%ProgramFiles%", u"C:\\Program Files (x86)"},
      {u"%ProgramFiles(x86)%", u"C:\\Program Files (x86)"},
      {u"%ProgramW6432%", u"C:\\Program Files"},
      {u"%CommonProgramFiles%", u"C:\\Program Files (x86)\\Common Files"},
      {u"%CommonProgramW6432%", u"C:\\Program Files\\Common Files"},
      {u"%PROCESSOR_ARCHITECTURE% %PROCESSOR_ARCHITEW6432%", u"x86 AMD64"},
      {u"%ProgramData% %ALLUSERSPROFILE% %PUBLIC%", u"C:\\ProgramData C:\\ProgramData C:\\Users\\Public"},
      {u"%COMPUTERNAME%", u"EVIDENCE-PC"},
      // The system's variables, REG_EXPAND_SZ ones expanded as the system's
      // own 64-bit processes expand them, before WOW64 swaps ProgramFiles.
      {u"%ComSpec%", u"C:\\Windows\\system32\\cmd.exe"},
      {u"%ACME_HOME%", u"C:\\Program Files\\Acme"},
      // The user's, whose TEMP wins over the system's and whose Path is appended.
      {u"%USERPROFILE% %USERNAME% %HOMEDRIVE%%HOMEPATH%", u"C:\\Users\\alice alice C:\\Users\\alice"},
      {u"%APPDATA%", u"C:\\Users\\alice\\AppData\\Roaming"},
      {u"%LOCALAPPDATA%", u"C:\\Users\\alice\\AppData\\Local"},
      {u"%TEMP%", u"C:\\Users\\alice\\AppData\\Local\\Temp"},
      {u"%EDITOR%", u"notepad"},
      {u"%PATH%", u"C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem;C:\\Users\\alice\\bin"},
      // Windows' rules for what is not a variable.
      {u"%NOSUCHVARIABLE%\\x", u"%NOSUCHVARIABLE%\\x"},
      {u"100% sure", u"100% sure"},
      {u"%%", u"%%"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    EXPECT_EQ(Expand(row.text), row.expanded);
  }
}

TEST_F(ImageEnvironmentTest, WithoutAUserOnlyTheSystemsVariablesAreThere) {
  Use(/*withUser=*/false);
  EXPECT_EQ(Expand(u"%TEMP%"), u"C:\\Windows\\TEMP");
  EXPECT_EQ(Expand(u"%USERPROFILE%"), u"%USERPROFILE%");
  EXPECT_EQ(Expand(u"%PATH%"), u"C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem");
}

TEST_F(ImageEnvironmentTest, ExpandSaysHowMuchRoomItNeeds) {
  Use();
  char16_t small[8] = u"keep";
  const uint32_t needed = platform::ExpandEnvironmentStrings(u"%SystemRoot%\\x", small, 8);
  EXPECT_EQ(needed, 13u);  // "C:\Windows\x" and its NUL
  EXPECT_EQ(std::u16string(small), u"keep") << "a buffer too small is left as it was";
}

class ImageEnvironment32 : public OfflineTest {
 protected:
  ImageEnvironment32() : OfflineTest(false) {}
};

TEST_F(ImageEnvironment32, AThirtyTwoBitInstallationHasOneProgramFiles) {
  Use();
  EXPECT_EQ(Expand(u"%ProgramFiles%"), u"C:\\Program Files");
  EXPECT_EQ(Expand(u"%ProgramFiles(x86)%"), u"%ProgramFiles(x86)%");
  EXPECT_EQ(Expand(u"%PROCESSOR_ARCHITECTURE%"), u"x86");
}

}  // namespace
