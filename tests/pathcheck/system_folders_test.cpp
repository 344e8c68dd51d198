#include "pathcheck/system_folders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/test_platform.h"

namespace {

using test_platform::Fn;

std::u16string Str(const CString& s) { return std::u16string(s.c_str(), s.GetLength()); }
using test_platform::Narrow;

// Every test starts from an empty machine and from caches that no call has
// filled yet.
class SystemFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    pathcheck::ReleaseSystemFolders();
    model_ = &test_platform::ResetModel();
  }
  void TearDown() override { pathcheck::ReleaseSystemFolders(); }
  test_platform::Model& model() { return *model_; }

 private:
  test_platform::Model* model_ = nullptr;
};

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

// --- IsDeviceName --------------------------------------------------------------

TEST_F(SystemFolders, DeviceNamesAreSuffixesOfTwelveNames) {
  struct {
    const char16_t* path;
    bool device;
  } cases[] = {
      {u"\\CON", false},  // four characters or fewer never count
      {u"\\NUL", false},
      {u"C:\\con", true},
      {u"C:\\TEMP\\NUL", true},
      {u"c:\\x\\Clock$", true},
      {u"c:\\x\\aux", true},
      {u"c:\\x\\prn", true},
      {u"C:\\COM1", true},
      {u"C:\\COM4", true},
      {u"C:\\LPT1", true},
      {u"C:\\LPT3", true},
      {u"x\\lpt2", true},
      // Only these twelve, and only at the very end.
      {u"C:\\COM5", false},
      {u"C:\\LPT4", false},
      {u"C:\\CONSOLE", false},
      {u"C:\\CON.TXT", false},
      {u"C:\\CON\\", false},
      {u"C:\\CON\\file", false},
      {u"C:\\xcon", false},
      {u"C:\\CON ", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(pathcheck::IsDeviceName(CString(c.path)), c.device);
  }
  EXPECT_EQ(model().Calls().size(), 0u);  // a text test only
}

// --- ProbeFilePath and ProbeDriveRoots -----------------------------------------

struct ProbeCase {
  const char16_t* text;
  int result;
};

void ExpectProbes(const std::vector<ProbeCase>& cases) {
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(pathcheck::ProbeFilePath(c.text), c.result);
  }
}

TEST_F(SystemFolders, ProbeFilePathJudgesTextsOnTheDrives) {
  model().SetDrives(u"CD");
  model().AddFile(u"C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL");
  model().AddFile(u"C:\\app\\app.exe");
  model().AddFile(u"C:\\data\\notes.txt");
  model().AddFile(u"D:\\tools\\tool.exe");
  model().AddFolder(u"C:\\temp");
  ExpectProbes({
      // Existing entries.
      {u"", 1},
      {u"c:\\app\\app.exe", 1},
      {u"C:\\app", 0},
      {u"c:\\temp\\", 0},
      {u"D:\\TOOLS\\TOOL.EXE", 1},
      // A file followed or preceded by other text: the longest prefix from the
      // root that is a file.
      {u"RUNDLL32.EXE C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL,Control_RunDLL", 1},
      {u"c:\\app\\app.exe /run now", 1},
      {u"\"c:\\app\\app.exe\" -x", 1},
      // Missing: -1 with an extension, 0 without one.
      {u"C:\\MISSING\\FILE.TXT", -1},
      {u"C:\\MISSING\\FILE", 0},
      {u"c:\\data\\missing.txt", -1},
      // No drive root at all.
      {u"nothing.exe", 0},
      {u"other\\app.exe", 0},
      {u"app\\app.exe", 1},  // relative to the current directory, the root of C:
      {u"E:\\app.exe", 0},   // not a logical drive
      // A directory ends the search, whatever a later root would give.
      {u"D:\\tools\\tool.exe C:\\temp", 0},
      // The root is looked for once: its first occurrence decides.
      {u"C:\\GONE\\X.TXT C:\\app\\app.exe", -1},
      // Only a file counts as a prefix, never a folder on the way.
      {u"C:\\temp\\gone.txt", -1},
  });
}

