// What the validator asks of the platform, against the machine of
// reference_machine.h: only the questions that can change its answer, none
// twice in one call, and the network question only where an answer depends
// on it. The answers themselves are those of validate_reference_test.cpp and
// of the differential run (scripts/diff-validator.sh); the counts here are
// the ones that matter for the time a call takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pathcheck/validate_reference.h"
#include "support/reference_machine.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Model;
using test_platform::Narrow;

constexpr pathcheck::ValidationOptions kExport = pathcheck::kCheckPathReferenceOptions;

bool Validate(const std::u16string& text) {
  return pathcheck::ValidateReference(CString(text.c_str()), kExport);
}

struct Counts {
  int fileSystem;  // Model::FileSystemCallCount: files, searches, protection, drive list
  int attributes;  // GetFileAttributes, the drive-root search's question
  int network;     // PathIsNetworkPath
  int onPath;      // PathFindOnPath
  int searchPath;  // SearchPath
};

Counts CountsOf(const Model& model) {
  return Counts{model.FileSystemCallCount(), model.Count(Fn::kGetFileAttributes),
                model.Count(Fn::kPathIsNetworkPath), model.Count(Fn::kPathFindOnPath),
                model.Count(Fn::kSearchPath)};
}

// Each row with the export's options on both machines, beside what the
// validator asked when it asked every prefix and asked again what it had
// asked before ("was", without WOW64).
TEST(ValidatorQueries, OnlyWhatCanChangeTheAnswer) {
  const std::u16string system32 = u"c:\\windows\\system32\\";
  const std::u16string underSystem32 = system32 + std::u16string(16000 - system32.size(), u'x');
  struct Row {
    std::u16string text;
    bool answer;
    Counts plain;
    Counts wow64;
  } rows[] = {
      // Was 18: the text three times, then every prefix of C:\GONE\X.DLL.
      // Now the text as written (which the drive-root search then asks in
      // the same letters, so the memo answers it) and lower-cased, then the
      // root's names up to the folder that is not there.
      {u"C:\\Gone\\x.dll", false, {9, 4, 1, 1, 0}, {9, 4, 1, 1, 0}},
      // Was 16,002: every prefix. Now the folders on the way and the first
      // 255 characters of the name: no name is longer.
      {underSystem32, true, {272, 270, 1, 0, 0}, {272, 270, 1, 0, 0}},
      // Was 33: the partial names in folders that exist must all be asked
      // (C:\WINDOWS\SYSTEM32\GONE could be a file); what was asked twice is
      // not, nor c:\windows\system32\gone., which asks what ...\gone asked.
      {u"c:\\windows\\system32\\gone.dll", false, {25, 21, 1, 1, 0}, {25, 21, 1, 1, 0}},
      // A service's command line: every partial name of its last name but
      // those that end in a dot or a blank, which ask what the name without
      // them asked.
      {u"c:\\windows\\system32\\gonesvc.exe -k netsvcs", false, {29, 24, 1, 1, 0}, {29, 24, 1, 1, 0}},
      // A file that is a prefix: found at its own partial name.
      {u"c:\\windows\\system32\\notepad.exe.bak", true, {28, 25, 1, 1, 0}, {28, 25, 1, 1, 0}},
      // Was 117 (124 under WOW64): a command line without a program's
      // extension stops at the first folder of its arguments that is not
      // there; under WOW64 the swapped c:\program files (x86)\acme is not.
      {u"c:\\program files\\acme\\agent --config c:\\programdata\\acme\\agent.conf -v", false,
       {47, 43, 1, 1, 0}, {26, 22, 1, 1, 0}},
      // Found once the arguments are cut: a found file answers true whatever
      // the drive is, so the network question is never asked (was 1).
      {u"c:\\program files\\app\\app.exe /run", true, {2, 0, 0, 0, 0}, {2, 0, 0, 0, 0}},
      // A name of no program kind answers true whatever the searches find:
      // neither search is made, nor the network question asked (was 3 and 1).
      {u"readme.txt", true, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
      // The search path is asked once for the name, not twice (was 7, 9).
      {u"missingprog.exe", false, {5, 0, 1, 1, 1}, {6, 0, 1, 1, 1}},
      // Both argument tails are on drive C: one network question (was 1 per
      // validation of a tail). The tail with "Entry" in it is asked as
      // written, then lower-cased before its "missing".
      {u"rundll32 c:\\gone\\a.dll,Entry c:\\gone\\b.txt", false, {10, 4, 1, 1, 0},
       {10, 4, 1, 1, 0}},
  };
  for (const Row& row : rows) {
    for (bool wow64 : {false, true}) {
      SCOPED_TRACE(testing::Message() << Narrow(row.text.substr(0, 80))
                                      << (wow64 ? " under WOW64" : " without WOW64"));
      Model& model = reference_machine::Build(wow64);
      EXPECT_EQ(Validate(row.text), row.answer);
      const Counts counts = CountsOf(model);
      const Counts& expected = wow64 ? row.wow64 : row.plain;
      EXPECT_EQ(counts.fileSystem, expected.fileSystem);
      EXPECT_EQ(counts.attributes, expected.attributes);
      EXPECT_EQ(counts.network, expected.network);
      EXPECT_EQ(counts.onPath, expected.onPath);
      EXPECT_EQ(counts.searchPath, expected.searchPath);
    }
  }
}

// An exact path is one question, in the caller's letter case (but for the
// drive letter, which names the same drive in either case): on Wine a name
// in another case than the one on disk is found only by reading its folder.
// So is the path once its arguments are cut off. A text that comes out
// missing is also asked about lower-cased as a whole, once.
TEST(ValidatorQueries, TheExactPathAsWritten) {
  const struct {
    const char16_t* text;
    bool answer;
    std::vector<std::u16string> existence;  // the PathFileExists questions, in order
  } rows[] = {
      {u"C:\\Program Files\\App\\App.exe", true, {u"c:\\Program Files\\App\\App.exe"}},
      {u"  C:\\windows\\notepad.exe ", true, {u"c:\\windows\\notepad.exe"}},
      {u"C:\\windows\\gone.dll", false, {u"c:\\windows\\gone.dll"}},
      {u"C:\\Gone\\x.dll", false, {u"c:\\Gone\\x.dll", u"c:\\gone\\x.dll"}},
      {u"C:\\Gone\\App.exe /x", false,
       {u"c:\\Gone\\App.exe /x", u"c:\\Gone\\App.exe", u"c:\\gone\\app.exe /x"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    Model& model = reference_machine::Build(false);
    EXPECT_EQ(Validate(row.text), row.answer);
    std::vector<std::u16string> existence;
    for (const test_platform::Call& call : model.CallsTo(Fn::kPathFileExists)) {
      existence.push_back(call.text);
    }
    EXPECT_EQ(existence, row.existence);
  }
}

// No question is asked twice within one call, however many layers ask it.
TEST(ValidatorQueries, NothingTwiceInOneCall) {
  const char16_t* texts[] = {
      u"c:\\windows\\system32\\gone.dll",
      u"c:\\program files\\gone\\gone.exe",
      u"missingprog.exe",
      u"rundll32 c:\\gone\\a.dll,Entry c:\\gone\\a.dll",
      u"c:\\tools\\tool.exe c:\\missing\\data.txt",
      u"\\??\\C:\\Drivers\\gone.sys -x",
  };
  for (const char16_t* text : texts) {
    for (bool wow64 : {false, true}) {
      SCOPED_TRACE(testing::Message() << Narrow(text) << (wow64 ? " under WOW64" : ""));
      Model& model = reference_machine::Build(wow64);
      Validate(text);
      const std::vector<test_platform::Call> calls = model.Calls();
      for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].fn == Fn::kQueryWow64Process || calls[i].fn == Fn::kPathGetArgs ||
            calls[i].fn == Fn::kExpandEnvironmentStrings || calls[i].fn == Fn::kRegCloseKey ||
            calls[i].fn == Fn::kRegOpenKeyEx || calls[i].fn == Fn::kRegQueryValueEx) {
          continue;
        }
        for (size_t j = i + 1; j < calls.size(); ++j) {
          const bool same = calls[j].fn == calls[i].fn && calls[j].text == calls[i].text &&
                            calls[j].extra == calls[i].extra;
          EXPECT_FALSE(same) << test_platform::FnName(calls[i].fn) << " " << Narrow(calls[i].text);
        }
      }
    }
  }
}

