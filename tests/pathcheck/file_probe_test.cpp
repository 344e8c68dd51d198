#include "pathcheck/file_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/machine_test.h"
#include "support/probe_results.h"
#include "platform/platform.h"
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

// Why a query failed, as Windows says it (the Wine tests check the same
// rows): the drive-root search leaves out what lies in a folder that
// answered "not found".
TEST(GetFileKind, FailuresSayWhy) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\test\\tool.exe");
  model.DenyFileQuery(u"C:\\test\\denied");
  struct {
    const char16_t* path;
    bool exists;
    long error;
  } cases[] = {
      {u"C:\\test\\tool.exe", true, 0},
      {u"C:\\test\\missing.txt", false, platform::kErrorFileNotFound},
      {u"C:\\test\\missing\\x.txt", false, platform::kErrorPathNotFound},
      {u"C:\\test\\tool.exe\\x", false, platform::kErrorPathNotFound},
      {u"C:\\test\\a\"b", false, platform::kErrorInvalidName},
      {u"C:\\test\\a|b\\x", false, platform::kErrorInvalidName},
      {u"C:\\test\\denied", false, platform::kErrorAccessDenied},
      {u"C:\\missing\\..\\test\\tool.exe", true, 0},
      {u"C:\\test.\\tool.exe", true, 0},
      {u"C:\\test..\\tool.exe", false, platform::kErrorPathNotFound},
      {u"C:\\test \\tool.exe", false, platform::kErrorPathNotFound},
      {u"C:\\test\\tool.exe. .", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    long error = -1;
    const uint32_t attributes = platform::GetFileAttributes(c.path, &error);
    EXPECT_EQ(attributes != platform::kInvalidFileAttributes, c.exists);
    EXPECT_EQ(error, c.error);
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
  std::u16string upper = text;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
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
  // What a listing does not show as it is asked: a short name without a "~",
  // an entry left out of the listing (a folder WOW64 does not redirect).
  model.AddFile(u"C:\\WIN\\SYSTEM32\\LONG NAME.EXE");
  model.SetShortName(u"C:\\WIN\\SYSTEM32\\LONG NAME.EXE", u"SHORTX");
  model.AddFile(u"C:\\WIN\\SYSTEM32\\SPOOL");
  model.HideFromListing(u"C:\\WIN\\SYSTEM32\\SPOOL");
}

std::vector<std::u16string> AskedPaths(const test_platform::Model& model) {
  std::vector<std::u16string> asked;
  for (const test_platform::Call& call : model.CallsTo(Fn::kGetFileAttributes)) {
    asked.push_back(call.text);
  }
  return asked;
}

TEST_F(FileProbe, DriveRootSearchAsksOnlyPrefixesThatCanBeAFile) {
  AddEdgeEntries(model());
  const std::u16string longName(300, u'A');
  struct Case {
    std::u16string text;
    ProbeResult result;
    // Every GetFileAttributes, in order (a name of four characters or more is
    // asked whole before its partial names); empty: only the count is pinned.
    std::vector<std::u16string> asked = {};
    size_t count = 0;
  };
  const Case cases[] = {
      // Inside a folder that is not there nothing is asked: not X.DL, X.D ...
      {u"C:\\GONE\\X.DLL", kMissing,
       {u"C:\\GONE\\X.DLL", u"C:\\GONE", u"C:\\G", u"C:\\GO", u"C:\\GON"}},
      // Its trailing separators name it again; a run of them is one.
      {u"C:\\GONE\\\\/X.TXT", kMissing,
       {u"C:\\GONE\\\\/X.TXT", u"C:\\GONE", u"C:\\G", u"C:\\GO", u"C:\\GON"}},
      // A name no file can have ends the search below it, unasked: the quote
      // ends the program, the argument is never asked about.
      {u"C:\\TOOLS\\GONE.EXE\" C:\\DATA\\X.TXT", kMissing,
       {u"C:\\TOOLS\\GONE.EXE\" C:\\DATA\\X.TXT", u"C:\\TOOLS", u"C:\\T", u"C:\\TO", u"C:\\TOO",
        u"C:\\TOOL", u"C:\\TOOLS\\G", u"C:\\TOOLS\\GO", u"C:\\TOOLS\\GON", u"C:\\TOOLS\\GONE",
        u"C:\\TOOLS\\GONE.E", u"C:\\TOOLS\\GONE.EX",
        u"C:\\TOOLS\\GONE.EXE"}},
      // Device names may be found in a folder that is not there: asked, once
      // for each device. The prefix that ends in one of the table's names
      // would not count: not asked.
      {u"C:\\GONE\\NUL.TXT", kMissing,
       {u"C:\\GONE\\NUL.TXT", u"C:\\GONE", u"C:\\G", u"C:\\GO", u"C:\\GON", u"C:\\GONE\\NUL."}},
      {u"C:\\GONE\\NUL.TXT\\ NUL .LOG\\COM7 .X", kMissing,
       {u"C:\\GONE\\NUL.TXT\\ NUL .LOG\\COM7 .X", u"C:\\GONE", u"C:\\G", u"C:\\GO", u"C:\\GON",
        u"C:\\GONE\\NUL.", u"C:\\GONE\\NUL.TXT\\ ", u"C:\\GONE\\NUL.TXT\\ NUL .LOG\\COM7"}},
      // A name that may be a device's is no folder known missing by its own
      // answer: Windows answers for the device (no such port: "not found"),
      // though a folder of that name may hold the file.
      {u"C:\\TOOLS \\COM5\\X.EXE /S", kMissing,
       {u"C:\\TOOLS \\COM5\\X.EXE /S", u"C:\\TOOLS ", u"C:\\T", u"C:\\TO", u"C:\\TOO",
        u"C:\\TOOL", u"C:\\TOOLS", u"C:\\TOOLS \\", u"C:\\TOOLS \\C", u"C:\\TOOLS \\CO",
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
       {u"C:\\TEMP\\GONE. .EXE /X", u"C:\\TEMP", u"C:\\T", u"C:\\TE", u"C:\\TEM",
        u"C:\\TEMP\\GONE. .EXE ", u"C:\\TEMP\\G", u"C:\\TEMP\\GO", u"C:\\TEMP\\GON", u"C:\\TEMP\\GONE",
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
       {u"C:\\GONE\\DRIVERS\\ETC\\HOSTS.SAM", u"C:\\GONE", u"C:\\G", u"C:\\GO", u"C:\\GON"}},
      // Roots further on in the text are searched too.
      {u"C:\\GONE\\X.TXT D:\\SETUP.EXE /Q", kFound},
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
TEST_F(FileProbe, DriveRootSearchAnswersAsAskingEveryPrefix) {
  AddEdgeEntries(model());
  const char16_t* const pieces[] = {
      u"C:\\", u"d:\\", u"c:/", u"TOOLS", u"tool.exe", u"APP", u"PROGRAM", u" FILES", u"DATA",
      u"A.TXT", u"GONE", u"DENIED", u"INSIDE", u"APP.EXE", u"LONG", u"TEMP", u"..", u".", u"...",
      u"X.", u"X ", u"NUL", u"NUL.TXT", u"COM1", u"CON ", u"A:B", u"A\"B", u"A|B", u"\\", u"\\",
      u"\\", u"/", u"\\\\", u" ", u" /X", u",1", u"\"", u"WIN\\SYSTEM32\\", u"DRIVERS",
      u"ETC", u"HOSTS", u"SHORTX", u"SPOOL", u"LONG NAME.EXE", u"SPOOLSV.EXE"};
  // Once where every miss is cheap, once where each costs enough to list
  // the folders instead of asking the partial names.
  for (const uint32_t cost : {0u, 500u}) {
  SCOPED_TRACE(cost);
  model().SetQueryCost(u"C:\\", cost);
  int listings = 0;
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
    listings += model().Count(Fn::kListFolder);
    ASSERT_EQ(result, AskingEveryPrefix(text));
    const size_t all = asked.size();
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked.size(), all);
  }
  EXPECT_EQ(listings > 0, cost > 0);
  }
}

// Where a miss is costly, a folder is listed once for a name's partial names,
// and only those the listing may hold are asked; the answer stays that of
// asking every prefix.
TEST_F(FileProbe, CostlyFolderIsListedForThePartialNames) {
  AddEdgeEntries(model());
  model().AddFile(u"C:\\WIN\\SYSTEM32\\GAME");
  model().AddFolder(u"C:\\WIN\\SYSTEM32\\WBEMTOOLS");
  model().AddFolder(u"C:\\WIN\\SYSTEM32\\WBEM.DAT");
  model().AddStream(u"C:\\WIN\\SYSTEM32\\WBEM.DAT:ADS");
  model().AddFolder(u"C:\\BROKEN\\SUB");
  model().FailListing(u"C:\\BROKEN");
  model().SetQueryCost(u"C:\\WIN\\SYSTEM32", 200);
  model().SetQueryCost(u"C:\\BROKEN", 200);
  for (int n = 0; n < 4100; ++n) {
    std::u16string name = u"C:\\BIG\\N";
    for (const char digit : std::to_string(n)) name += static_cast<char16_t>(digit);
    model().AddFile(name);
  }
  model().SetQueryCost(u"C:\\BIG", 200);
  // A share that leaves out of its listing what the user may not read, while
  // the question about it still answers.
  model().AddNetworkDrive(u'N');
  model().AddFile(u"N:\\SHARE\\SETUP.EXE");
  model().HideFromListing(u"N:\\SHARE\\SETUP.EXE");
  model().SetQueryCost(u"N:\\", 200);
  struct Case {
    std::u16string text;
    ProbeResult result;
    std::vector<std::u16string> listed;  // every ListFolder, in order
    size_t asked;                         // GetFileAttributes
  };
  // 1 for the whole text, 3 for C:\WIN, 8 for C:\WIN\SYSTEM32 (cheap folders).
  const Case cases[] = {
      // The whole name's miss is costly: one listing, and no partial name of
      // GONESVC.EXE -K NETSVCS is asked.
      {u"C:\\WIN\\SYSTEM32\\GONESVC.EXE -K NETSVCS", kMissing, {u"C:\\WIN\\SYSTEM32\\G*"},
       1 + 3 + 8},
      // A listed name is asked: GAME is a file, a prefix of the text.
      {u"C:\\WIN\\SYSTEM32\\GAMES\\X.DLL", kFound, {u"C:\\WIN\\SYSTEM32\\G*"}, 1 + 3 + 8 + 2},
      // A short name is a name the listing shows.
      {u"C:\\WIN\\SYSTEM32\\SHORTXY.DLL", kFound, {u"C:\\WIN\\SYSTEM32\\S*"}, 1 + 3 + 8 + 1},
      // SPOOL is asked though no listing shows it.
      {u"C:\\WIN\\SYSTEM32\\SPOOLSV.EXE", kFound, {u"C:\\WIN\\SYSTEM32\\S*"}, 1 + 3 + 8 + 1},
      // A folder's data stream answers as a file, and no listing shows it.
      {u"C:\\WIN\\SYSTEM32\\WBEM.DAT:ADS.OLD", kFound, {u"C:\\WIN\\SYSTEM32\\W*"}, 1 + 3 + 8 + 5},
      // A folder found whole tells nothing of the cost; its first partial
      // name's miss does.
      {u"C:\\WIN\\SYSTEM32\\WBEMTOOLS\\GONE.DLL", kMissing,
       {u"C:\\WIN\\SYSTEM32\\W*", u"C:\\WIN\\SYSTEM32\\WBEMTOOLS\\G*"}, 1 + 3 + 8 + 2},
      // Too few partial names to list, a name that begins with neither a
      // letter nor a digit, a folder reached through two separators: asked.
      {u"C:\\WIN\\SYSTEM32\\A.X", kMissing, {}, 1 + 3 + 8 + 1},
      {u"C:\\WIN\\SYSTEM32\\_GONE.DLL", kMissing, {}, 1 + 3 + 8 + 7},
      {u"C:\\WIN\\\\SYSTEM32\\GONE.DLL", kMissing, {}, 1 + 3 + 8 + 6},
      {u"C:\\\\WIN\\SYSTEM32\\GONE.DLL", kMissing, {}, 1 + 3 + 8 + 6},
      // A listing that fails part-way tells nothing.
      {u"C:\\BROKEN\\SUBTOOL.EXE", kMissing, {u"C:\\BROKEN\\S*"}, 1 + 6 + 9},
      // A network drive is not listed.
      {u"N:\\SHARE\\SETUP.EXE.BAK", kFound, {}, 1 + 5 + 8},
      // Nor does one that gives more names than are kept.
      {u"C:\\BIG\\NX1.DLL /S", kMissing, {u"C:\\BIG\\N*"}, 1 + 3 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    model().ClearCalls();
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::ProbeDriveRoots(c.text.c_str(), memo), c.result);
    std::vector<std::u16string> listed;
    for (const test_platform::Call& call : model().CallsTo(Fn::kListFolder)) {
      listed.push_back(call.text);
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(model().Count(Fn::kGetFileAttributes), static_cast<int>(c.asked));
    EXPECT_EQ(AskingEveryPrefix(c.text), c.result);
  }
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
