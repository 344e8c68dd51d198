// refcheck-image check as its users run it: the verdicts on an image for a
// table of texts, the library's alone (--library-only) and with the
// program's extra checks, in the words and exit statuses of refcheck.exe
// check; the output formats; usage errors; the hive problems.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_line.h"
#include "platform/offline/utf.h"
#include "platform/platform_offline.h"
#include "program.h"
#include "support/hives/test_image.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunProgram(const std::vector<std::string>& args, const std::string& input = "") {
  std::ostringstream out, err;
  std::istringstream in(input);
  const int status = image::RunImageProgram(args, in, out, err);
  offline::UseImage(nullptr);
  return Outcome{status, out.str(), err.str()};
}

// The program's version, as --version says it.
std::string Version() {
  const std::string line = RunProgram({"--version"}).out;  // "refcheck-image 1.0.0\n"
  return line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 2);
}

class ImageCheck : public ::testing::Test {
 protected:
  ImageCheck() : image_(hives::TestImage::Windows(true)) {
    image_.AddFile("Program Files/Acme/acme.exe");
    image_.AddFile("Program Files (x86)/Old/old.exe");
    image_.AddFile("Windows/SysWOW64/only32.dll");
    image_.AddFile("Windows/SysWOW64/shell32.dll");
    image_.AddFile("Windows/SysWOW64/rundll32.exe");
    image_.AddFile("Windows/System32/only64.dll");
    image_.AddFile("Windows/notepad.exe");
    image_.AddFile("Users/alice/AppData/Roaming/Acme/config.ini");
    image_.software.SetString(u"Microsoft\\Windows\\CurrentVersion\\App Paths\\registered.exe", u"",
                              u"C:\\Program Files\\Acme\\acme.exe");
    image_.WriteHives();
    std::ofstream(drive_.Path() + "/game.exe") << "MZ";
    image_.AddSymlink("Users/alice/Games", drive_.Path());        // into drive D:
    image_.AddSymlink("Users/alice/Desktop", elsewhere_.Path());  // out of the image
  }

  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args{"check", "--image", image_.Root(), "--user", "alice", "--drive",
                                  "D=" + drive_.Path()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  hives::TestImage image_;
  hives::TempFolder drive_;
  hives::TempFolder elsewhere_;
};

TEST_F(ImageCheck, WithLibraryOnlyEachTextGetsTheLibrarysVerdictOnTheImage) {
  struct Row {
    const char* text;
    const char* verdict;
  };
  const Row rows[] = {
      // Files that are there, as a 32-bit program on the image sees them.
      {"C:\\Program Files\\Acme\\acme.exe /run", "found"},
      {"\"C:\\Program Files\\Acme\\acme.exe\" /tray", "found"},
      {"%ProgramFiles%\\Old\\old.exe", "found"},
      {"%ProgramW6432%\\Acme\\acme.exe", "found"},
      {"C:\\Windows\\System32\\only32.dll", "found"},
      {"C:\\Windows\\Sysnative\\only64.dll", "found"},
      {"%APPDATA%\\Acme\\config.ini", "found"},
      {"notepad.exe", "found"},
      {"shell32.dll", "found"},
      {"rundll32.exe shell32.dll,Control_RunDLL", "found"},
      {"D:\\game.exe", "found"},
      {"C:\\Users\\alice\\Games\\game.exe", "found"},
      // A short name the mount does not list is not judged missing.
      {"C:\\PROGRA~1\\Acme\\acme.exe", "unconfirmed"},
      // The library finds them in ways the program does not repeat: the
      // other Program Files folder, App Paths.
      {"C:\\Program Files\\Old\\old.exe", "unconfirmed"},
      {"registered.exe", "unconfirmed"},
      // Shown missing.
      {"C:\\Program Files\\Gone\\gone.exe", "missing"},
      {"C:\\Windows\\System32\\only64.dll", "missing"},
      {"gone.exe", "missing"},
      {"D:\\gone.exe", "missing"},
      {"C:\\Users\\alice\\Games\\gone.exe", "missing"},
      {"C:\\ProgramData\\Acme\\missing.txt", "missing"},
      {"\"C:\\Program Files\\Gone\\gone.exe\" /x", "missing"},
      // Texts nobody examines, a drive the image does not map among them: a
      // quote that closes after a blank is one.
      {"\"C:\\Program Files\\Gone\\gone.exe \" /x", "unconfirmed"},
      {"E:\\Games\\game.exe", "not-judged"},
      // Through a link out of the image: the library does not judge it, and
      // the program, which asks only whether the drive is mapped, has not
      // seen the file.
      {"C:\\Users\\alice\\Desktop\\game.exe", "unconfirmed"},
      {"\"C:\\Users\\alice\\Desktop\\notes.txt\"", "unconfirmed"},
      {"\"E:\\Data\\report.txt\"", "not-judged"},
      {"rundll32.exe E:\\x.dll,Run", "not-judged"},
      {"start E:\\tools\\x.exe", "not-judged"},
      {"http://example.com/x", "not-judged"},
      {"\\\\server\\share\\x.exe", "not-judged"},
      {"\"%1\" %*", "not-judged"},
  };
  std::vector<std::string> texts;
  std::string expected;
  bool anyMissing = false;
  for (const Row& row : rows) {
    texts.push_back(row.text);
    expected += std::string(row.verdict) + "  " + row.text + "\n";
    anyMissing = anyMissing || std::string(row.verdict) == "missing";
  }
  texts.insert(texts.begin(), "--library-only");
  const Outcome run = RunProgram(Args(texts));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.status, anyMissing ? 1 : 0);
}

