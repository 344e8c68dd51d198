// The validator's cascade, read against the machine of reference_machine.h.
// Every row runs on that machine twice: as a plain 32-bit process and as a
// 32-bit process under WOW64, each with its own expectation.
#include "pathcheck/validate_reference.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "support/reference_machine.h"
#include "support/test_platform.h"

namespace {

using pathcheck::ValidationOptions;
using test_platform::Fn;
using test_platform::Model;

// What the export passes.
constexpr ValidationOptions kExport = pathcheck::kCheckPathReferenceOptions;

// What a row promises about the platform calls it makes.
enum class Touch {
  kAny,
  kNothing,         // no file-system query at all
  kOneExistsCheck,  // only the one existence check of the whole text
  kNoNetwork,       // no file-system query of a \\server path
};

struct Row {
  std::u16string text;
  bool plain;  // the answer of a plain 32-bit process
  bool wow64;  // the answer under WOW64
  Touch touch = Touch::kAny;
  ValidationOptions options = kExport;
};

using test_platform::Narrow;

bool Validate(const std::u16string& text, const ValidationOptions& options) {
  return pathcheck::ValidateReference(CString(text.c_str()), options);
}

void ExpectTouch(Touch touch, const Model& model) {
  switch (touch) {
    case Touch::kAny:
      break;
    case Touch::kNothing:
      EXPECT_EQ(model.FileSystemCallCount(), 0);
      break;
    case Touch::kOneExistsCheck:
      EXPECT_LE(model.Count(Fn::kPathFileExists), 1);
      EXPECT_EQ(model.FileSystemCallCount(), model.Count(Fn::kPathFileExists));
      break;
    case Touch::kNoNetwork:
      for (const test_platform::Call& call : model.Calls()) {
        if (call.fn == Fn::kPathIsNetworkPath || call.fn == Fn::kPathGetArgs ||
            call.fn == Fn::kExpandEnvironmentStrings || call.fn == Fn::kPathIsFileSpec) {
          continue;
        }
        const bool unc = call.text.size() >= 2 && (call.text[0] == u'\\' || call.text[0] == u'/') &&
                         (call.text[1] == u'\\' || call.text[1] == u'/');
        EXPECT_FALSE(unc)
            << test_platform::FnName(call.fn) << " " << Narrow(call.text);
      }
      break;
  }
}

// What a table adds to the machine of reference_machine.h before each row,
// and what it checks of the calls after each row, beside the row's Touch.
using MachineSetup = std::function<void(Model&)>;
using CallCheck = std::function<void(const Model&)>;

void RunTable(const Row* rows, size_t count, const MachineSetup& setup, const CallCheck& check) {
  for (size_t i = 0; i < count; ++i) {
    const Row& row = rows[i];
    for (bool wow64 : {false, true}) {
      SCOPED_TRACE(testing::Message() << "row " << i << " \"" << Narrow(row.text.substr(0, 80))
                                      << "\"" << (wow64 ? " under WOW64" : " without WOW64"));
      Model& model = reference_machine::Build(wow64);
      if (setup) setup(model);
      EXPECT_EQ(Validate(row.text, row.options), wow64 ? row.wow64 : row.plain);
      ExpectTouch(row.touch, model);
      if (check) check(model);
    }
  }
}

template <size_t N>
void RunTable(const Row (&rows)[N], const MachineSetup& setup = {}, const CallCheck& check = {}) {
  RunTable(rows, N, setup, check);
}

constexpr bool T = true;
constexpr bool F = false;

TEST(ValidateReference, CascadeWithTheExportsOptions) {
  const Row rows[] = {
      // Too short to judge: nothing is touched, not even for the copy.
      {u"", T, T, Touch::kNothing},
      {u"c:\\", T, T, Touch::kNothing},
      {u"   ab \t", T, T, Touch::kOneExistsCheck},

      // One existence check settles an exact path, before any parsing.
      {u"C:\\Windows", T, T, Touch::kOneExistsCheck},
      {u"  C:\\DATA\\A.TXT\t", T, T, Touch::kOneExistsCheck},
      {u"c:\\data\\my docs\\b.txt", T, T, Touch::kOneExistsCheck},

      // Missing files, plain and quoted.
      {u"c:\\data\\missing.txt", F, F},
      {u"c:\\missing\\app.exe", F, F},
      {u"\"c:\\data\\missing.txt\"", F, F},
      {u"\"c:\\data\\a.txt\"", T, T},
      {u"\"c:\\data\\a.txt\" /x", T, T},
      {u"\"c:\\data\\missing.txt\" /x", F, F},
      // Missing, but Windows File Protection lists it.
      {u"c:\\windows\\system32\\protected.dll", T, T},

      // Side-by-side assembly identities.
      {u"Microsoft.Windows.Common-Controls, type=win32, version=6.0.0.0", T, T,
       Touch::kOneExistsCheck},
      {u"c:type=win32 version=6 token=ab", T, T, Touch::kOneExistsCheck},
      {u"1:\\missing\\type=\\version=.exe", T, T, Touch::kOneExistsCheck},
      {u"c:\\m.1\\type=a.b.c.d\\version=2.exe", T, T, Touch::kOneExistsCheck},
      // Two keys in a plausible path, or one key, go on like any path.
      {u"c:\\missing\\type=1\\version=2.exe", F, F},
      {u"c:\\missing\\version=2\\app.exe", F, F},

      // rundll32 lines are judged by their arguments, whatever the case and
      // blanks; a rundll32 behind a folder is an ordinary program path.
      {u"rundll32 shell32.dll,Control_RunDLL C:\\Tools\\panel.cpl,1", T, T},
      {u"  RunDll32.EXE c:\\missing\\x.dll,Entry", F, F},
      {u"\"rundll32.exe\" c:\\missing\\x.dll,Entry", F, F},
      {u"c:\\windows\\system32\\rundll32.exe c:\\missing\\x.dll,Entry", T, T},

      // URLs: "file" and "res" become paths, other schemes are not judged.
      {u"http://example.com/missing.exe", T, T, Touch::kOneExistsCheck},
      {u"HTTPS://example.com/", T, T, Touch::kOneExistsCheck},
      {u"abcdef://c:\\missing\\a.txt", T, T, Touch::kOneExistsCheck},
      {u"abcdefg://c:\\missing\\a.txt", F, F},  // seven letters: no scheme
      {u"file:///c:/data/a.txt", T, T},
      {u"file:///c:/data/missing.txt", F, F},
      {u"FILE://c:/data/missing.txt", F, F},
      {u"res://shell32.dll/#2/#142", T, T},
      {u"res://missing.dll/#2/#142", F, F},

      // Lists and patterns are not judged ...
      {u"c:\\missing\\a.txt;c:\\missing\\b.txt", T, T, Touch::kOneExistsCheck},
      {u"c:\\*\\x.txt", T, T, Touch::kOneExistsCheck},
      {u"c:\\missing\\a*b*.txt", T, T, Touch::kOneExistsCheck},
      {u"c:\\missing\\a*.tx?", T, T, Touch::kOneExistsCheck},
      {u"c:\\missing\\*\\", T, T, Touch::kOneExistsCheck},
      // ... except through their folder: a trailing "\*" stands for the
      // folder, and so does a pattern in the last element.
      {u"c:\\temp\\*", T, T},
      {u"c:\\missing\\*", F, F},
      {u"c:\\temp\\*.tmp", T, T},
      {u"c:\\windows\\system32\\*.dll", T, T},
      {u"c:\\missing\\*.tmp", F, F},
      {u"c:\\data\\report?.doc", T, T},
      {u"c:\\missing\\report?.doc", F, F},
      {u"*.tmp", T, T},
      // A URL that leaves nothing but the pattern: there is no "\*" to drop.
      {u"file://*", T, T, Touch::kOneExistsCheck},

      // Indirect strings: "@" before "%" or a letter goes.
      {u"@%SystemRoot%\\system32\\shell32.dll,-21787", T, T},
      {u"@%SystemRoot%\\system32\\missing.dll,-1", F, F},
      {u"@shell32.dll,-1", T, T},
      {u"@missing.dll,-1", F, F},

      // Network paths are accepted without any query of the server, also
      // quoted or once expanded.
      {u"\\\\server\\share\\missing.exe", T, T, Touch::kNothing},
      {u"  \\\\SERVER\\share\\dir\\app.exe /x", T, T, Touch::kNothing},
      {u"\\\\server\\share\\*", T, T, Touch::kNothing},
      // Windows takes "/" for "\" here too: //server/share is the same server.
      {u"//server/share/missing.exe", T, T, Touch::kNothing},
      {u"\\/server\\share\\missing.exe", T, T, Touch::kNothing},
      {u"\"//server/share/missing.txt\"", T, T, Touch::kNoNetwork},
      {u"\"\\\\server\\share\\missing.ax\" /s", T, T, Touch::kNoNetwork},
      {u"\"\\\\server\\share\\missing.txt\"", T, T, Touch::kNoNetwork},
      {u"@\\\\server\\share\\missing.dll,-1", T, T, Touch::kNoNetwork},
      {u"n:\\missing\\app.exe", T, T},
      // Also behind the NT prefix, which the shell's network test does not
      // read: asked about \??\n:\..., it answered "no", and the path was
      // searched over the network and reported missing.
      {u"\\??\\n:\\missing\\app.exe", T, T},
      {u"\\??\\N:\\Missing\\gone.sys /x", T, T},
      // \??\UNC\server\share is \\server\share: never searched, though a
      // drive root further on in it would be.
      {u"\\??\\UNC\\server\\share\\gone\\c:\\x.sys", T, T},
      // And where the path only shows once a variable is expanded or its
      // quotes are gone: the question is asked about what the text has
      // become too.
      {u"%SHARE%\\missing\\app.exe", T, T},
      {u"\"n:\\missing\\readme.txt\"", T, T},

      // A command line is cut after its program's extension.
      {u"c:\\program files\\app\\app.exe /run", T, T},
      {u"C:\\PROGRAM FILES\\APP\\APP.EXE -x c:\\missing.txt", T, T},
      {u"c:\\program files\\app\\missing.exe /run", F, F},
      {u"c:\\dir.exe\\app.dll /x", F, F},
      {u"c:\\program files\\app\\filter.ax /s", T, T},
      {u"c:\\tools\\panel.cpl,1", T, T},
      // A quoted program keeps its closing quote through the cut and is
      // judged (QuotedPrograms below); a quote without its partner is not.
      {u"\"c:\\program files\\app\\missing.exe\" /x", F, F},
      {u"\"c:\\program files\\app\\app.exe\" /x", T, T},
      {u"\"c:\\missing\\x.txt", T, T, Touch::kOneExistsCheck},
      {u"\"c:\\program files\\app\\missing.ax\" /s", F, F},
      {u"\"c:\\program files\\app\\filter.ax\" /s", T, T},

      // Environment variables.
      {u"%windir%\\notepad.exe", T, T},
      {u"%WINDIR%\\missing.exe", F, F},
      {u"%TOOLS%\\panel.cpl", T, T},
      {u"%data%\\missing.txt", F, F},
      {u"c:\\data\\50%\\missing.txt", F, F},

      // rundll32 that only shows after the "@" or the expansion: the DLL it
      // names settles it when it exists.
      {u"@rundll32 c:\\tools\\panel.cpl,Run", T, T},
      {u"@rundll32 c:\\missing\\x.cpl,Run", F, F},

      // Names found the way Windows finds programs.
      {u"notepad.exe", T, T},
      {u"NOTEPAD.EXE /p c:\\missing.txt", T, T},
      {u"registered.exe", T, T},
      {u"folder.exe", T, T},
      {u"stale.exe", F, F},
      {u"missingprog.exe", F, F},
      {u"readme.txt", T, T},
      {u"sub\\missing.dll", F, F},
      {u"a\\b\\missing.dll", T, T},

      // Only WOW64 sees the program-files swap, the WOW64 system directory
      // and the 64-bit registry view.
      {u"c:\\program files\\legacy\\legacy.exe", F, T},
      {u"c:\\program files (x86)\\app\\app.exe /x", F, T},
      {u"c:\\program files (x86)\\x64\\x64.exe", F, T},
      {u"%ProgramFiles%\\legacy\\legacy.exe", F, T},
      {u"%ProgramFiles%\\app\\app.exe", T, T},
      {u"wow64only.dll", F, T},
      {u"only64.exe", F, T},
      // The export leaves the system folders alone.
      {u"c:\\windows\\system32\\wow64only.dll", F, F},
  };
  RunTable(rows);
}

// Texts as they are found on real machines, each beside a near neighbour
// that keeps its answer.
TEST(ValidateReference, TextsOfRealMachines) {
  const Row rows[] = {
      // Service image paths in the NT namespace: the "?" of \??\ is no
      // wildcard, so the path is judged, also with arguments or once a
      // variable has expanded to it.
      {u"\\??\\C:\\Drivers\\gone.sys", F, F},
      {u"\\??\\C:\\Drivers\\gone.sys -x", F, F},
      {u"%GONE_DRIVER%", F, F},
      {u"\\??\\C:\\Windows\\System32\\shell32.dll", T, T},
      // A real pattern behind the prefix still stands for its folder.
      {u"\\??\\c:\\data\\report?.doc", T, T},
      {u"\\??\\c:\\missing\\report?.doc", F, F},

      // rundll32: the first argument is judged by the DLL it names, not cut
      // after a program named in the arguments ...
      {u"rundll32.exe shell32.dll,ShellExec_RunDLL notepad.exe C:\\Data\\a.txt", T, T},
      {u"rundll32.exe shell32.dll,ShellExec_RunDLL notepad.exe C:\\Data\\missing.txt", F, F},
      {u"rundll32.exe shell32.dll,ShellExec_RunDLL missingprog.exe", F, F},
      {u"rundll32 shell32.dll,Control_RunDLL C:\\Tools\\panel.cpl,1", T, T},
      {u"rundll32 missing.dll,Entry C:\\Tools\\panel.cpl,1", T, T},
      // ... and the pieces of an unquoted DLL path with a blank are no
      // arguments.
      {u"rundll32 C:\\Acme\\sub dir\\y.dll,Entry", T, T},
      {u"rundll32 C:\\Acme\\sub dir\\gone.dll,Entry", F, F},
      {u"rundll32 C:\\Acme\\sub dir\\y.dll,Entry C:\\Data\\missing.txt", F, F},

      // The cut after a program extension happens only where it ends a name.
      {u"C:\\Acme\\my.exec\\run.exe /x", T, T},
      {u"C:\\Acme\\my.exec\\gone.exe /x", F, F},
      {u"C:\\Acme\\x.exe.bak /x", T, T},
      {u"C:\\Acme\\x.exe.gone /x", F, F},
      {u"C:\\Acme\\data.axml /x", T, T},
      {u"c:\\dir.exe\\app.dll /x", F, F},
      {u"c:\\program files\\app\\app.exe /x", T, T},
      {u"c:\\program files\\app\\filter.ax /x", T, T},

      // App Paths values in quotes, or to be expanded, as installers write
      // them; a REG_SZ value is taken as it stands.
      {u"quoted.exe", T, T},
      {u"expand.exe", T, T},
      {u"registered.exe", T, T},
      {u"literal.exe", F, F},

      // file: URLs are percent-decoded; other texts keep their "%".
      {u"file:///C:/Program%20Files/Acme/help.htm", T, T},
      {u"file:///C:/Program%20Files/Acme/gone.htm", F, F},
      {u"file:///C:/Program%20Files/legacy/legacy.exe", F, T},
      {u"file:///c:/data/my%20docs/b.txt", T, T},
      {u"c:\\data\\my%20docs\\b.txt", F, F},

      // A variable this process does not define leaves the folder unknown:
      // not judged, never judged by the bare name behind it. A defined one
      // still leads to a verdict.
      {u"%ACME_UNDEFINED%\\agent.exe", T, T},
      {u"\"%ACME_UNDEFINED%\\agent.exe\" /tray", T, T},
      {u"rundll32.exe %ACME_UNDEFINED%\\hook.dll,Start", T, T},
      {u"%TOOLS%\\gone.exe", F, F},
      {u"%TOOLS%\\gone.exe %ACME_UNDEFINED%", F, F},
  };
  RunTable(rows);
}

// A quoted program, the usual form of Run entries, service images and
// file-type commands, keeps its closing quote through the cut after its
// extension and is judged by the path between the quotes. Each gone file
// sits beside its neighbour that is there; a text whose quote does not
// close right after the extension is not judged.
TEST(ValidateReference, QuotedPrograms) {
  const Row rows[] = {
      // With and without arguments, each kind of program.
      {u"\"C:\\Acme\\Quoted\\app.exe\"", T, T},
      {u"\"C:\\Gone\\app.exe\"", F, F},
      {u"\"C:\\Acme\\Quoted\\app.exe\" /x", T, T},
      {u"\"C:\\Gone\\app.exe\" /x", F, F},
      {u"\"C:\\Acme\\Quoted\\app.exe\"/x", T, T},
      {u"\"C:\\Gone\\app.exe\"/x", F, F},
      {u"\"C:\\Acme\\Quoted\\lib.dll\"", T, T},
      {u"\"C:\\Gone\\lib.dll\"", F, F},
      {u"\"C:\\Acme\\Quoted\\lib.dll\",Entry", T, T},
      {u"\"C:\\Gone\\lib.dll\",Entry", F, F},
      {u"\"C:\\Acme\\Quoted\\icons.dll\",-101", T, T},
      {u"\"C:\\Gone\\icons.dll\",-101", F, F},
      {u"\"C:\\Acme\\Quoted\\driver.sys\"", T, T},
      {u"\"C:\\Gone\\driver.sys\"", F, F},
      {u"\"C:\\Acme\\Quoted\\driver.sys\" -boot", T, T},
      {u"\"C:\\Gone\\driver.sys\" -boot", F, F},
      {u"\"C:\\Acme\\Quoted\\control.ocx\"", T, T},
      {u"\"C:\\Gone\\control.ocx\"", F, F},
      {u"\"C:\\Acme\\Quoted\\control.ocx\" /register", T, T},
      {u"\"C:\\Gone\\control.ocx\" /register", F, F},
      // ".ax" keeps its quote with the one character the cut takes after it:
      // judged already, and unchanged.
      {u"\"C:\\Acme\\Quoted\\filter.ax\"", T, T},
      {u"\"C:\\Gone\\filter.ax\"", F, F},
      {u"\"C:\\Acme\\Quoted\\filter.ax\" /s", T, T},
      {u"\"C:\\Gone\\filter.ax\" /s", F, F},
      // The one character after ".ax" that the cut keeps may be a blank
      // before the closing quote, and that quote is kept too.
      {u"\"C:\\Acme\\Quoted\\filter.ax \" /s", T, T},
      {u"\"C:\\Gone\\filter.ax \" /s", F, F},
      // Blanks in the path, and a quoted argument after the program.
      {u"\"C:\\Program Files\\App\\app.exe\" -tray", T, T},
      {u"\"C:\\Program Files\\Gone\\app.exe\" -tray", F, F},
      {u"\"C:\\Acme\\Quoted\\app.exe\" \"C:\\Gone\\data.txt\"", T, T},
      {u"\"C:\\Gone\\app.exe\" \"C:\\Data\\a.txt\"", F, F},
      // Variables: expanded once the quotes are gone.
      {u"\"%ProgramFiles%\\App\\app.exe\" -tray", T, T},
      {u"\"%ProgramFiles%\\Gone\\app.exe\" -tray", F, F},
      {u"\"%SystemRoot%\\System32\\shell32.dll\",-1", T, T},
      {u"\"%SystemRoot%\\System32\\gone.dll\",-1", F, F},
      // Under WOW64 the other Program Files folder is looked in as well.
      {u"\"C:\\Program Files\\Legacy\\legacy.exe\" /x", F, T},
      {u"\"C:\\Program Files (x86)\\x64\\x64.exe\" /x", F, T},
      {u"\"%ProgramFiles%\\Legacy\\legacy.exe\" /x", F, T},
      {u"\"C:\\Program Files (x86)\\Gone\\gone.exe\" /x", F, F},
      // A bare name in quotes is looked for as the bare name is.
      {u"\"notepad.exe\" /p", T, T},
      {u"\"missingprog.exe\" /x", F, F},
      // What is not judged unquoted is not judged quoted: a share, a
      // network drive, a variable this process does not define; and a file
      // Windows File Protection lists counts as there.
      {u"\"\\\\server\\share\\gone.exe\" /x", T, T, Touch::kNoNetwork},
      {u"\"n:\\missing\\app.exe\" /x", T, T},
      {u"\"%ACME_UNDEFINED%\\gone.exe\" /x", T, T},
      {u"\"c:\\windows\\system32\\protected.dll\",Entry", T, T},
      // The quote closes elsewhere: not judged. A text that begins without
      // a quote is judged by the path before its stray quote.
      {u"\"C:\\Gone\\app.exe /x\"", T, T, Touch::kOneExistsCheck},
      {u"\"C:\\Gone\\app.exe \" /x", T, T, Touch::kOneExistsCheck},
      {u"\"C:\\Gone\\lib.dll\\data.txt\"", T, T, Touch::kOneExistsCheck},
      {u"\"C:\\Gone\\app.exe,1\"", T, T, Touch::kOneExistsCheck},
      {u"\"C:\\Gone\\app.exe", T, T, Touch::kOneExistsCheck},
      {u"C:\\Gone\\app.exe\" /x", F, F},
      {u"C:\\Acme\\Quoted\\app.exe\" /x", T, T},
      // A quoted rundll32 line's DLL is judged the same way, through the
      // rundll32 line's own check of each argument tail.
      {u"rundll32.exe \"C:\\Acme\\sub dir\\y.dll\",Entry", T, T},
      {u"rundll32.exe \"C:\\with blank\\gone.dll\",Entry", F, F},
      {u"rundll32.exe \"C:\\with blank\\gone.dll\",Entry C:\\Tools\\panel.cpl,1", T, T},
  };
  RunTable(rows, [](Model& model) {
    for (const char16_t* file : {u"app.exe", u"lib.dll", u"icons.dll", u"driver.sys",
                                 u"control.ocx", u"filter.ax"}) {
      model.AddFile(std::u16string(u"c:\\acme\\quoted\\") + file);
    }
  });
}

// A missing C:\... path is not found through a file called C in the
// current folder: no prefix shorter than the drive root is looked up.
TEST(ValidateReference, NoPrefixShorterThanTheRootIsLookedUp) {
  const Row rows[] = {
      {u"C:\\Gone\\x.dll", F, F},
      {u"c:\\gone\\x.dll /x", F, F},
      {u"C:\\Gone\\readme.txt", F, F},
      {u"c:\\tools\\panel.cpl,1", T, T},  // still found by its prefix
  };
  RunTable(
      rows,
      [](Model& model) {
        model.SetCurrentDirectory(u"c:\\temp");
        model.AddFile(u"c:\\temp\\c");
      },
      [](const Model& model) {
        for (const test_platform::Call& call : model.CallsTo(Fn::kGetFileAttributes)) {
          EXPECT_GE(call.text.size(), 3u) << Narrow(call.text);
        }
      });
}

// Nothing carries over from one call to the next: a name whose qualified
// path does not fit in MAX_PATH (PathSearchAndQualify then answers success
// and writes nothing) gets one answer, whatever was asked before it.
TEST(ValidateReference, SameTextSameAnswerWhateverWasAskedBefore) {
  const std::u16string deep = u"c:\\refcheck\\current";
  const std::u16string tooLong = u"x/" + std::u16string(240, u'a') + u".exe";
  for (bool wow64 : {false, true}) {
    SCOPED_TRACE(wow64 ? "under WOW64" : "without WOW64");
    Model& model = reference_machine::Build(wow64);
    model.AddFile(deep + u"\\sub\\tool.exe");
    model.SetCurrentDirectory(deep);
    // The texts asked before, with their own answers: qualified to a file
    // that exists, to one that is missing, and to a folder.
    const struct {
      const char16_t* text;
      bool expected;
    } before[] = {
        {u"sub/tool.exe", T},
        {u"sub/gone.exe", F},
        {u"sub/", T},
        {u"x/y.exe", F},
    };
    EXPECT_FALSE(Validate(tooLong, kExport));
    for (const auto& earlier : before) {
      SCOPED_TRACE(Narrow(earlier.text));
      EXPECT_EQ(Validate(earlier.text, kExport), earlier.expected);
      EXPECT_FALSE(Validate(tooLong, kExport));
    }
    EXPECT_GT(model.Count(Fn::kPathSearchAndQualify), 0);
  }
}

// Folders that tell letter case apart (as Windows allows per folder): every
// question is asked in the caller's letter case, so a file named there in its
// own case is found on every road the text takes, where lower-cased
// questions would miss it and report it missing ("false lower-cased" marks
// those rows). Whatever the lower-cased text finds as a whole answers true.
TEST(ValidateReference, FoldersThatTellCaseApart) {
  const std::u16string longArguments = u" /" + std::u16string(1100, u'x');
  const Row rows[] = {
      // The exact path.
      {u"C:\\CaseKept\\App.exe", T, T},
      // The path once its arguments are cut off (false lower-cased).
      {u"C:\\CaseKept\\App.exe /x", T, T},
      {u"C:\\CaseKept\\Tool.dll,Entry", T, T},
      // Quoted (false lower-cased).
      {u"\"C:\\CaseKept\\Notes.txt\"", T, T},
      {u"\"C:\\CaseKept\\Notes.txt\" /x", T, T},
      {u"\"C:\\CaseKept\\App.exe\" /x", T, T},
      // The drive-root search: no program extension to cut after (false lower-cased).
      {u"C:\\CaseKept\\Notes.txt /x", T, T},
      {u"C:\\CaseKept\\Notes.txt" + longArguments, T, T},  // over 1039 characters
      // rundll32 lines: the DLL, and the file after the entry point (false lower-cased).
      {u"rundll32 C:\\CaseKept\\Tool.dll,Entry", T, T},
      {u"rundll32.exe C:\\CaseKept\\Tool.dll,Entry /x", T, T},
      {u"\"rundll32\" C:\\CaseKept\\Tool.dll,Entry C:\\CaseKept\\Notes.txt", T, T},
      // Variables: the value keeps its own case, the rest the caller's (was
      // false).
      {u"%CaseDir%\\App.exe", T, T},
      {u"%casedir%\\App.exe /x", T, T},
      {u"\"%CaseDir%\\Notes.txt\"", T, T},
      // A file URL and an indirect string (false lower-cased).
      {u"file:///C:/CaseKept/App.exe", T, T},
      {u"file:///C:/CaseKept/%4Fther.txt", T, T},  // %4F is a capital O
      {u"@C:\\CaseKept\\Tool.dll,-101", T, T},
      // A pattern stands for its folder; a name without its ".exe" (false lower-cased).
      {u"C:\\CaseKept\\Sub\\*.txt", T, T},
      {u"C:\\CaseKept\\Prog", T, T},
      // Under WOW64 the other view's Program Files, in the caller's case
      // (false lower-cased there); without WOW64 there is no such file.
      {u"C:\\Program Files\\CaseKept\\App.exe /x", F, T},
      // A bare name on the search path (false lower-cased).
      {u"Found.exe", T, T},
      {u"Found.exe /x", T, T},
      // Another spelling of a name is another file there.
      {u"c:\\casekept\\app.exe", F, F},
      {u"C:\\CaseKept\\APP.exe /x", F, F},
      {u"\"C:\\CaseKept\\APP.exe\" /x", F, F},
      {u"C:\\CaseKept\\Gone.exe /x", F, F},
      {u"rundll32 C:\\CaseKept\\tool.dll,Entry", F, F},
      // The lower-cased text as a whole is a file: true, as it always was,
      // though it is not the file named.
      {u"C:\\CaseKept\\lower.exe", T, T},
      {u"C:\\CaseKept\\Icon.dll,1", T, T},
      // But a part of it (the path cut after its program) is asked only as
      // written: the file named is not there. (This read true before, when
      // the lower-cased c:\casekept\lower.exe was asked.)
      {u"C:\\CaseKept\\Lower.exe /x", F, F},
  };
  RunTable(rows, [](Model& model) {
    model.AddFolder(u"c:\\casekept");
    model.SetCaseSensitiveFolder(u"c:\\casekept");
    model.AddFile(u"c:\\casekept\\App.exe");
    model.AddFile(u"c:\\casekept\\Tool.dll");
    model.AddFile(u"c:\\casekept\\Notes.txt");
    model.AddFile(u"c:\\casekept\\Other.txt");
    model.AddFile(u"c:\\casekept\\Prog.exe");
    model.AddFolder(u"c:\\casekept\\Sub");
    model.AddFile(u"c:\\casekept\\Sub\\a.txt");
    model.AddFile(u"c:\\casekept\\lower.exe");
    model.AddFile(u"c:\\casekept\\icon.dll,1");
    model.SetEnv(u"CaseDir", u"C:\\CaseKept");
    // The 32-bit view of Program Files, as a process under WOW64 sees it.
    model.AddFolder(u"c:\\program files (x86)\\casekept");
    model.SetCaseSensitiveFolder(u"c:\\program files (x86)\\casekept");
    model.AddFile(u"c:\\program files (x86)\\casekept\\App.exe");
    model.AddFolder(u"c:\\found");
    model.SetCaseSensitiveFolder(u"c:\\found");
    model.AddFile(u"c:\\found\\Found.exe");
    model.AddSearchFolder(u"c:\\found");
  });
}

TEST(ValidateReference, EachOption) {
  constexpr ValidationOptions kSwapSystemFolders{};
  constexpr ValidationOptions kProgramFilesOnly{.wow64ProgramFilesOnly = true};
  constexpr ValidationOptions kCheckNetwork{.skipSystemFolders = true, .checkNetworkPaths = true};
  const Row rows[] = {
      // skipSystemFolders false: system32 and syswow64 are swapped too.
      {u"c:\\windows\\system32\\wow64only.dll", F, T, Touch::kAny, kSwapSystemFolders},
      {u"c:\\windows\\system32\\missing.dll", F, F, Touch::kAny, kSwapSystemFolders},
      // wow64ProgramFilesOnly: only texts naming "program files" are swapped.
      {u"c:\\windows\\system32\\wow64only.dll", F, F, Touch::kAny, kProgramFilesOnly},
      {u"c:\\program files\\legacy\\legacy.exe", F, T, Touch::kAny, kProgramFilesOnly},
      {u"c:\\program files (x86)\\x64\\x64.exe", F, T, Touch::kAny, kProgramFilesOnly},
      // checkNetworkPaths: a network path is looked at after all.
      {u"\\\\server\\share\\here.txt", T, T, Touch::kAny, kCheckNetwork},
      {u"\\\\server\\share\\missing.txt", F, F, Touch::kAny, kCheckNetwork},
      {u"\"\\\\server\\share\\missing.txt\"", F, F, Touch::kAny, kCheckNetwork},
      {u"\\\\server\\share\\missing.txt", T, T, Touch::kNothing, kExport},
  };
  RunTable(rows);
}

TEST(ValidateReference, ArgumentWalk) {
  constexpr ValidationOptions kArgs{.skipSystemFolders = true, .checkArguments = true};
  const Row rows[] = {
      {u"c:\\tools\\tool.exe c:\\missing\\data.txt", F, F, Touch::kAny, kArgs},
      {u"c:\\tools\\tool.exe /opt c:\\missing\\data.txt", F, F, Touch::kAny, kArgs},
      {u"c:\\tools\\tool.exe c:\\missing\\x.exe -y", F, F, Touch::kAny, kArgs},
      // Every argument there: the whole line goes on uncut and is found by
      // its prefix c:\tools\tool.exe.
      {u"c:\\tools\\tool.exe c:\\data\\a.txt", T, T, Touch::kAny, kArgs},
      // The program itself is not an argument.
      {u"c:\\missing\\tool.exe c:\\data\\a.txt", F, F, Touch::kAny, kArgs},
      // A missing argument with a blank and no ".exe" may be completed by a
      // later one, so the walk goes on.
      {u"c:\\tools\\tool.exe c:\\missing dir\\x.txt", T, T, Touch::kAny, kArgs},
      // Missing but protected: the walk goes on.
      {u"c:\\tools\\tool.exe c:\\windows\\system32\\protected.dll", T, T, Touch::kAny, kArgs},
      // Quoted arguments.
      {u"\"c:\\tools\\tool.exe\" \"c:\\missing\\data.txt\"", F, F, Touch::kAny, kArgs},
      {u"\"c:\\tools\\tool.exe\" \"c:\\missing dir\\data.txt\"", F, F, Touch::kAny, kArgs},
      {u"\"c:\\tools\\tool.exe\" \"c:\\data\\my docs\\b.txt\"", T, T, Touch::kAny, kArgs},
      {u"\"c:\\tools\\tool.exe\" \"\"", T, T, Touch::kAny, kArgs},
      {u"\"c:\\tools\\tool.exe /x", T, T, Touch::kAny, kArgs},
      {u"c:\\tools\\tool.exe \"c:\\missing dir\\data.txt\"", F, F, Touch::kAny, kArgs},
      // Uncut, the name road keeps only the program of "name.exe -x".
      {u"registered.exe -x", T, T, Touch::kAny, kArgs},
      {u"notepad.exe -x", T, T, Touch::kAny, kArgs},
      {u"missingprog.exe -x", F, F, Touch::kAny, kArgs},
      // Arguments on a share are not probed.
      {u"c:\\tools\\tool.exe \\\\server\\share\\missing.txt", T, T, Touch::kNoNetwork, kArgs},
      {u"\"c:\\tools\\tool.exe\" \"\\\\server\\share\\missing dir\\x.txt\"", T, T,
       Touch::kNoNetwork, kArgs},
  };
  RunTable(rows);
}

// 260 characters are resolved, 261 to 1039 are not judged, and above that
// only a drive-rooted path is probed.
TEST(ValidateReference, Lengths) {
  const std::u16string folder = u"c:\\missing\\";
  auto path = [&](size_t length) {
    std::u16string text = folder + std::u16string(length - folder.size() - 4, u'a') + u".txt";
    EXPECT_EQ(text.size(), length);
    return text;
  };
  struct LengthRow {
    std::u16string text;
    bool expected;
  };
  const std::u16string oneBackslash = u"c:" + std::u16string(1100, u'a') + u"\\x.txt";
  const std::u16string longArguments = u"c:\\data\\a.txt " + std::u16string(1100, u'a');
  const std::u16string programAndArguments =
      u"c:\\program files\\app\\app.exe " + std::u16string(280, u'x');
  const std::u16string missingAndArguments =
      u"c:\\program files\\app\\gone.exe " + std::u16string(280, u'x');
  const LengthRow rows[] = {
      {path(260), F},
      {path(261), T},
      {path(1039), T},
      {path(1040), F},
      {path(5000), F},
      {oneBackslash, T},
      {longArguments, T},  // probed, found by its prefix
      {programAndArguments, T},
      {missingAndArguments, F},  // measured after the cut
  };
  for (const LengthRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.text.size() << " characters");
    // Long texts are probed at every prefix; the log would only cost memory.
    reference_machine::Build(false).SetCallLog(false);
    EXPECT_EQ(Validate(row.text, kExport), row.expected);
  }
}