TEST_F(SystemFolders, ImplausibleCharactersUpToTwoPastTheDotGiveZero) {
  // The span runs from after the root for as many characters as the dot's
  // index: for C:\DIR\A.TXT (dot at 8) it is DIR\A.TX.
  ExpectProbes({
      {u"C:\\DIR\\A.TXT", -1},
      {u"C:\\D|R\\A.TXT", 0},
      {u"C:\\D*R\\A.TXT", 0},
      {u"C:\\D?R\\A.TXT", 0},
      {u"C:\\D<R\\A.TXT", 0},
      {u"C:\\D>R\\A.TXT", 0},
      {u"C:\\D:R\\A.TXT", 0},
      {u"C:\\D\tR\\A.TXT", 0},
      {u"C:\\DIR\\A.T|", 0},    // second character after the dot: inside
      {u"C:\\DIR\\A.TX|", -1},  // third: outside
      {u"C:\\DIR\\A.TX*?", -1},
      // Quotes and both slashes are allowed.
      {u"C:\\\"DIR\"/A.TXT", -1},
  });
}

TEST_F(SystemFolders, PrefixesEndingInADeviceNameArePassedOver) {
  model().AddFolder(u"C:\\temp");
  // C:\temp\nul exists as a device, like in every folder; the table has no COM5.
  ExpectProbes({
      {u"C:\\TEMP\\NUL\\X.TXT", -1},
      {u"C:\\TEMP\\COM5\\X.TXT", 1},
      {u"C:\\temp\\nul", 1},  // as a whole it is an existing entry, not a directory
  });
}

// "C" and "C:" are names in the current folder, not prefixes of a path on C:.
TEST_F(SystemFolders, PrefixesShorterThanTheRootAreNotAsked) {
  model().AddFolder(u"C:\\work");
  model().AddFile(u"C:\\work\\C");
  model().AddFile(u"C:\\app\\app.exe");
  model().SetCurrentDirectory(u"C:\\work");
  ExpectProbes({
      {u"C:\\GONE\\X.DLL", -1},
      {u"run C:\\GONE\\X.DLL", -1},
      {u"C:\\app\\app.exe /x", 1},
  });
  for (const test_platform::Call& call : model().CallsTo(Fn::kGetFileAttributes)) {
    SCOPED_TRACE(Narrow(call.text));
    EXPECT_GE(call.text.size(), 3u);
  }
}

TEST_F(SystemFolders, RootsAreTriedInTheOrderTheDriveListGivesThem) {
  model().SetDrives(u"DC");
  model().AddFile(u"D:\\t.exe");
  model().AddFolder(u"C:\\app");
  // D:\ comes first now, so the directory under C:\ is never reached.
  ExpectProbes({{u"D:\\t.exe C:\\app", 1}});
}

TEST_F(SystemFolders, ProbeFilePathAsksNothingForAnEmptyText) {
  EXPECT_EQ(pathcheck::ProbeFilePath(u""), 1);
  EXPECT_EQ(model().FileSystemCallCount(), 0);
}

// --- The drive-list cache --------------------------------------------------------

TEST_F(SystemFolders, DriveListIsQueriedOnceAndNeverRefreshed) {
  model().AddFile(u"C:\\a.txt");
  EXPECT_EQ(pathcheck::ProbeFilePath(u"x C:\\a.txt"), 1);
  model().SetDrives(u"CD");
  model().AddFile(u"D:\\b.txt");
  EXPECT_EQ(pathcheck::ProbeFilePath(u"x D:\\b.txt"), 0);  // D: came later: not seen
  EXPECT_EQ(pathcheck::ProbeFilePath(u"x C:\\gone.txt"), -1);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 1);
  EXPECT_EQ(model().CallsTo(Fn::kGetLogicalDriveStrings)[0].number, 2048u);
}

TEST_F(SystemFolders, FailedDriveQueryFindsNoRootAndIsRetried) {
  model().AddFile(u"C:\\a.txt");
  model().FailLogicalDriveStrings(1);
  EXPECT_EQ(pathcheck::ProbeFilePath(u"x C:\\a.txt"), 0);
  EXPECT_EQ(pathcheck::ProbeFilePath(u"x C:\\a.txt"), 1);
  EXPECT_EQ(pathcheck::ProbeFilePath(u"x C:\\a.txt"), 1);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 2);
}

