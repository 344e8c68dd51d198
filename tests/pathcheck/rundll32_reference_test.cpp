// rundll32 command lines, read against the machine of reference_machine.h.
#include "pathcheck/rundll32_reference.h"

#include <gtest/gtest.h>

#include <string>

#include "pathcheck/validation_options.h"
#include "pathcheck/validate_reference.h"
#include "support/reference_machine.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Model;

using test_platform::Narrow;

using pathcheck::ValidationOptions;

// A line checked on its own, as the first and only line of one validation.
bool Check(const CString& text, const ValidationOptions& options) {
  pathcheck::ValidationCall call;
  return pathcheck::CheckRundll32Reference(text, options, call);
}

// With the options of the export.
bool Check(const std::u16string& text) {
  return Check(CString(text.c_str()), pathcheck::kCheckPathReferenceOptions);
}

struct Row {
  const char16_t* text;
  bool expected;
  bool examined;  // whether the line was taken apart at all
};

TEST(CheckRundll32Reference, Lines) {
  const Row rows[] = {
      // Too short, or not beginning with the program: not examined.
      {u"rundll32 x", true, false},
      {u"   rundll32 x", true, false},
      {u"xrundll32 missing.dll,Entry", true, false},
      {u"C:\\Windows\\System32\\rundll32.exe missing.dll,Entry", true, false},
      {u"'rundll32 missing.dll,Entry", true, false},
      // Examined from 11 characters on.
      {u"rundll32 xy", true, true},
      {u"rundll32 x.dll,A", false, true},
      {u"RunDll32.exe Shell32.dll,Control_RunDLL", true, true},
      {u"\"rundll32.exe\" missing.dll,Entry", false, true},
      {u"\"RUNDLL32\" shell32.dll,Entry", true, true},
      {u"rundll32.exe", true, true},  // no arguments, no tails
      // Expanded before it is taken apart.
      {u"rundll32 %SystemRoot%\\System32\\shell32.dll,Entry", true, true},
      {u"rundll32 %SystemRoot%\\System32\\missing.dll,Entry", false, true},
      // A tail that names rundll32 again loses its first token; one that is
      // nothing but rundll32 passes.
      {u"rundll32 rundll32", true, true},
      {u"rundll32 rundll32.exe shell32.dll,Entry", true, true},
      {u"rundll32 rundll32.exe missing.dll,Entry", false, true},
      {u"rundll32 shell32.dll,Entry rundll32 missing.dll,Entry", false, true},
      // The last test after a failing tail: the file between the space after
      // the entry point and the next comma, or the next hyphen.
      {u"rundll32 missing.dll,Entry C:\\Tools\\panel.cpl,1", true, true},
      {u"rundll32 missing.dll,Entry C:\\Tools\\gone.cpl,1", false, true},
      {u"rundll32 missing.dll,Entry", false, true},
      {u"rundll32 missing.dll", false, true},
      {u"rundll32 missing.dll,Entry c:\\some-file.txt", false, true},  // tests c:\some
      {u"rundll32 missing.dll,Entry c:\\temp-folder", true, true},      // tests c:\temp
      {u"rundll32 missing.dll,a,b C:\\data\\a.txt", false, true},       // empty candidate
      {u"rundll32 missing.dll,Entry %DATA%\\a.txt,1", true, true},      // expanded
      {u"rundll32 missing.dll,Entry \\\\server\\share\\x.cpl,1", true, true},
      // The first tail is judged by the DLL before the entry point's comma,
      // whatever program its arguments name, and tails that begin inside
      // the DLL's own path are no arguments.
      {u"rundll32.exe shell32.dll,ShellExec_RunDLL notepad.exe C:\\Data\\a.txt", true, true},
      {u"rundll32.exe shell32.dll,ShellExec_RunDLL notepad.exe", true, true},
      {u"rundll32 C:\\Acme\\sub dir\\y.dll,Entry", true, true},
      {u"rundll32 C:\\Acme\\sub dir\\y.dll,Entry C:\\Data\\a.txt", true, true},
      {u"rundll32 C:\\Acme\\sub dir\\y.dll,Entry C:\\Data\\missing.txt", false, true},
      {u"rundll32 C:\\Acme\\sub dir\\gone.dll,Entry", false, true},
      // A comma inside quotes is part of the DLL's path.
      {u"rundll32 \"C:\\Acme\\a,b\\gone.cpl\",Entry", false, true},
      {u"rundll32 \"C:\\Tools\\panel.cpl\",Entry", true, true},
      // A quoted DLL keeps its closing quote through the cut after ".dll",
      // and so is judged, with or without blanks in its path.
      {u"rundll32.exe \"C:\\with blank\\gone.dll\",Entry", false, true},
      {u"rundll32.exe \"C:\\Acme\\sub dir\\y.dll\",Entry", true, true},
      {u"rundll32 \"C:\\Gone\\hook.dll\",Start /x", false, true},
      {u"rundll32 \"%SystemRoot%\\System32\\shell32.dll\",Control_RunDLL", true, true},
      // A later tail that fails sends the line to the last test as well.
      {u"rundll32 shell32.dll,Control_RunDLL c:\\missing\\x.cpl,1", false, true},
      {u"rundll32 shell32.dll,Control_RunDLL c:\\tools\\panel.cpl,1 c:\\missing.txt", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.text));
    Model& model = reference_machine::Build(false);
    EXPECT_EQ(Check(row.text), row.expected);
    EXPECT_EQ(model.Count(Fn::kExpandEnvironmentStrings) > 0, row.examined);
  }
}

