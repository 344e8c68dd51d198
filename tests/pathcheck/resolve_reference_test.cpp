// The last stage, on texts as the validator hands them over (lower-case,
// trimmed, unquoted, expanded), against the machine of reference_machine.h.
#include "pathcheck/resolve_reference.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reference_machine.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Model;
using test_platform::Narrow;

// What the export passes.
constexpr pathcheck::ValidationOptions kExport = pathcheck::kCheckPathReferenceOptions;

// A resolution on its own, as one validation makes it: a memo of its own,
// and no network question put off.
bool Resolve(CString& w, const pathcheck::ValidationOptions& options) {
  pathcheck::QueryMemo memo;
  pathcheck::DeferredNetworkCheck networkCheck;
  pathcheck::CasedText both = pathcheck::MakeCasedText(w);
  const bool answer = pathcheck::ResolveReference(both, options, memo, networkCheck);
  w = both.lower;
  return answer;
}

struct Row {
  const char16_t* text;
  bool plain;
  bool wow64;
  bool checkNetworkPaths = false;
};

TEST(ResolveReference, BothRoads) {
  const Row rows[] = {
      // The drive road.
      {u"c:\\data\\a.txt", true, true},
      {u"c:\\data\\missing.txt", false, false},
      {u"c:\\tools", true, true},                // a folder exists too
      {u"c:\\tools\\tool", true, true},          // c:\tools\tool.exe
      {u"c:\\windows\\system32\\whatever", true, true},
      {u"c:\\missing\\whatever", false, false},
      {u"c:\\tools\\tool.exe -x", true, true},   // found by its prefix
      {u"c:\\windows\\system32\\protected.dll", true, true},
      {u"c:\\program files\\legacy\\legacy.exe", false, true},
      {u"c:\\program files (x86)\\x64", false, true},  // the swapped folder exists
      // The name road.
      {u"notepad.exe", true, true},
      {u"registered.exe", true, true},
      {u"only64.exe", false, true},
      {u"stale.exe", false, false},
      {u"missingprog.exe", false, false},
      {u"missing.ocx", false, false},
      {u"missing.ax", false, false},
      {u"missingdriver.sys", true, true},        // not among the judged kinds
      {u"readme.txt", true, true},
      {u"noextension", true, true},
      {u"c:missing.dll", true, true},            // a drive without a root
      {u"a\\b\\missing.dll", true, true},
      {u"sub\\missing.dll", false, false},
      {u"sub\\notepad.exe", true, true},
      {u"sub.exe\\", true, true},                // no file name left
      {u"tools/tool.exe", true, true},           // qualified: c:\tools\tool.exe
      {u"gone/missing.exe", false, false},
      {u"wow64only.dll", false, true},
      // Protected in the system directory; under WOW64 the candidate that
      // counts is the one in the WOW64 system directory.
      {u"protected.dll", true, false},
      // The network ending.
      {u"\\\\server\\share\\here.txt", true, true, true},
      {u"\\\\server\\share\\missing.txt", false, false, true},
      {u"\\\\server\\share\\missing.txt", true, true, false},
  };
  for (const Row& row : rows) {
    for (bool wow64 : {false, true}) {
      SCOPED_TRACE(testing::Message() << Narrow(row.text) << (wow64 ? " under WOW64" : ""));
      Model& model = reference_machine::Build(wow64);
      CString w(row.text);
      const pathcheck::ValidationOptions options{.skipSystemFolders = true,
                                                 .checkNetworkPaths = row.checkNetworkPaths};
      EXPECT_EQ(Resolve(w, options),
                wow64 ? row.wow64 : row.plain);
      // The registry is read only for names of the four judged kinds.
      const std::u16string text(row.text);
      bool judgedKind = false;
      for (const char16_t* extension : {u".exe", u".dll", u".ocx", u".ax"}) {
        if (text.find(extension) != std::u16string::npos) judgedKind = true;
      }
      if (!judgedKind) EXPECT_EQ(model.Count(Fn::kRegOpenKeyEx), 0);
    }
  }
}

// IsWow64 is asked at every use, never remembered.
TEST(ResolveReference, AsksWow64Afresh) {
  Model& model = reference_machine::Build(true);
  CString w(u"c:\\program files\\legacy\\legacy.exe");
  EXPECT_TRUE(Resolve(w, kExport));
  model.SetWow64(false);
  w = u"c:\\program files\\legacy\\legacy.exe";
  EXPECT_FALSE(Resolve(w, kExport));
}

TEST(ResolveReference, SearchBuffers) {
  Model& model = reference_machine::Build(false);
  CString w(u"missingprog.exe");
  EXPECT_FALSE(Resolve(w, kExport));
  const auto search = model.CallsTo(Fn::kSearchPath);
  ASSERT_EQ(search.size(), 1u);
  EXPECT_EQ(search[0].text, u"missingprog");
  EXPECT_EQ(search[0].extra, u".exe");
  EXPECT_EQ(search[0].number, 1039u);
}

}  // namespace