// The memo belongs to one call: the next call asks again, and sees what has
// changed in between.
TEST(ValidatorQueries, NothingIsKeptFromOneCallToTheNext) {
  Model& model = reference_machine::Build(false);
  EXPECT_FALSE(Validate(u"c:\\gone\\x.dll"));
  model.AddFile(u"c:\\gone\\x.dll");
  model.ClearCalls();
  EXPECT_TRUE(Validate(u"c:\\gone\\x.dll"));
  EXPECT_EQ(model.Count(Fn::kPathFileExists), 1);
}

// A drive letter's kind may change while the library is loaded: what one
// call learnt of drive D is not used by the next, and once D is a network
// drive its texts meet no search there, only the existence check of the text
// as cut (a found file would answer true whatever the drive).
TEST(ValidatorQueries, ADriveThatBecameANetworkDriveIsNotSearched) {
  Model& model = reference_machine::Build(false);
  const std::u16string text = u"d:\\gone\\app.exe /x";
  EXPECT_FALSE(Validate(text));
  EXPECT_EQ(model.Count(Fn::kPathIsNetworkPath), 1);
  EXPECT_GT(model.Count(Fn::kGetFileAttributes), 0);

  model.AddNetworkDrive(u'D');
  model.ClearCalls();
  EXPECT_TRUE(Validate(text));
  EXPECT_EQ(model.Count(Fn::kPathIsNetworkPath), 1);
  EXPECT_EQ(model.Count(Fn::kGetFileAttributes), 0);
  EXPECT_EQ(model.Count(Fn::kSearchPath) + model.Count(Fn::kSfcIsFileProtected), 0);
  std::vector<std::u16string> existence;
  for (const test_platform::Call& call : model.CallsTo(Fn::kPathFileExists)) {
    existence.push_back(call.text);
  }
  EXPECT_EQ(existence, (std::vector<std::u16string>{u"d:\\gone\\app.exe /x", u"d:\\gone\\app.exe"}));
}

