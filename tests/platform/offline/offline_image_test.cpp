// Opening an installation: what is an error (nothing to read, a user without
// a profile, a mapping that cannot be used), what is a problem reported per
// hive while the rest is read, and the facts taken from the image.
#include <gtest/gtest.h>

#include "offline_fixture.h"

namespace {

using namespace offline_test;

class OfflineImage : public OfflineTest {};

std::string OpenError(const offline::ImageOptions& options) {
  std::string error;
  EXPECT_EQ(offline::Image::Open(options, error), nullptr);
  return error;
}

TEST_F(OfflineImage, NothingToReadIsAnError) {
  image_.WriteHives();
  offline::ImageOptions options = image_.Options();

  options.root = image_.Path("nowhere");
  EXPECT_NE(OpenError(options).find("cannot be used: No such file or directory"), std::string::npos);
  options.root = image_.Path("Users");
  EXPECT_NE(OpenError(options).find("no Windows installation"), std::string::npos);

  options = image_.Options();
  options.user = "mallory";
  EXPECT_EQ(OpenError(options), "no profile named mallory in the image (profiles: alice)");

  options = image_.Options();
  options.drives.push_back({u'C', image_.Root()});
  EXPECT_NE(OpenError(options).find("drive C is the image itself"), std::string::npos);
  options.drives = {{u'D', image_.Path("nowhere")}};
  EXPECT_NE(OpenError(options).find("drive D: "), std::string::npos);
  options.drives = {{u'D', image_.Root()}, {u'd', image_.Root()}};
  EXPECT_NE(OpenError(options).find("mapped twice"), std::string::npos);
}

TEST_F(OfflineImage, MissingAndDamagedHivesAreReportedAndTheRestIsRead) {
  image_.AddFile("Program Files/Acme/acme.exe");
  image_.WriteHives();
  image_.Remove("Users/alice/NTUSER.DAT");
  // A SYSTEM hive whose header was damaged.
  std::vector<uint8_t> system = hives::ReadBytes(image_.Path("Windows/System32/config/SYSTEM"));
  system[100] ^= 0xFF;
  hives::WriteBytes(image_.Path("Windows/System32/config/SYSTEM"), system);
  // A SOFTWARE hive that was not closed cleanly is read all the same.
  std::vector<uint8_t> software = hives::ReadBytes(image_.Path("Windows/System32/config/SOFTWARE"));
  software[hives::kPrimarySequenceOffset] = 9;
  hives::FixHeaderChecksum(software);
  hives::WriteBytes(image_.Path("Windows/System32/config/SOFTWARE"), software);

  std::string error;
  std::shared_ptr<offline::Image> image = offline::Image::Open(image_.Options(), error);
  ASSERT_NE(image, nullptr) << error;
  const std::vector<std::string> problems = image->Problems();
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].rfind("SOFTWARE (C:\\Windows\\System32\\config\\SOFTWARE): not closed cleanly", 0), 0u)
      << problems[0];
  EXPECT_EQ(problems[1].rfind("SYSTEM (C:\\Windows\\System32\\config\\SYSTEM): damaged header", 0), 0u) << problems[1];
  EXPECT_EQ(problems[2], "NTUSER.DAT (C:\\Users\\alice\\NTUSER.DAT): missing");
  EXPECT_EQ(problems[3], "the SYSTEM hive does not say whether Windows is 64-bit: 64-bit, as told by a SysWOW64 folder");
  EXPECT_TRUE(image->Hives()[0].loaded);
  EXPECT_FALSE(image->Hives()[1].loaded);
  EXPECT_TRUE(image->Hives()[3].loaded) << "UsrClass.dat";

  offline::UseImage(image);
  EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot",
                       kView64),
            u"C:\\Windows");
  EXPECT_EQ(Attributes(u"C:\\Program Files\\Acme\\acme.exe"), 0x20u);
  // Without SYSTEM the installation is still known to be 64-bit by its SysWOW64.
  EXPECT_TRUE(image->Is64Bit());
}

