// The drive-root search and the device names it passes over, on the test
// platform: its answers, and which prefixes it asks.
#include "pathcheck/drive_root_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "support/machine_test.h"
#include "support/probe_results.h"
#include "platform/platform.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Narrow;
using pathcheck::ProbeResult;

using probe_results::kFound;
using probe_results::kMissing;
using probe_results::kNone;

class DriveRootSearch : public testing_support::MachineTest {};

// Each question on its own, with a memo of its own, as one validation would
// ask it first.
ProbeResult Probe(const char16_t* text) {
  pathcheck::QueryMemo memo;
  return pathcheck::ProbeFilePath(text, memo);
}

// --- IsDeviceName --------------------------------------------------------------

TEST_F(DriveRootSearch, DeviceNamesAreSuffixesOfTwelveNames) {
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

TEST_F(DriveRootSearch, ProbeFilePathJudgesTextsOnTheDrives) {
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

TEST_F(DriveRootSearch, ImplausibleCharactersUpToTwoPastTheDotAreNoFileReference) {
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

TEST_F(DriveRootSearch, PrefixesEndingInADeviceNameArePassedOver) {
  model().AddFolder(u"C:\\temp");
  // C:\temp\nul exists as a device, like in every folder; the table has no COM5.
  ExpectProbes({
      {u"C:\\TEMP\\NUL\\X.TXT", kMissing},
      {u"C:\\TEMP\\COM5\\X.TXT", kFound},
      {u"C:\\temp\\nul", kFound},  // as a whole it is an existing entry, not a directory
  });
}

// "C" and "C:" are names in the current folder, not prefixes of a path on C:.
TEST_F(DriveRootSearch, PrefixesShorterThanTheRootAreNotAsked) {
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

TEST_F(DriveRootSearch, RootsAreTriedInTheOrderTheDriveListGivesThem) {
  model().SetDrives(u"DC");
  model().AddFile(u"D:\\t.exe");
  model().AddFolder(u"C:\\app");
  // D:\ comes first now, so the directory under C:\ is never reached.
  ExpectProbes({{u"D:\\t.exe C:\\app", kFound}});
}

// --- Which prefixes the drive-root search asks ---------------------------------

// The drive-root search as it was first written, the reference for the one
// that leaves prefixes out: every prefix from the root on is asked, from the
// longest down.
ProbeResult AskingEveryPrefix(const std::u16string& text) {
  auto isFile = [](const std::u16string& path) {
    long error = 0;
    const uint32_t attributes = platform::GetFileAttributes(path.c_str(), &error);
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kFileAttributeDirectory) == 0;
  };
  auto isDirectory = [](const std::u16string& path) {
    long error = 0;
    const uint32_t attributes = platform::GetFileAttributes(path.c_str(), &error);
    return attributes != platform::kInvalidFileAttributes &&
           (attributes & platform::kFileAttributeDirectory) != 0;
  };
  if (text.empty() || isFile(text)) return kFound;
  char16_t drives[2048] = {};
  const uint32_t n = platform::GetLogicalDriveStrings(2048, drives);
  const std::u16string upper = base::ToUpperAscii(text);
  ProbeResult result = kNone;
  for (uint32_t at = 0; at < n; at += 4) {
    const std::u16string root(drives + at, 3);
    const size_t p = upper.find(root);
    if (p == std::u16string::npos) continue;
    result = kMissing;
    const std::u16string rest = upper.substr(p);
    if (isFile(rest)) return kFound;
    if (isDirectory(rest)) return kNone;
    const size_t longest = std::min<size_t>(rest.size(), platform::kLongestPath);
    for (size_t length = longest; length >= root.size(); --length) {
      const std::u16string prefix = rest.substr(0, length);
      if (isFile(prefix) && !pathcheck::IsDeviceName(CString(prefix.c_str()))) return kFound;
    }
    const size_t dot = rest.find(u'.');
    if (dot == std::u16string::npos) return kNone;
    for (char16_t c : rest.substr(3, dot)) {
      if (c < 32 || std::u16string_view(u"*?><:|").find(c) != std::u16string_view::npos) {
        return kNone;
      }
    }
  }
  return result;
}

// A machine whose names meet the rules of the search at their edges.
void AddEdgeEntries(test_platform::Model& model) {
  model.SetDrives(u"CD");
  model.AddFile(u"C:\\PROGRAM");  // a prefix of C:\PROGRAM FILES\...
  model.AddFile(u"C:\\TOOLS\\TOOL.EXE");
  model.AddFile(u"C:\\TOOLS\\APP");
  model.AddFile(u"C:\\DATA\\A.TXT");
  model.AddFile(u"C:\\DENIED\\INSIDE\\APP.EXE");
  model.AddFile(u"C:\\LONG\\" + std::u16string(255, u'L'));
  model.AddFile(u"D:\\SETUP.EXE");
  model.AddFolder(u"C:\\TEMP");
  model.AddFolder(u"C:\\PROGRAM FILES\\APP");
  // Its own attributes may not be read; what lies inside may.
  model.DenyFileQuery(u"C:\\DENIED");
  // System32 as a 32-bit process sees it under WOW64 (Wine's WOW64 view has
  // no DRIVERS folder), with DRIVERS\ETC exempt from the redirection.
  model.AddFile(u"C:\\WIN\\SYSTEM32\\DRIVERS\\ETC\\HOSTS");
  model.DenyFileQuery(u"C:\\WIN\\SYSTEM32\\DRIVERS", platform::kErrorFileNotFound);
  // A file found by a short name without a "~", and a file whose name
  // begins a longer one's.
  model.AddFile(u"C:\\WIN\\SYSTEM32\\LONG NAME.EXE");
  model.SetShortName(u"C:\\WIN\\SYSTEM32\\LONG NAME.EXE", u"SHORTX");
  model.AddFile(u"C:\\WIN\\SYSTEM32\\SPOOL");
}

std::vector<std::u16string> AskedPaths(const test_platform::Model& model) {
  std::vector<std::u16string> asked;
  for (const test_platform::Call& call : model.CallsTo(Fn::kGetFileAttributes)) {
    asked.push_back(call.text);
  }
  return asked;
}

TEST_F(DriveRootSearch, DriveRootSearchAsksOnlyPrefixesThatCanBeAFile) {
  AddEdgeEntries(model());
  model().AddFile(u"C:\\WIN\\SYSTEM32\\GAME");
  model().AddFolder(u"C:\\WIN\\SYSTEM32\\WBEMTOOLS");
  model().AddFolder(u"C:\\WIN\\SYSTEM32\\WBEM.DAT");
  model().AddStream(u"C:\\WIN\\SYSTEM32\\WBEM.DAT:ADS");
  model().AddFolder(u"C:\\BROKEN\\SUB");
  for (const char16_t* name : {u"N0", u"N1", u"N12", u"N123"}) {
    model().AddFile(u"C:\\BIG\\" + std::u16string(name));
  }
  model().AddNetworkDrive(u'N');
  model().AddFile(u"N:\\SHARE\\SETUP.EXE");
  const std::u16string longName(300, u'A');
  struct Case {
    std::u16string text;
    ProbeResult result;
    // Every GetFileAttributes, in order; empty: only the count is pinned.
    std::vector<std::u16string> asked = {};
    size_t count = 0;
  };
  const Case cases[] = {
      // Inside a folder that is not there nothing is asked: not X.DL, X.D ...
      {u"C:\\GONE\\X.DLL", kMissing,
       {u"C:\\GONE\\X.DLL", u"C:\\G", u"C:\\GO", u"C:\\GON", u"C:\\GONE"}},
      // Its trailing separators name it again; a run of them is one.
      {u"C:\\GONE\\\\/X.TXT", kMissing,
       {u"C:\\GONE\\\\/X.TXT", u"C:\\G", u"C:\\GO", u"C:\\GON", u"C:\\GONE"}},
      // A name no file can have ends the search below it, unasked: the quote
      // ends the program, the argument is never asked about.
      {u"C:\\TOOLS\\GONE.EXE\" C:\\DATA\\X.TXT", kMissing,
       {u"C:\\TOOLS\\GONE.EXE\" C:\\DATA\\X.TXT", u"C:\\T", u"C:\\TO", u"C:\\TOO", u"C:\\TOOL",
        u"C:\\TOOLS", u"C:\\TOOLS\\G", u"C:\\TOOLS\\GO", u"C:\\TOOLS\\GON", u"C:\\TOOLS\\GONE",
        u"C:\\TOOLS\\GONE.E", u"C:\\TOOLS\\GONE.EX",
        u"C:\\TOOLS\\GONE.EXE"}},
      // Device names may be found in a folder that is not there: asked, once
      // for each device. The prefix that ends in one of the table's names
      // would not count: not asked.
      {u"C:\\GONE\\NUL.TXT", kMissing,
       {u"C:\\GONE\\NUL.TXT", u"C:\\G", u"C:\\GO", u"C:\\GON", u"C:\\GONE", u"C:\\GONE\\NUL."}},
      {u"C:\\GONE\\NUL.TXT\\ NUL .LOG\\COM7 .X", kMissing,
       {u"C:\\GONE\\NUL.TXT\\ NUL .LOG\\COM7 .X", u"C:\\G", u"C:\\GO", u"C:\\GON", u"C:\\GONE",
        u"C:\\GONE\\NUL.", u"C:\\GONE\\NUL.TXT\\ ", u"C:\\GONE\\NUL.TXT\\ NUL .LOG\\COM7"}},
      // A name that may be a device's is no folder known missing by its own
      // answer: Windows answers for the device (no such port: "not found"),
      // though a folder of that name may hold the file.
      {u"C:\\TOOLS \\COM5\\X.EXE /S", kMissing,
       {u"C:\\TOOLS \\COM5\\X.EXE /S", u"C:\\T", u"C:\\TO", u"C:\\TOO", u"C:\\TOOL",
        u"C:\\TOOLS", u"C:\\TOOLS \\", u"C:\\TOOLS \\C", u"C:\\TOOLS \\CO",
        u"C:\\TOOLS \\COM", u"C:\\TOOLS \\COM5", u"C:\\TOOLS \\COM5\\", u"C:\\TOOLS \\COM5\\X",
        u"C:\\TOOLS \\COM5\\X.E", u"C:\\TOOLS \\COM5\\X.EX",
        u"C:\\TOOLS \\COM5\\X.EXE",
        u"C:\\TOOLS \\COM5\\X.EXE /"}},
      // A name longer than 255 characters is no file and holds none: the
      // prefixes past its 255th character are not asked.
      {u"C:\\TEMP\\" + longName + u".TXT /X", kMissing, {}, 1 + 4 + 255},
      {u"C:\\LONG\\" + std::u16string(255, u'L') + u" /X", kFound},
      // Trailing blanks and dots are dropped from the last name only, and a
      // prefix that ends in them asks what the prefix without them asked.
      {u"C:\\TEMP\\GONE. .EXE /X", kMissing,
       {u"C:\\TEMP\\GONE. .EXE /X", u"C:\\T", u"C:\\TE", u"C:\\TEM", u"C:\\TEMP",
        u"C:\\TEMP\\G", u"C:\\TEMP\\GO", u"C:\\TEMP\\GON", u"C:\\TEMP\\GONE",
        u"C:\\TEMP\\GONE. .E", u"C:\\TEMP\\GONE. .EX", u"C:\\TEMP\\GONE. .EXE",
        u"C:\\TEMP\\GONE. .EXE /"}},
      {u"C:\\LONG\\" + std::u16string(255, u'L') + u"...  ", kFound},
      // ".." leaves a missing folder: what follows is asked again.
      {u"C:\\GONE\\..\\TOOLS\\TOOL.EXE /X", kFound},
      {u"C:\\GONE\\X\\..\\..\\TOOLS\\APP -X", kFound},
      // A folder's name on the way loses one trailing dot, and keeps its
      // blanks: C:\TOOLS.\ is C:\TOOLS\, C:\TOOLS \ is not.
      {u"C:\\TOOLS.\\TOOL.EXE /X", kFound},
      {u"C:\\TOOLS \\TOOL.EXE /X", kMissing},
      {u"C:\\TOOLS..\\TOOL.EXE /X", kMissing},
      // A folder that may not be read is not known to be missing.
      {u"C:\\DENIED\\INSIDE\\APP.EXE /X", kFound},
      // A prefix of a longer name, and a program without extension.
      {u"C:\\PROGRAM FILES\\APP\\GONE.EXE", kFound},
      {u"C:\\TOOLS\\APP -install", kFound},
      // A stream's name after a colon does not make a folder known missing.
      {u"C:\\TOOLS\\TOOL.EXE:S\\..\\..\\DATA\\A.TXT,1", kFound},
      // A DRIVERS folder that answers "not found" may hold ETC, and only
      // that: the name exempt from the WOW64 redirection.
      {u"C:\\WIN\\SYSTEM32\\DRIVERS\\ETC\\HOSTS.SAM", kFound},
      {u"C:\\WIN\\SYSTEM32\\DRIVERS\\.\\ETC.\\HOSTS /X", kFound},
      {u"C:\\WIN\\SYSTEM32\\DRIVERS\\GONE.SYS", kMissing, {}, 1 + 3 + 8 + 7},
      {u"C:\\WIN\\SYSTEM32\\DRIVERS\\ETCX\\HOSTS.SAM", kMissing, {}, 1 + 3 + 8 + 7},
      {u"C:\\GONE\\DRIVERS\\ETC\\HOSTS.SAM", kMissing,
       {u"C:\\GONE\\DRIVERS\\ETC\\HOSTS.SAM", u"C:\\G", u"C:\\GO", u"C:\\GON", u"C:\\GONE"}},
      // Roots further on in the text are searched too.
      {u"C:\\GONE\\X.TXT D:\\SETUP.EXE /Q", kFound},
      // In a folder that is there every partial name that may be a file is
      // asked (1 for the whole text, 3 for C:\WIN, 8 for C:\WIN\SYSTEM32):
      // a file that begins a longer name, a name that is a file's short name,
      // a folder's data stream (NTFS answers NAME:S as a file also when NAME
      // is a folder), a file on a share.
      {u"C:\\WIN\\SYSTEM32\\GONESVC.EXE -K NETSVCS", kMissing, {}, 30},
      {u"C:\\WIN\\SYSTEM32\\GAMES\\X.DLL", kFound, {}, 16},
      {u"C:\\WIN\\SYSTEM32\\SHORTXY.DLL", kFound, {}, 18},
      {u"C:\\WIN\\SYSTEM32\\SPOOLSV.EXE", kFound, {}, 17},
      {u"C:\\WIN\\SYSTEM32\\WBEM.DAT:ADS.OLD", kFound, {}, 23},
      {u"C:\\WIN\\SYSTEM32\\WBEMTOOLS\\GONE.DLL", kMissing, {}, 27},
      {u"C:\\WIN\\SYSTEM32\\A.X", kMissing, {}, 13},
      {u"C:\\WIN\\SYSTEM32\\_GONE.DLL", kMissing, {}, 19},
      {u"C:\\WIN\\\\SYSTEM32\\GONE.DLL", kMissing, {}, 18},
      {u"C:\\\\WIN\\SYSTEM32\\GONE.DLL", kMissing, {}, 18},
      {u"C:\\BROKEN\\SUBTOOL.EXE", kMissing, {}, 16},
      {u"N:\\SHARE\\SETUP.EXE.BAK", kFound, {}, 14},
      {u"C:\\BIG\\NX1.DLL /S", kMissing, {}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    model().ClearCalls();
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::ProbeDriveRoots(c.text.c_str(), memo), c.result);
    const std::vector<std::u16string> asked = AskedPaths(model());
    if (!c.asked.empty()) {
      EXPECT_EQ(asked, c.asked);
    } else if (c.count != 0) {
      EXPECT_EQ(asked.size(), c.count);
    }
    EXPECT_EQ(AskingEveryPrefix(c.text), c.result);
  }
}

// Texts made of pieces that sit at the rules' edges, on the machine above:
// the search answers as asking every prefix does, and asks nothing twice.
TEST_F(DriveRootSearch, DriveRootSearchAnswersAsAskingEveryPrefix) {
  AddEdgeEntries(model());
  const char16_t* const pieces[] = {
      u"C:\\", u"d:\\", u"c:/", u"TOOLS", u"tool.exe", u"APP", u"PROGRAM", u" FILES", u"DATA",
      u"A.TXT", u"GONE", u"DENIED", u"INSIDE", u"APP.EXE", u"LONG", u"TEMP", u"..", u".", u"...",
      u"X.", u"X ", u"NUL", u"NUL.TXT", u"COM1", u"CON ", u"A:B", u"A\"B", u"A|B", u"\\", u"\\",
      u"\\", u"/", u"\\\\", u" ", u" /X", u",1", u"\"", u"WIN\\SYSTEM32\\", u"DRIVERS",
      u"ETC", u"HOSTS", u"SHORTX", u"SPOOL", u"LONG NAME.EXE", u"SPOOLSV.EXE"};
  std::mt19937 random(18);
  for (int i = 0; i < 2000; ++i) {
    std::u16string text;
    const int count = std::uniform_int_distribution<int>(1, 14)(random);
    for (int k = 0; k < count; ++k) {
      const int which = std::uniform_int_distribution<int>(0, std::size(pieces) - 1)(random);
      text += pieces[which];
      if (std::uniform_int_distribution<int>(0, 40)(random) == 0) text += std::u16string(260, u'L');
    }
    SCOPED_TRACE(Narrow(text));
    model().ClearCalls();
    pathcheck::QueryMemo memo;
    const ProbeResult result = pathcheck::ProbeFilePath(text.c_str(), memo);
    std::vector<std::u16string> asked = AskedPaths(model());
    ASSERT_EQ(result, AskingEveryPrefix(text));
    const size_t all = asked.size();
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked.size(), all);
  }
}

TEST_F(DriveRootSearch, ProbeFilePathAsksNothingForAnEmptyText) {
  EXPECT_EQ(Probe(u""), kFound);
  EXPECT_EQ(model().FileSystemCallCount(), 0);
}

// --- The drive-list cache --------------------------------------------------------

TEST_F(DriveRootSearch, DriveListIsQueriedOnceAndNeverRefreshed) {
  model().AddFile(u"C:\\a.txt");
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kFound);
  model().SetDrives(u"CD");
  model().AddFile(u"D:\\b.txt");
  EXPECT_EQ(Probe(u"x D:\\b.txt"), kNone);  // D: came later: not seen
  EXPECT_EQ(Probe(u"x C:\\gone.txt"), kMissing);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 1);
  EXPECT_EQ(model().CallsTo(Fn::kGetLogicalDriveStrings)[0].number, 2048u);
}

TEST_F(DriveRootSearch, FailedDriveQueryFindsNoRootAndIsRetried) {
  model().AddFile(u"C:\\a.txt");
  model().FailLogicalDriveStrings(1);
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kNone);
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kFound);
  EXPECT_EQ(Probe(u"x C:\\a.txt"), kFound);
  EXPECT_EQ(model().Count(Fn::kGetLogicalDriveStrings), 2);
}

TEST_F(DriveRootSearch, ThreadsRacingOnTheFirstFillAllSeeTheWholeList) {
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
