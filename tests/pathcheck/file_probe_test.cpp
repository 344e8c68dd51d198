#include "pathcheck/file_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/machine_test.h"
#include "support/probe_results.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Narrow;
using pathcheck::FileKind;
using pathcheck::ProbeResult;

using probe_results::kFound;
using probe_results::kMissing;
using probe_results::kNone;

class FileProbe : public testing_support::MachineTest {};

// Each question on its own, with a memo of its own, as one validation would
// ask it first.
ProbeResult Probe(const char16_t* text) {
  pathcheck::QueryMemo memo;
  return pathcheck::ProbeFilePath(text, memo);
}

FileKind KindOf(const char16_t* path) {
  pathcheck::QueryMemo memo;
  return pathcheck::GetFileKind(path, memo);
}

// --- GetFileKind and the protection list --------------------------------------

TEST(GetFileKind, TellsDirectoriesFromOtherEntriesAndFromNothing) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\app\\app.exe");
  model.AddFile(u"C:\\app\\hidden.dat", 0x02 | 0x01);  // hidden, read-only
  struct {
    const char16_t* path;
    FileKind kind;
  } cases[] = {
      {u"C:\\app", FileKind::kDirectory},
      {u"C:\\app\\", FileKind::kDirectory},
      {u"C:\\", FileKind::kDirectory},
      {u"C:\\APP\\APP.EXE", FileKind::kFile},
      {u"C:\\app\\hidden.dat", FileKind::kFile},
      // Devices exist in every existing folder (as Wine answers, checked by
      // the Wine tests) and count as "anything else".
      {u"C:\\app\\nul", FileKind::kFile},
      {u"C:\\app\\NUL.txt", FileKind::kFile},
      {u"C:\\app\\com5", FileKind::kFile},
      {u"C:\\app\\clock$", FileKind::kNothing},
      {u"C:\\app\\nul\\", FileKind::kNothing},
      {u"C:\\missing\\nul", FileKind::kNothing},
      {u"C:\\app\\missing.exe", FileKind::kNothing},
      {u"C:\\app\\app.exe\\", FileKind::kNothing},
      {u"C:\\app\\a*.exe", FileKind::kNothing},  // bad syntax is a failure like any other
      {u"", FileKind::kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    EXPECT_EQ(KindOf(c.path), c.kind);
  }
}

TEST(FileExistsOrProtected, AsksProtectionOnlyWhenNothingExists) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\windows\\system32\\kernel32.dll");
  model.AddProtectedFile(u"C:\\windows\\system32\\hidden.dll");
  model.AddProtectedFile(u"C:\\windows\\system32\\kernel32.dll");
  struct {
    const char16_t* path;
    bool exists;
    int protectionQueries;
  } cases[] = {
      {u"C:\\windows\\system32\\kernel32.dll", true, 0},
      {u"C:\\windows\\system32", true, 0},  // a directory exists too
      {u"C:\\windows\\system32\\hidden.dll", true, 1},
      {u"C:\\windows\\system32\\missing.dll", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    model.ClearCalls();
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::FileExistsOrProtected(c.path, memo), c.exists);
    EXPECT_EQ(model.Count(Fn::kSfcIsFileProtected), c.protectionQueries);
  }
}

TEST(IsProtectedFile, IsExactlyTheProtectionListsAnswer) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\exists.dll");
  model.AddProtectedFile(u"C:\\gone.dll");
  pathcheck::QueryMemo memo;
  EXPECT_TRUE(pathcheck::IsProtectedFile(u"C:\\gone.dll", memo));
  EXPECT_FALSE(pathcheck::IsProtectedFile(u"C:\\exists.dll", memo));  // existence is not asked
  EXPECT_EQ(model.Count(Fn::kPathFileExists) + model.Count(Fn::kGetFileAttributes), 0);
}

// --- IsDeviceName --------------------------------------------------------------

TEST_F(FileProbe, DeviceNamesAreSuffixesOfTwelveNames) {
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
  ProbeResult result;
};

void ExpectProbes(const std::vector<ProbeCase>& cases) {
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(Probe(c.text), c.result);
  }
}

TEST_F(FileProbe, ProbeFilePathJudgesTextsOnTheDrives) {
  model().SetDrives(u"CD");
  model().AddFile(u"C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL");
  model().AddFile(u"C:\\app\\app.exe");
  model().AddFile(u"C:\\data\\notes.txt");
  model().AddFile(u"D:\\tools\\tool.exe");
  model().AddFolder(u"C:\\temp");
  ExpectProbes({
      // Existing entries.
      {u"", kFound},
      {u"c:\\app\\app.exe", kFound},
      {u"C:\\app", kNone},
      {u"c:\\temp\\", kNone},
      {u"D:\\TOOLS\\TOOL.EXE", kFound},
      // A file followed or preceded by other text: the longest prefix from the
      // root that is a file.
      {u"RUNDLL32.EXE C:\\WINDOWS\\SYSTEM32\\SHELL32.DLL,Control_RunDLL", kFound},
      {u"c:\\app\\app.exe /run now", kFound},
      {u"\"c:\\app\\app.exe\" -x", kFound},
      // Missing: kMissing with an extension, kNone without one.
      {u"C:\\MISSING\\FILE.TXT", kMissing},
      {u"C:\\MISSING\\FILE", kNone},
      {u"c:\\data\\missing.txt", kMissing},
      // No drive root at all.
      {u"nothing.exe", kNone},
      {u"other\\app.exe", kNone},
      {u"app\\app.exe", kFound},  // relative to the current directory, the root of C:
      {u"E:\\app.exe", kNone},   // not a logical drive
      // A directory ends the search, whatever a later root would give.
      {u"D:\\tools\\tool.exe C:\\temp", kNone},
      // The root is looked for once: its first occurrence decides.
      {u"C:\\GONE\\X.TXT C:\\app\\app.exe", kMissing},
      // Only a file counts as a prefix, never a folder on the way.
      {u"C:\\temp\\gone.txt", kMissing},
  });
}

