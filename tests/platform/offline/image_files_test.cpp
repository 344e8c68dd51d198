// The installation's files through the seam: Windows paths taken apart,
// names found without case on a case-sensitive folder (each folder listed
// once), drives as mapped, the 32-bit process's view of system32, and
// nothing read outside the mapped folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "offline_fixture.h"
#include "platform/offline/image_files.h"
#include "platform/offline/windows_path.h"

namespace {

using namespace offline_test;
using offline::ImageFiles;
using offline::WindowsPath;

constexpr uint32_t kNothing = platform::kInvalidFileAttributes;
constexpr uint32_t kFolder = platform::kFileAttributeDirectory;
constexpr uint32_t kFile = 0x20;

TEST(WindowsPaths, AreTakenApartAsTheWin32PathFunctionsQualifyThem) {
  const WindowsPath current = offline::ParseWindowsPath(u"C:\\Windows", WindowsPath{});
  struct Row {
    const char16_t* text;
    WindowsPath::Kind kind;
    const char16_t* joined;  // drive and components, for kDrive
    bool trailing;
  };
  using K = WindowsPath::Kind;
  const Row rows[] = {
      {u"c:/Windows/./System32/../notepad.exe. ", K::kDrive, u"C:\\Windows\\notepad.exe", false},
      {u"C:\\..\\..\\x", K::kDrive, u"C:\\x", false},
      {u"\\\\?\\D:\\data\\", K::kDrive, u"D:\\data", true},
      {u"\\??\\C:\\x.sys", K::kDrive, u"C:\\x.sys", false},
      {u"x.dll", K::kDrive, u"C:\\Windows\\x.dll", false},
      {u"\\Temp\\a", K::kDrive, u"C:\\Temp\\a", false},
      {u"C:notepad.exe", K::kDrive, u"C:\\Windows\\notepad.exe", false},
      {u"D:notepad.exe", K::kDrive, u"D:\\notepad.exe", false},
      {u"C:\\", K::kDrive, u"C:\\", true},
      {u"\\\\server\\share\\x", K::kNetwork, u"", false},
      {u"\\\\?\\UNC\\server\\share", K::kNetwork, u"", false},
      {u"\\\\.\\PhysicalDrive0", K::kDevice, u"", false},
      {u"C:\\a*b", K::kInvalid, u"", false},
      {u"C:\\a\"b\\c", K::kInvalid, u"", false},
      {u"C:\\a\\b:c", K::kInvalid, u"", false},
      {u"", K::kInvalid, u"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    const WindowsPath path = offline::ParseWindowsPath(row.text, current);
    EXPECT_EQ(path.kind, row.kind);
    if (row.kind == K::kDrive) {
      EXPECT_EQ(offline::JoinWindowsPath(path.drive, path.components), row.joined);
      EXPECT_EQ(path.trailingSeparator, row.trailing);
    }
  }
}

TEST(Wow64FileSystem, RedirectsSystem32ButNotItsExemptFolders) {
  const std::vector<std::u16string> windows{u"WINDOWS"};
  struct Row {
    std::vector<std::u16string> in;
    std::vector<std::u16string> out;
  };
  const Row rows[] = {
      {{u"Windows", u"system32", u"x.dll"}, {u"Windows", u"SysWOW64", u"x.dll"}},
      {{u"windows", u"System32"}, {u"windows", u"SysWOW64"}},
      {{u"Windows", u"Sysnative", u"x.dll"}, {u"Windows", u"System32", u"x.dll"}},
      {{u"Windows", u"lastgood", u"system32", u"x"}, {u"Windows", u"lastgood", u"SysWOW64", u"x"}},
      {{u"Windows", u"regedit.exe"}, {u"Windows", u"SysWOW64", u"regedit.exe"}},
      {{u"Windows", u"System32", u"drivers", u"etc", u"hosts"}, {u"Windows", u"System32", u"drivers", u"etc", u"hosts"}},
      {{u"Windows", u"System32", u"drivers", u"x.sys"}, {u"Windows", u"SysWOW64", u"drivers", u"x.sys"}},
      {{u"Windows", u"System32", u"spool", u"x"}, {u"Windows", u"System32", u"spool", u"x"}},
      {{u"Windows", u"System32", u"DriverStore"}, {u"Windows", u"System32", u"DriverStore"}},
      {{u"Windows", u"System32", u"catroot2"}, {u"Windows", u"System32", u"catroot2"}},
      {{u"Other", u"System32", u"x"}, {u"Other", u"System32", u"x"}},
      {{u"Windows", u"notepad.exe"}, {u"Windows", u"notepad.exe"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(offline::RedirectFor32BitProcess(row.in, windows), row.out);
  }
}

class ImageFilesTest : public OfflineTest {};

TEST_F(ImageFilesTest, NamesAreFoundWithoutCaseAndEachFolderIsListedOnce) {
  image_.AddFile("Program Files/Acme App/Acme.EXE");
  image_.AddFile("Program Files/Acme App/\xC3\x84rger.dll");  // Ärger.dll
  auto image = Use();
  const size_t before = image->Files().FoldersListed();
  EXPECT_EQ(Attributes(u"C:\\PROGRAM FILES\\acme app\\acme.exe"), kFile);
  EXPECT_EQ(Attributes(u"c:\\program files\\ACME APP"), kFolder);
  EXPECT_EQ(Attributes(u"C:\\Program Files\\Acme App\\\u00e4RGER.DLL"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Program Files\\Acme App\\gone.exe"), kNothing);
  EXPECT_EQ(Attributes(u"C:\\Program Files\\Acme App\\acme.exe\\"), kNothing);
  const size_t listed = image->Files().FoldersListed();
  for (int i = 0; i < 3; ++i) Attributes(u"C:\\PROGRAM FILES\\acme app\\acme.exe");
  EXPECT_EQ(image->Files().FoldersListed(), listed) << "the listings are kept";
  EXPECT_LE(listed - before, 3u) << "root, Program Files, Acme App";
}

TEST_F(ImageFilesTest, AnExactNameWinsOverOneThatDiffersInCaseOnly) {
  image_.AddFile("Data/report.txt", "lower");
  image_.AddFile("Data/REPORT.TXT", "upper");
  image_.AddFolder("Data/Both");
  auto image = Use();
  EXPECT_EQ(image->Files().Find(u'C', {u"Data", u"REPORT.TXT"}).hostPath, image_.Path("Data/REPORT.TXT"));
  EXPECT_EQ(image->Files().Find(u'C', {u"Data", u"report.txt"}).hostPath, image_.Path("Data/report.txt"));
  // Neither exactly: always the same one.
  EXPECT_EQ(image->Files().Find(u'C', {u"data", u"Report.Txt"}).hostPath, image_.Path("Data/REPORT.TXT"));
}

TEST_F(ImageFilesTest, DrivesAreTheMappedFoldersAndNoOthers) {
  hives::TempFolder other;
  ASSERT_EQ(mkdir((other.Path() + "/Games").c_str(), 0755), 0);
  { FILE* f = fopen((other.Path() + "/Games/game.exe").c_str(), "w"); fclose(f); }
  offline::ImageOptions options = image_.Options();
  options.drives.push_back({u'd', other.Path()});
  Use(options);
  char16_t drives[64] = {};
  const uint32_t n = platform::GetLogicalDriveStrings(64, drives);
  EXPECT_EQ(std::u16string(drives, n), std::u16string(u"C:\\\0D:\\\0", 8));
  EXPECT_EQ(Attributes(u"D:\\GAMES\\Game.exe"), kFile);
  EXPECT_EQ(Attributes(u"E:\\Games\\game.exe"), kNothing);
  // What the image shows missing is "not found"; an unmapped drive could not
  // be asked, so nothing below it may be taken for missing.
  EXPECT_EQ(AttributesError(u"D:\\Games\\gone.exe"), platform::kErrorFileNotFound);
  EXPECT_EQ(AttributesError(u"E:\\Games\\game.exe"), platform::kErrorAccessDenied);
  EXPECT_TRUE(platform::PathIsNetworkPath(u"E:\\Games\\game.exe")) << "an unmapped drive is not here to look at";
  EXPECT_FALSE(platform::PathIsNetworkPath(u"D:\\Games\\game.exe"));
  EXPECT_TRUE(platform::PathIsNetworkPath(u"\\\\server\\share"));
}

TEST_F(ImageFilesTest, LinksAreFollowedOnlyWhileTheyStayInsideTheMappedFolders) {
  hives::TempFolder outside;
  { FILE* f = fopen((outside.Path() + "/secret.txt").c_str(), "w"); fputs("x", f); fclose(f); }
  image_.AddFile("Users/Public/Documents/shared.txt");
  image_.AddSymlink("Users/alice/Documents", "../Public/Documents");             // relative, inside
  image_.AddSymlink("Users/alice/Mirror", image_.Path("Users/Public"));        // absolute, inside
  image_.AddSymlink("Users/alice/Escape", outside.Path());                     // absolute, outside
  image_.AddSymlink("Users/alice/Climb", "../../../../../../../../" + outside.Path());  // relative, outside
  image_.AddSymlink("Users/alice/Loop1", "Loop2");
  image_.AddSymlink("Users/alice/Loop2", "Loop1");
  image_.AddSymlink("Users/alice/secret.txt", outside.Path() + "/secret.txt");
  Use();
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\Documents\\shared.txt"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\Mirror\\Documents\\SHARED.TXT"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\Escape\\secret.txt"), kNothing);
  EXPECT_EQ(AttributesError(u"C:\\Users\\alice\\Escape\\secret.txt"), platform::kErrorAccessDenied);
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\Escape"), kNothing);
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\Climb\\secret.txt"), kNothing);
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\secret.txt"), kNothing);
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\Loop1\\x"), kNothing);
  // Behind a link that leaves, nothing is known: like a network path.
  EXPECT_TRUE(platform::PathIsNetworkPath(u"C:\\Users\\alice\\Escape\\secret.txt"));
  EXPECT_TRUE(platform::PathIsNetworkPath(u"c:\\users\\alice\\climb\\secret.txt"));
  EXPECT_FALSE(platform::PathIsNetworkPath(u"C:\\Users\\alice\\Loop1\\x"));
  EXPECT_FALSE(platform::PathIsNetworkPath(u"C:\\Users\\alice\\Documents\\gone.txt"));
  // ".." in a Windows path stops at the root; it never leaves the image.
  EXPECT_EQ(Attributes(u"C:\\..\\..\\..\\Users"), kFolder);
}

// What the mount cannot tell is never "not found": the library takes that
// for missing. Each row is a path Windows itself would not answer so.
TEST_F(ImageFilesTest, WhatTheMountCannotTellIsNotTakenForMissing) {
  image_.AddFile("Program Files/Acme/acme.exe");
  image_.AddFile("Program Files/Nguy\xE1\xBB\x85n/app.exe");  // Nguyễn, its case beyond the table
  image_.AddFile("Users/Public/Documents/shared.txt");
  // A junction's target as NTFS stores it need not match the case on disk.
  image_.AddSymlink("Users/alice/Shared", "../PUBLIC/documents");
  image_.AddSymlink("Users/alice/Dangling", "../Public/Gone");
  Use();
  EXPECT_EQ(Attributes(u"C:\\Users\\alice\\Shared\\shared.txt"), kFile);
  struct Row {
    const char16_t* path;
    long error;
  };
  const Row rows[] = {
      // Short (8.3) names live in the file system's records, not in the
      // listing a mount gives.
      {u"C:\\PROGRA~1\\Acme\\acme.exe", platform::kErrorAccessDenied},
      {u"C:\\Program Files\\ACME~1.EXE", platform::kErrorAccessDenied},
      {u"C:\\Program Files\\Acme\\gone.exe", platform::kErrorFileNotFound},
      {u"C:\\Program Files\\Acme~Tools", platform::kErrorFileNotFound},  // no short name
      {u"C:\\Program Files\\NGUY\u1EC4N\\app.exe", platform::kErrorAccessDenied},
      {u"C:\\Program Files\\\u00c4rger", platform::kErrorFileNotFound},  // a case the table knows
      // Windows answers for the link itself, not for its target.
      {u"C:\\Users\\alice\\Dangling", platform::kErrorAccessDenied},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    EXPECT_EQ(Attributes(row.path), kNothing);
    EXPECT_EQ(AttributesError(row.path), row.error);
    // What cannot be seen is not judged, as behind a link out of the image.
    EXPECT_EQ(platform::PathIsNetworkPath(row.path), row.error == platform::kErrorAccessDenied);
  }
}

// A folder the mount refuses to list is not an empty folder.
TEST_F(ImageFilesTest, AFolderThatCannotBeListedHidesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  image_.AddFile("Locked/inside.txt");
  Use();
  ASSERT_EQ(chmod(image_.Path("Locked").c_str(), 0), 0);
  const long error = AttributesError(u"C:\\Locked\\inside.txt");
  chmod(image_.Path("Locked").c_str(), 0755);
  EXPECT_EQ(error, platform::kErrorAccessDenied);
}

TEST_F(ImageFilesTest, AThirtyTwoBitProcessSeesSysWow64AsSystem32) {
  image_.AddFile("Windows/System32/only64.dll");
  image_.AddFile("Windows/SysWOW64/only32.dll");
  image_.AddFile("Windows/System32/drivers/etc/hosts");
  Use();
  EXPECT_EQ(Attributes(u"C:\\Windows\\System32\\only32.dll"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Windows\\System32\\only64.dll"), kNothing);
  EXPECT_EQ(Attributes(u"C:\\Windows\\Sysnative\\only64.dll"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Windows\\SysWOW64\\only32.dll"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Windows\\System32\\drivers\\etc\\hosts"), kFile);
  char16_t folder[platform::kMaxPath] = {};
  EXPECT_GT(platform::GetSystemDirectory(folder, platform::kMaxPath), 0u);
  EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\system32");
  EXPECT_GT(platform::GetSystemWow64Directory(folder, platform::kMaxPath), 0u);
  EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\SysWOW64");
  bool wow64 = false;
  EXPECT_TRUE(platform::QueryWow64Process(&wow64));
  EXPECT_TRUE(wow64);
}

class ImageFiles32 : public OfflineTest {
 protected:
  ImageFiles32() : OfflineTest(false) {}
};

TEST_F(ImageFiles32, AThirtyTwoBitInstallationHasNoRedirection) {
  image_.AddFile("Windows/System32/native.dll");
  Use();
  EXPECT_EQ(Attributes(u"C:\\Windows\\System32\\native.dll"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Windows\\Sysnative\\native.dll"), kNothing);
  char16_t folder[platform::kMaxPath] = {};
  EXPECT_EQ(platform::GetSystemWow64Directory(folder, platform::kMaxPath), 0u);
  bool wow64 = true;
  EXPECT_TRUE(platform::QueryWow64Process(&wow64));
  EXPECT_FALSE(wow64);
}

TEST_F(ImageFilesTest, DosDevicesExistInEveryFolderAsOnWindows) {
  Use();
  EXPECT_EQ(Attributes(u"C:\\Windows\\nul.txt"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Windows\\COM1"), kFile);
  EXPECT_EQ(Attributes(u"C:\\Gone\\nul"), kNothing);
  EXPECT_EQ(Attributes(u"C:\\Windows\\COM0"), kNothing);
}

TEST_F(ImageFilesTest, TheSearchFindsBareNamesInTheInstallationsOwnPath) {
  image_.AddFile("Windows/SysWOW64/shell32.dll");
  image_.AddFile("Windows/notepad.exe");
  image_.AddFile("Tools/tool.exe");
  image_.user.SetString(u"Environment", u"Path", u"C:\\Tools");
  Use();
  char16_t buffer[platform::kPathSearchBufferLength] = u"shell32.dll";
  ASSERT_TRUE(platform::PathFindOnPath(buffer));
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\system32\\shell32.dll") << "as the 32-bit process names it";
  std::copy_n(u"tool.exe", 9, buffer);
  ASSERT_TRUE(platform::PathFindOnPath(buffer));
  EXPECT_EQ(std::u16string(buffer), u"C:\\Tools\\tool.exe");
  char16_t found[platform::kPathSearchBufferLength];
  EXPECT_GT(platform::SearchPath(u"notepad", u".exe", platform::kPathSearchBufferLength - 1, found), 0u);
  EXPECT_EQ(platform::SearchPath(u"gone", u".exe", platform::kPathSearchBufferLength - 1, found), 0u);
  std::copy_n(u"C:\\Tools\\tool.exe", 17, buffer);
  EXPECT_FALSE(platform::PathFindOnPath(buffer)) << "a path is not searched for";
}

}  // namespace