TEST_F(OfflineImage, NoHivesAtAllStillLeavesTheFiles) {
  image_.AddFile("Windows/SysWOW64/kernel32.dll");
  std::string error;
  std::shared_ptr<offline::Image> image = offline::Image::Open(image_.Options(/*withUser=*/false), error);
  ASSERT_NE(image, nullptr) << error;
  EXPECT_EQ(image->Problems(),
            (std::vector<std::string>{"SOFTWARE (C:\\Windows\\System32\\config\\SOFTWARE): missing",
                                      "SYSTEM (C:\\Windows\\System32\\config\\SYSTEM): missing",
                                      "the SYSTEM hive does not say whether Windows is 64-bit: 64-bit, as told by a "
                                      "SysWOW64 folder",
                                      "SOFTWARE's ProfileList cannot be read: the profiles are the folders of "
                                      "C:\\Users and C:\\Documents and Settings that hold an NTUSER.DAT (none)"}));
  offline::UseImage(image);
  EXPECT_EQ(Attributes(u"C:\\Windows\\System32\\kernel32.dll"), 0x20u);
}

TEST_F(OfflineImage, TheFactsAreTheInstallationsOwn) {
  image_.software.SetString(u"Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot", u"C:\\WINDOWS");
  image_.software.SetString(u"Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1-2-3-1002",
                            u"ProfileImagePath", u"C:\\Users\\bob");
  auto image = Use();
  EXPECT_EQ(image->WindowsFolder(), u"C:\\WINDOWS") << "the installation's own spelling";
  EXPECT_EQ(image->SystemFolder(), u"C:\\WINDOWS\\system32");
  EXPECT_EQ(image->Wow64Folder(), u"C:\\WINDOWS\\SysWOW64");
  EXPECT_EQ(image->Profiles(), (std::vector<std::u16string>{u"alice", u"bob"})) << "no service accounts";
  EXPECT_EQ(image->UserName(), u"alice");
  EXPECT_EQ(image->ProfileFolder(), u"C:\\Users\\alice");
  EXPECT_TRUE(image->Problems().empty());
}

// The image answers by Windows' name rules (platform/windows_name_rules.h),
// as the live machine would: a folder's trailing dot on the way goes, a
// device is there in every folder, a stream is not answered, and the shell's
// functions read the text as Windows does.
TEST_F(OfflineImage, PathsAreReadByWindowsNameRules) {
  image_.AddFile("Tools/app.exe");
  image_.AddFile("Windows/Help/tool.exe");
  Use();
  const struct {
    const char16_t* path;
    uint32_t attributes;
    long error;
  } rows[] = {
      {u"C:\\Tools\\app.exe", 0x20, 0},
      {u"C:\\Tools.\\app.exe", 0x20, 0},
      {u"C:\\Tools\\app.exe. .", 0x20, 0},
      {u"C:\\Tools..\\app.exe", platform::kInvalidFileAttributes, platform::kErrorFileNotFound},
      {u"C:\\Tools\\nul.txt", 0x20, 0},
      {u"C:\\Tools\\CONOUT$", 0x20, 0},
      {u"C:\\Tools\\com0", platform::kInvalidFileAttributes, platform::kErrorFileNotFound},
      {u"C:\\Tools\\app.exe:Zone.Identifier", platform::kInvalidFileAttributes, platform::kErrorAccessDenied},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(offline_test::Narrow(row.path));
    EXPECT_EQ(offline_test::Attributes(row.path), row.attributes);
    EXPECT_EQ(offline_test::AttributesError(row.path), row.error);
  }
  EXPECT_TRUE(platform::PathIsNetworkPath(u"\\\\?\\C:\\Tools\\app.exe"));
  EXPECT_TRUE(platform::PathIsNetworkPath(u"\\\\.\\pipe\\x"));
  EXPECT_FALSE(platform::PathIsNetworkPath(u"C:\\Tools\\app.exe"));
  char16_t buffer[platform::kPathSearchBufferLength] = u"Help/tool.exe";
  EXPECT_TRUE(platform::PathFindOnPath(buffer));
  char16_t path[platform::kPathSearchBufferLength] = u"Help\\tool.exe";
  EXPECT_FALSE(platform::PathFindOnPath(path));
}

}  // namespace