TEST_F(SystemFolders, ThreadsRacingOnTheFirstFillAllSeeTheWholeList) {
  model().SetDrives(u"CDEFGHIJKLMNOPQRSTUVWXYZ");
  model().AddFile(u"Z:\\last.txt");
  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      for (int i = 0; i < kRounds; ++i) {
        // Found only when the list holds the last root.
        if (pathcheck::ProbeFilePath(u"run Z:\\last.txt") != 1) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Each thread queries at most once, before the list is published.
  const int queries = model().Count(Fn::kGetLogicalDriveStrings);
  EXPECT_GE(queries, 1);
  EXPECT_LE(queries, kThreads);
  model().ClearCalls();
  EXPECT_EQ(pathcheck::ProbeFilePath(u"run Z:\\last.txt"), 1);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 0);
}

// --- ProbeRedirectedPath -----------------------------------------------------------

TEST_F(SystemFolders, RedirectedPathSwapsTheFirstMarkerEverywhere) {
  model().AddFile(u"C:\\Program Files (x86)\\App\\app.exe");
  model().AddFile(u"C:\\Program Files\\App64\\app64.exe");
  model().AddFile(u"C:\\Windows\\SysWOW64\\only32.dll");
  model().AddFile(u"C:\\Windows\\System32\\only64.dll");
  model().AddFile(u"C:\\Program Files (x86)\\Tool\\System32\\t.dll");
  model().AddFile(u"C:\\Program Files (x86)\\A\\Program Files (x86)\\b.exe");
  model().AddFolder(u"C:\\Program Files\\Dir");
  model().AddFolder(u"C:\\Program Files\\Dir2.d");
  struct {
    const char16_t* path;
    bool skipSystemFolders;
    int result;
  } cases[] = {
      // Found in the other view first.
      {u"C:\\Program Files\\App\\app.exe", false, 1},
      {u"C:\\Program Files\\App\\app.exe", true, 1},
      {u"C:\\Program Files (x86)\\App64\\app64.exe", false, 1},
      // The other view has nothing: the path itself decides.
      {u"C:\\PROGRAM FILES (X86)\\App\\app.exe", false, 1},
      {u"C:\\Program Files\\App\\gone.exe", false, -1},
      // System folders, in mixed letter case.
      {u"C:\\Windows\\System32\\only32.dll", false, 1},
      {u"C:\\WINDOWS\\sysWOW64\\only64.dll", false, 1},
      // Skipped system markers: only the path itself.
      {u"C:\\Windows\\System32\\only32.dll", true, -1},
      {u"C:\\Windows\\System32\\only64.dll", true, 1},
      // Several markers: only the first by table order is swapped.
      {u"C:\\Program Files\\Tool\\System32\\t.dll", false, -1},
      {u"C:\\Program Files\\Tool\\System32\\t.dll", true, 1},
      // Every occurrence of the marker is swapped.
      {u"C:\\Program Files\\A\\Program Files\\b.exe", false, 1},
      // The alternate is a directory: it exists, that is enough.
      {u"C:\\Program Files (x86)\\Dir", false, 1},
      // The alternate is missing (-1): the path's own result, a directory here.
      {u"C:\\Program Files\\Dir2.d", false, 0},
      // "\system32" at the end has no closing backslash: no marker.
      {u"C:\\Windows\\System32", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path) + (c.skipSystemFolders ? " skip" : ""));
    model().ClearCalls();
    EXPECT_EQ(pathcheck::ProbeRedirectedPath(c.path, c.skipSystemFolders), c.result);
    // Every probe is of the lower-cased path (or, in the drive-root search,
    // its upper-cased form), never in the caller's letter case.
    for (const test_platform::Call& call : model().Calls()) {
      if (call.fn != Fn::kGetFileAttributes && call.fn != Fn::kPathFileExists) continue;
      SCOPED_TRACE(Narrow(call.text));
      const bool noUpper =
          call.text.find_first_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::u16string::npos;
      const bool noLower =
          call.text.find_first_of(u"abcdefghijklmnopqrstuvwxyz") == std::u16string::npos;
      EXPECT_TRUE(noUpper || noLower);
    }
  }
}

TEST_F(SystemFolders, RedirectedPathProbesTheAlternateFirst) {
  model().AddFile(u"C:\\Program Files (x86)\\App\\app.exe");
  model().AddFile(u"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(pathcheck::ProbeRedirectedPath(u"C:\\Program Files\\App\\app.exe", false), 1);
  const auto probes = model().CallsTo(Fn::kGetFileAttributes);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].text, u"c:\\program files (x86)\\app\\app.exe");
}

}  // namespace