TEST_F(FileProbe, ImplausibleCharactersUpToTwoPastTheDotAreNoFileReference) {
  // The span runs from after the root for as many characters as the dot's
  // index: for C:\DIR\A.TXT (dot at 8) it is DIR\A.TX.
  ExpectProbes({
      {u"C:\\DIR\\A.TXT", kMissing},
      {u"C:\\D|R\\A.TXT", kNone},
      {u"C:\\D*R\\A.TXT", kNone},
      {u"C:\\D?R\\A.TXT", kNone},
      {u"C:\\D<R\\A.TXT", kNone},
      {u"C:\\D>R\\A.TXT", kNone},
      {u"C:\\D:R\\A.TXT", kNone},
      {u"C:\\D\tR\\A.TXT", kNone},
      {u"C:\\DIR\\A.T|", kNone},    // second character after the dot: inside
      {u"C:\\DIR\\A.TX|", kMissing},  // third: outside
      {u"C:\\DIR\\A.TX*?", kMissing},
      // Quotes and both slashes are allowed.
      {u"C:\\\"DIR\"/A.TXT", kMissing},
  });
}

TEST_F(FileProbe, PrefixesEndingInADeviceNameArePassedOver) {
  model().AddFolder(u"C:\\temp");
  // C:\temp\nul exists as a device, like in every folder; the table has no COM5.
  ExpectProbes({
      {u"C:\\TEMP\\NUL\\X.TXT", kMissing},
      {u"C:\\TEMP\\COM5\\X.TXT", kFound},
      {u"C:\\temp\\nul", kFound},  // as a whole it is an existing entry, not a directory
  });
}

// "C" and "C:" are names in the current folder, not prefixes of a path on C:.
TEST_F(FileProbe, PrefixesShorterThanTheRootAreNotAsked) {
  model().AddFolder(u"C:\\work");
  model().AddFile(u"C:\\work\\C");
  model().AddFile(u"C:\\app\\app.exe");
  model().SetCurrentDirectory(u"C:\\work");
  ExpectProbes({
      {u"C:\\GONE\\X.DLL", kMissing},
      {u"run C:\\GONE\\X.DLL", kMissing},
      {u"C:\\app\\app.exe /x", kFound},
  });
  for (const test_platform::Call& call : model().CallsTo(Fn::kGetFileAttributes)) {
    SCOPED_TRACE(Narrow(call.text));
    EXPECT_GE(call.text.size(), 3u);
  }
}

TEST_F(FileProbe, RootsAreTriedInTheOrderTheDriveListGivesThem) {
  model().SetDrives(u"DC");
  model().AddFile(u"D:\\t.exe");
  model().AddFolder(u"C:\\app");
  // D:\ comes first now, so the directory under C:\ is never reached.
  ExpectProbes({{u"D:\\t.exe C:\\app", kFound}});
}

TEST_F(FileProbe, ProbeFilePathAsksNothingForAnEmptyText) {
  EXPECT_EQ(Probe(u""), kFound);
  EXPECT_EQ(model().FileSystemCallCount(), 0);
}

// --- The drive-list cache --------------------------------------------------------

TEST_F(FileProbe, DriveListIsQueriedOnceAndNeverRefreshed) {
  model().AddFile(u"C:\\a.txt");
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kFound);
  model().SetDrives(u"CD");
  model().AddFile(u"D:\\b.txt");
  EXPECT_EQ(Probe(u"x D:\\b.txt"), kNone);  // D: came later: not seen
  EXPECT_EQ(Probe(u"x C:\\gone.txt"), kMissing);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 1);
  EXPECT_EQ(model().CallsTo(Fn::kGetLogicalDriveStrings)[0].number, 2048u);
}

TEST_F(FileProbe, FailedDriveQueryFindsNoRootAndIsRetried) {
  model().AddFile(u"C:\\a.txt");
  model().FailLogicalDriveStrings(1);
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kNone);
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kFound);
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kFound);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 2);
}

TEST_F(FileProbe, ThreadsRacingOnTheFirstFillAllSeeTheWholeList) {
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
        if (Probe(u"run Z:\\last.txt") != kFound) wrong.fetch_add(1);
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
  EXPECT_EQ(Probe(u"run Z:\\last.txt"), kFound);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 0);
}

}  // namespace