// The network question is put off, never left out: a text that could come
// out missing has it asked before anything searches. (On the name road a
// text that begins with a drive letter holds a ":" and is not judged at all.)
TEST(ValidatorQueries, TheNetworkQuestionComesBeforeEverySearch) {
  const pathcheck::ValidationOptions kArgs{.skipSystemFolders = true, .checkArguments = true};
  struct Row {
    const char16_t* text;
    pathcheck::ValidationOptions options;
  } rows[] = {
      {u"n:\\missing\\app.exe", kExport},                 // the drive road
      {u"\\??\\n:\\missing\\app.exe", kExport},             // behind the NT prefix
      {u"n:\\missing\\app.exe c:\\missing\\x.txt", kArgs},  // the argument walk
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    Model& model = reference_machine::Build(false);
    EXPECT_TRUE(pathcheck::ValidateReference(CString(row.text), row.options));
    bool networkAsked = false;
    for (const test_platform::Call& call : model.Calls()) {
      if (call.fn == Fn::kPathIsNetworkPath) networkAsked = true;
      const bool search = call.fn == Fn::kGetFileAttributes || call.fn == Fn::kSearchPath ||
                          call.fn == Fn::kRegOpenKeyEx || call.fn == Fn::kSfcIsFileProtected;
      EXPECT_FALSE(search && !networkAsked) << test_platform::FnName(call.fn) << " " << Narrow(call.text);
    }
    EXPECT_TRUE(networkAsked);
  }
  // Above 1039 characters as well, where the text is only probed.
  const std::u16string longText = u"n:\\missing\\" + std::u16string(1100, u'a') + u"\\x.txt";
  Model& model = reference_machine::Build(false);
  EXPECT_TRUE(Validate(longText));
  EXPECT_EQ(model.Count(Fn::kGetFileAttributes), 0);
}

}  // namespace