TEST(CheckRundll32Reference, ExpansionBuffer) {
  Model& model = reference_machine::Build(false);
  // 2048 characters for a short line ...
  Check(u"rundll32 shell32.dll,Entry");
  ASSERT_EQ(model.Count(Fn::kExpandEnvironmentStrings), 1);
  EXPECT_EQ(model.CallsTo(Fn::kExpandEnvironmentStrings)[0].number, 2048u);
  // ... eight times the line, once the line is trimmed on the left, when
  // that is more.
  model.ClearCalls();
  const std::u16string line = u"rundll32 shell32.dll,Entry " + std::u16string(400, u'x');
  Check(u"    " + line);
  ASSERT_EQ(model.Count(Fn::kExpandEnvironmentStrings), 1);
  EXPECT_EQ(model.CallsTo(Fn::kExpandEnvironmentStrings)[0].number, 8 * line.size());
}

// The tails, checked with the options as given.
TEST(CheckRundll32Reference, PassesItsOptionsOn) {
  reference_machine::Build(true);
  const CString line(u"rundll32 c:\\windows\\system32\\wow64only.dll,Entry");
  // The export's options do not swap system32 ...
  EXPECT_FALSE(Check(line, pathcheck::kCheckPathReferenceOptions));
  // ... these do.
  EXPECT_TRUE(Check(line, ValidationOptions{.skipSystemFolders = false}));
}

// A variable that holds its own command line, and lines that repeat the
// program name, end at the nesting bounds with true.
TEST(CheckRundll32Reference, NestingIsBounded) {
  Model& model = reference_machine::Build(false);
  model.SetEnv(u"LOOP", u"rundll32 a rundll32 b %LOOP%");
  EXPECT_TRUE(Check(u"rundll32 a rundll32 b %LOOP%"));
  EXPECT_LE(model.Count(Fn::kExpandEnvironmentStrings), 2 * pathcheck::kMaxRundll32Tails);

  std::u16string repeated = u"rundll32";
  for (int i = 0; i < 40; ++i) repeated += u" rundll32";
  repeated += u" missing.dll,Entry";
  model.ClearCalls();
  Check(repeated);
  EXPECT_LE(model.Count(Fn::kExpandEnvironmentStrings), 2 * pathcheck::kMaxRundll32Tails);

  // Many long tails: each would be probed at every prefix.
  std::u16string wide = u"rundll32";
  for (int i = 0; i < 10000; ++i) wide += u" c:\\a\\b";
  model.ClearCalls();
  model.SetCallLog(false);
  EXPECT_TRUE(Check(wide));

  // Below the bounds the answer is the plain one.
  model.SetCallLog(true);
  EXPECT_FALSE(Check(u"rundll32 rundll32 rundll32 missing.dll,Entry"));
}

// Reached through the validator, the caller's own text arrives, with its
// letter case and its blanks.
TEST(CheckRundll32Reference, ReceivesTheValidatorsText) {
  Model& model = reference_machine::Build(false);
  EXPECT_TRUE(pathcheck::ValidateReference(CString(u"  RunDll32 %DATA%\\A.txt,Run  "),
                                           pathcheck::kCheckPathReferenceOptions));
  ASSERT_GE(model.Count(Fn::kExpandEnvironmentStrings), 1);
  EXPECT_EQ(model.CallsTo(Fn::kExpandEnvironmentStrings)[0].text,
            u"RunDll32 %DATA%\\A.txt,Run  ");
}

}  // namespace