// The program's own checks run on the image as refcheck check runs them on
// the machine: each row a text the library alone judges otherwise.
TEST_F(ImageCheck, TheExtraChecksCorrectTheLibraryOnTheImage) {
  struct Row {
    const char* text;
    const char* line;
  };
  const Row rows[] = {
      {"C:\\Windows\\System32\\only64.dll",
       "found  C:\\Windows\\System32\\only64.dll  [found in the native system folder (Sysnative)]"},
      {"\"C:\\Program Files\\Gone\\gone.exe \" /x",
       "missing  \"C:\\Program Files\\Gone\\gone.exe \" /x  [quoted program path checked alone]"},
      {"C:\\Windows\\System32\\rundll32.exe gone.dll,Run",
       "missing  C:\\Windows\\System32\\rundll32.exe gone.dll,Run  [rundll32's DLL checked alone]"},
      {"\"E:\\Data\\report.txt\"", "not-judged  \"E:\\Data\\report.txt\"  [quoted program path checked alone]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Outcome run = RunProgram(Args({row.text}));
    EXPECT_EQ(run.out, std::string(row.line) + "\n");
    EXPECT_EQ(run.status, std::string(row.line).rfind("missing", 0) == 0 ? 1 : 0);
  }
}

TEST_F(ImageCheck, NothingMissingIsStatusZeroAndQuietPrintsOnlyWhatIsMissing) {
  Outcome run = RunProgram(Args({"notepad.exe", "D:\\game.exe"}));
  EXPECT_EQ(run.status, 0);
  run = RunProgram(Args({"--quiet", "notepad.exe", "C:\\gone.txt"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "missing  C:\\gone.txt\n");
}

TEST_F(ImageCheck, JsonAndCsvCarryTheSameVerdicts) {
  Outcome run = RunProgram(Args({"--json", "notepad.exe", "C:\\gone.txt"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "{\"command\":\"check\",\"format_version\":1,\"program\":\"refcheck-image\",\"program_version\":\"" +
                Version() + "\",\"wow64\":true,\"results\":["
            "{\"text\":\"notepad.exe\",\"verdict\":\"found\",\"check\":\"library\"},"
            "{\"text\":\"C:\\\\gone.txt\",\"verdict\":\"missing\",\"check\":\"library\"}],"
            "\"summary\":{\"checked\":2,\"judged\":2,\"missing\":1}}\n");
  run = RunProgram(Args({"--csv", "C:\\a, b.txt"}));
  EXPECT_EQ(run.out, "text,verdict,check\r\n\"C:\\a, b.txt\",missing,library\r\n");
}

TEST_F(ImageCheck, TextsComeFromStandardInputOrAFile) {
  Outcome run = RunProgram(Args({"-"}), "notepad.exe\r\n\n   \nC:\\gone.txt\n");
  EXPECT_EQ(run.out, "found  notepad.exe\nmissing  C:\\gone.txt\n");
  const std::string file = drive_.Path() + "/texts.txt";
  // UTF-16 LE with its byte-order mark: "notepad.exe\n".
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("notepad.exe\n")) utf16 += std::string{c, '\0'};
  std::ofstream(file, std::ios::binary) << utf16;
  run = RunProgram(Args({"--input", file}));
  EXPECT_EQ(run.out, "found  notepad.exe\n");
  run = RunProgram(Args({"-"}), std::string("a\0b\n", 4));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "refcheck-image: standard input line 1 holds a NUL character: this is not UTF-8 text (UTF-16 needs a "
            "byte-order mark)\n");
}

// Names on this machine are bytes: an image, a user or an input file whose
// name is not UTF-8 is still found, and a text that is not shows what it
// holds instead of being judged after a silent replacement.
TEST_F(ImageCheck, NamesThatAreNotUtf8ComeThroughByteForByte) {
  const std::string latin1 = drive_.Path() + "/f\xFCr";
  std::filesystem::create_symlink(image_.Root(), latin1);
  std::ofstream(drive_.Path() + "/list-\xFC.txt") << "notepad.exe\n";
  Outcome run = RunProgram({"check", "--image", latin1, "--input", drive_.Path() + "/list-\xFC.txt"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "found  notepad.exe\n");
  run = RunProgram({"check", "--image", latin1, "C:\\gone\\f\xFCr.exe"});
  EXPECT_EQ(run.out, "missing  C:\\gone\\f\\x{DCFC}r.exe\n");

  const struct {
    std::string in;
    std::wstring out;
  } arguments[] = {
      {"plain", L"plain"},
      {"J\xC3\xBCrgen \xF0\x9F\x98\x80", L"J\x00FCrgen \xD83D\xDE00"},
      {"f\xFCr", L"f\xDCFCr"},
      {"\xC3\x28", L"\xDCC3("},
      {"\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},  // an encoded surrogate is three bytes
      {"cut \xE2\x82", L"cut \xDCE2\xDC82"},
  };
  for (const auto& a : arguments) {
    SCOPED_TRACE(a.in);
    const std::vector<std::wstring> wide = image::WideArguments({a.in});
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0], a.out);
    EXPECT_EQ(image::PathOf(wide[0]), a.in);
  }
}

TEST_F(ImageCheck, AnInputThatIsNoFileIsRefusedSayingWhatItIs) {
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {drive_.Path(), "it is a folder, not a file"},
      {drive_.Path() + "/absent.txt", "no such file"},
      {"/dev/null", "it is a device or a pipe, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome run = RunProgram(Args({"--input", c.path}));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "refcheck-image: cannot read " + c.path + ": " + c.reason + "\n");
  }
}

TEST_F(ImageCheck, UsageAndRuntimeErrorsAreOneLineAndStatusTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {"check", "notepad.exe"},
      {"check", "--image", image_.Root()},
      {"check", "--image", image_.Root(), "--drive", "DD=/x", "a.exe"},
      {"check", "--image", image_.Root(), "--json", "--csv", "a.exe"},
      {"check", "--image", image_.Root(), "--nonsense", "a.exe"},
      {"info", "--image", image_.Root(), "--csv"},
      {"crc", "--image", image_.Root(), "a.exe"},
      {"check", "--image", image_.Root(), "--ansi", "-"},
      {"scan", "--image", image_.Root(), "--place", "nowhere"},
      {"scan", "--image", image_.Root(), "--user"},
      {"check", "--image", image_.Root(), "--user", "mallory", "a.exe"},
      {"check", "--image", image_.Path("nowhere"), "a.exe"},
      {},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    const Outcome run = RunProgram(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.rfind("refcheck-image: ", 0), 0u);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
  }
  const Outcome help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: refcheck-image"), std::string::npos);
}

TEST_F(ImageCheck, HiveProblemsGoToStandardErrorAndTheCheckGoesOn) {
  image_.Remove("Users/alice/NTUSER.DAT");
  const Outcome run = RunProgram(Args({"notepad.exe"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "found  notepad.exe\n");
  EXPECT_EQ(run.err, "refcheck-image: NTUSER.DAT (C:\\Users\\alice\\NTUSER.DAT): missing\n");
}

TEST_F(ImageCheck, InfoSaysWhatWasFound) {
  Outcome run = RunProgram({"info", "--image", image_.Root(), "--user", "alice"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("windows folder       C:\\Windows (64-bit)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("WOW64 system folder  C:\\Windows\\SysWOW64\n"), std::string::npos);
  EXPECT_NE(run.out.find("user                 alice (C:\\Users\\alice)\n"), std::string::npos);
  EXPECT_NE(run.out.find("hive                 SYSTEM (C:\\Windows\\System32\\config\\SYSTEM): read\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("architecture         64-bit, told by the system's environment (PROCESSOR_ARCHITECTURE "
                         "AMD64)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("control set          ControlSet001 (Select\\Current)\n"), std::string::npos) << run.out;
  run = RunProgram({"info", "--json", "--image", image_.Root()});
  EXPECT_NE(run.out.find("\"wow64\":true,\"drives\":[\"C:\\\\\"],\"user\":\"\",\"profiles\":[\"alice\"],"
                         "\"architecture_told_by\":\"the system's environment (PROCESSOR_ARCHITECTURE AMD64)\","
                         "\"control_set\":{\"name\":\"ControlSet001\",\"chosen_by\":\"Select\\\\Current\"}"),
            std::string::npos)
      << run.out;
}

}  // namespace