// An expansion that needs 2048 characters or more is not used.
TEST(ValidateReference, OverlongExpansionLeavesTheTextAsItWas) {
  Model& model = reference_machine::Build(false);
  model.SetEnv(u"BIG", std::u16string(3000, u'x'));
  // Expanded, this would be a 3000-character path probed as missing.
  EXPECT_TRUE(Validate(u"%DATA%\\missing.txt%BIG%", kExport));
  EXPECT_EQ(model.Count(Fn::kExpandEnvironmentStrings), 1);
  // A single "%" is no reference at all.
  model.ClearCalls();
  EXPECT_FALSE(Validate(u"c:\\data\\100%.txt", kExport));
  EXPECT_EQ(model.Count(Fn::kExpandEnvironmentStrings), 0);
}

// Whatever passes out of the layers beneath ends the validation with true.
TEST(ValidateReference, ErrorsAnswerTrue) {
  for (const char16_t* text : {u"stale.exe", u"rundll32 stale.exe,Entry"}) {
    SCOPED_TRACE(Narrow(text));
    Model& model = reference_machine::Build(false);
    EXPECT_FALSE(Validate(text, kExport));
    model.OnRegistryQuery([](Model&) { throw std::runtime_error("registry went away"); });
    EXPECT_TRUE(Validate(text, kExport));
    EXPECT_GT(model.Count(Fn::kRegQueryValueEx), 0);
  }
}

// --- The cut after the program's extension -------------------------------------

TEST(CutAfterExtension, CutsFourCharactersAfterTheFirstMatchThatEndsAName) {
  test_platform::ResetModel();
  struct {
    const char16_t* command;
    const char16_t* extension;
    bool cut;
    const char16_t* after;
  } cases[] = {
      {u"c:\\app\\tool.exe /x", u".exe", true, u"c:\\app\\tool.exe"},
      {u"C:\\APP\\TOOL.EXE /X", u".exe", true, u"c:\\app\\tool.exe"},
      {u"c:\\app\\tool.exe /x", u".EXE", true, u"c:\\app\\tool.exe"},
      // Nothing after the extension, or the match at the very start: no cut,
      // but the command is lower-cased all the same.
      {u"C:\\APP\\TOOL.EXE", u".exe", false, u"c:\\app\\tool.exe"},
      {u".EXE /x", u".exe", false, u".exe /x"},
      {u"c:\\app\\tool.exe", u".dll", false, u"c:\\app\\tool.exe"},
      // One character more than the extension is enough.
      {u"a.exe ", u".exe", true, u"a.exe"},
      // The first occurrence that ends a name counts: one followed by the
      // end, white space, a quote, a comma or a separator ...
      {u"c:\\dir.exe\\app.dll /x", u".exe", true, u"c:\\dir.exe"},
      {u"c:\\dir.exe/app.dll /x", u".exe", true, u"c:\\dir.exe"},
      // A quoted program keeps its closing quote when it follows right
      // after the cut, and only then.
      {u"\"c:\\app\\a.exe\" /x", u".exe", true, u"\"c:\\app\\a.exe\""},
      {u"\"C:\\APP\\A.EXE\"", u".exe", true, u"\"c:\\app\\a.exe\""},
      {u"\"c:\\app\\a.dll\",Entry", u".dll", true, u"\"c:\\app\\a.dll\""},
      {u"\"c:\\app\\f.ax\" /s", u".ax", true, u"\"c:\\app\\f.ax\""},
      {u"\"c:\\app\\a.exe /x\"", u".exe", true, u"\"c:\\app\\a.exe"},
      {u"\"c:\\app\\a.exe,1\"", u".exe", true, u"\"c:\\app\\a.exe"},
      {u"\"c:\\x.dll\\y.txt\"", u".dll", true, u"\"c:\\x.dll"},
      {u"\"\"c:\\app\\a.exe\" /x", u".exe", true, u"\"\"c:\\app\\a.exe"},
      {u"c:\\app\\a.exe\" /x", u".exe", true, u"c:\\app\\a.exe"},
      {u"c:\\x\\a.dll,-21787", u".dll", true, u"c:\\x\\a.dll"},
      {u"c:\\app\\a.exe\t/x", u".exe", true, u"c:\\app\\a.exe"},
      // ... not one inside a name.
      {u"c:\\acme\\my.exec\\run.exe /x", u".exe", true, u"c:\\acme\\my.exec\\run.exe"},
      {u"c:\\x.exe.d\\y.exe -z", u".exe", true, u"c:\\x.exe.d\\y.exe"},
      {u"c:\\acme\\x.exe.bak /x", u".exe", false, u"c:\\acme\\x.exe.bak /x"},
      {u"c:\\acme\\data.axml /x", u".ax", false, u"c:\\acme\\data.axml /x"},
      {u"c:\\a.exe1 /x", u".exe", false, u"c:\\a.exe1 /x"},
      // Where the first such occurrence is at the start, nothing is cut.
      {u".exe x.exe /y", u".exe", false, u".exe x.exe /y"},
      // The cut length is four whatever the extension: ".ax" keeps one more.
      {u"c:\\f\\filter.ax /s", u".ax", true, u"c:\\f\\filter.ax "},
      {u"c:\\f\\filter.ax", u".ax", false, u"c:\\f\\filter.ax"},
      {u"c:\\f\\f.ax ", u".ax", false, u"c:\\f\\f.ax "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command, c.command + std::char_traits<char16_t>::length(c.command)));
    CString command(c.command);
    EXPECT_EQ(pathcheck::CutAfterExtension(command, CString(c.extension)), c.cut);
    EXPECT_EQ(std::u16string(command.c_str(), command.GetLength()), std::u16string(c.after));
  }
}

}  // namespace
