// refcheck.exe as a user runs it: each command's output and exit status, with
// standard input, output and error on pipes (so the output is UTF-8).
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "refcheck.h"
#include "scan_places.h"
#include "support/program_runner_win.h"
#include "support/scratch_win.h"
#include "text.h"

namespace host {
namespace {

using scratch::TempFolder;
using Result = scratch::ProgramRun;

std::wstring ThisFolder() { return scratch::TestProgramFolder(); }

Result RunProgram(const std::vector<std::wstring>& args, const std::string& input = std::string()) {
  return scratch::RunRefcheck(args, input);
}

// refcheck.exe of another folder, or with a device as its standard input.
Result RunProgramAt(const std::wstring& exe, const std::vector<std::wstring>& args, const std::string& input,
                    const wchar_t* inputDevice = nullptr) {
  return scratch::RunProgram(exe, args, input, {inputDevice});
}

std::string Utf8(const std::wstring& text) { return ToUtf8(text); }

void ExpectOneLineError(const Result& r) {
  EXPECT_EQ(r.status, 2u);
  EXPECT_EQ(r.out, "");
  ASSERT_GE(r.err.size(), 11u);
  EXPECT_EQ(r.err.rfind("refcheck: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
}

TEST(Program, VersionAndHelp) {
  // The program's version, then the one in the resource of the DLL it loaded:
  // both the project's, as the header has it.
  const Result version = RunProgram({L"--version"});
  EXPECT_EQ(version.status, 0u);
  EXPECT_EQ(version.out, "refcheck " REFCHECK_VERSION_STRING "\nrefcheck.dll " REFCHECK_VERSION_STRING " (" +
                             ToUtf8(ThisFolder()) + "\\refcheck.dll)\n");
  EXPECT_EQ(version.err, "");
  const Result json = RunProgram({L"--version", L"--json"});
  EXPECT_EQ(json.status, 0u);
  const auto head = nlohmann::json::parse(json.out);
  EXPECT_EQ(head["command"], "version");
  EXPECT_EQ(head["format_version"], 1);
  EXPECT_EQ(head["program"], "refcheck");
  EXPECT_EQ(head["program_version"], REFCHECK_VERSION_STRING);
  EXPECT_EQ(head["library_version"], REFCHECK_VERSION_STRING);
  EXPECT_EQ(head["library_path"], ToUtf8(ThisFolder()) + "\\refcheck.dll");
  EXPECT_TRUE(head["library_problem"].is_null());

  const Result help = RunProgram({L"--help"});
  EXPECT_EQ(help.status, 0u);
  EXPECT_NE(help.out.find("Usage: refcheck COMMAND"), std::string::npos);
  for (const wchar_t* command : {L"check", L"scan", L"crc", L"fingerprint", L"info"}) {
    const Result r = RunProgram({command, L"--help"});
    EXPECT_EQ(r.status, 0u) << Utf8(command);
    EXPECT_NE(r.out.find("Usage: refcheck " + Utf8(command)), std::string::npos) << r.out;
  }
}

TEST(Program, UsageErrorsEndInStatus2WithOneLine) {
  ExpectOneLineError(RunProgram({}));
  ExpectOneLineError(RunProgram({L"frobnicate"}));
  ExpectOneLineError(RunProgram({L"scan", L"--place", L"nowhere"}));
  // A list that names no place is refused, not scanned as every place.
  ExpectOneLineError(RunProgram({L"scan", L"--place", L","}));
  ExpectOneLineError(RunProgram({L"check", L"--json", L"--csv", L"x"}));
  ExpectOneLineError(RunProgram({L"crc"}));
}

TEST(Program, RuntimeErrorsEndInStatus2WithOneLine) {
  TempFolder folder(L"refcheck-program-errors");
  ExpectOneLineError(RunProgram({L"check", L"--input", folder.Path() + L"\\absent.txt"}));
  // UTF-16 without its byte-order mark would reach the library cut at the
  // first NUL; it is refused instead.
  ExpectOneLineError(RunProgram({L"check", L"-"}, std::string("C\0:\0\\\0a\0.\0e\0x\0e\0\n\0", 18)));
}

// Every command that takes a file, given things that are no file: each ends
// at once with a message saying what the thing is, never waiting on a device
// or for typing.
TEST(Program, FoldersAndDevicesAreRefusedByEveryCommandThatReadsAFile) {
  TempFolder folder(L"refcheck-program-devices");
  const struct {
    std::wstring name;
    std::string reason;
  } things[] = {
      {folder.Path(), "it is a folder, not a file"},
      {L"CON", "it is a device (the console), not a file"},
      {L"CONIN$", "it is a device (the console), not a file"},
      {L"NUL", "it is a device (the null device), not a file"},
      {L"COM1", "it is a device (a serial port), not a file"},
      {L"LPT1.txt", "it is a device (a printer port), not a file"},
      {L"\\\\.\\C:", "it is a device or volume path, not a file"},
  };
  for (const auto& thing : things) {
    SCOPED_TRACE(Utf8(thing.name));
    const std::string line = "refcheck: cannot read " + Utf8(thing.name) + ": " + thing.reason + "\n";
    const Result input = RunProgram({L"check", L"--input", thing.name});
    ExpectOneLineError(input);
    EXPECT_EQ(input.err, line);
    // crc and fingerprint go on with the other files and report the failure.
    for (const wchar_t* command : {L"crc", L"fingerprint"}) {
      const Result r = RunProgram({command, thing.name});
      EXPECT_EQ(r.status, 1u) << Utf8(command);
      EXPECT_EQ(r.out, "") << Utf8(command);
      EXPECT_EQ(r.err, line) << Utf8(command);
    }
  }
  // Standard input that is a device is no pipe to read either.
  for (const wchar_t* command : {L"crc", L"check"}) {
    const Result r = RunProgramAt(ThisFolder() + L"\\refcheck.exe", {command, L"-"}, "", L"NUL");
    ExpectOneLineError(r);
    EXPECT_NE(r.err.find("standard input is a device"), std::string::npos) << r.err;
  }
}

TEST(Program, CrcReportsEveryFileAndMarksThoseItCouldNotRead) {
  TempFolder folder(L"refcheck-program-crc-failures");
  const std::wstring digits = folder.Write(L"digits.txt", "123456789");
  const std::wstring absent = folder.Path() + L"\\absent.bin";

  Result r = RunProgram({L"crc", digits, absent, folder.Path(), digits});
  EXPECT_EQ(r.status, 1u);
  EXPECT_EQ(r.out, "0x6C40DF5F0B497347  " + Utf8(digits) + "\n0x6C40DF5F0B497347  " + Utf8(digits) + "\n");
  EXPECT_EQ(r.err, "refcheck: cannot read " + Utf8(absent) + ": no such file\nrefcheck: cannot read " +
                       Utf8(folder.Path()) + ": it is a folder, not a file\n");

  r = RunProgram({L"crc", L"--json", digits, absent});
  EXPECT_EQ(r.status, 1u);
  EXPECT_EQ(r.err, "");
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["results"].size(), 2u);
  EXPECT_EQ(json["results"][0]["crc64"], "0x6C40DF5F0B497347");
  EXPECT_TRUE(json["results"][0]["error"].is_null());
  EXPECT_EQ(json["results"][1]["file"], Utf8(absent));
  EXPECT_TRUE(json["results"][1]["crc64"].is_null());
  EXPECT_TRUE(json["results"][1]["bytes"].is_null());
  EXPECT_EQ(json["results"][1]["error"], "no such file");

  r = RunProgram({L"crc", absent});
  EXPECT_EQ(r.status, 1u);
  EXPECT_EQ(r.out, "");
}

TEST(Program, AMissingLibraryOrExportIsAnErrorNotACrash) {
  TempFolder alone(L"refcheck-program-alone");
  TempFolder other(L"refcheck-program-other");
  for (const TempFolder* folder : {&alone, &other}) {
    ASSERT_TRUE(CopyFileW((ThisFolder() + L"\\refcheck.exe").c_str(), (folder->Path() + L"\\refcheck.exe").c_str(),
                          FALSE));
  }
  ASSERT_TRUE(CopyFileW((ThisFolder() + L"\\other-library\\refcheck.dll").c_str(),
                        (other.Path() + L"\\refcheck.dll").c_str(), FALSE));
  const std::wstring file = other.Write(L"f.bin", "x");

  // Help and version need no library; the version says what became of it.
  const Result aloneVersion = RunProgramAt(alone.Path() + L"\\refcheck.exe", {L"--version"}, "");
  EXPECT_EQ(aloneVersion.status, 0u);
  EXPECT_EQ(aloneVersion.out.rfind("refcheck " REFCHECK_VERSION_STRING "\nrefcheck.dll: cannot load ", 0), 0u)
      << aloneVersion.out;
  const auto aloneJson = nlohmann::json::parse(RunProgramAt(alone.Path() + L"\\refcheck.exe", {L"--version", L"--json"}, "").out);
  EXPECT_TRUE(aloneJson["library_version"].is_null());
  EXPECT_EQ(aloneJson["library_problem"].get<std::string>().rfind("cannot load ", 0), 0u) << aloneJson.dump();
  const Result otherVersion = RunProgramAt(other.Path() + L"\\refcheck.exe", {L"--version"}, "");
  EXPECT_EQ(otherVersion.status, 0u);
  EXPECT_EQ(otherVersion.out.rfind("refcheck " REFCHECK_VERSION_STRING "\nrefcheck.dll: no version resource in ", 0),
            0u)
      << otherVersion.out;

  const Result noLibrary = RunProgramAt(alone.Path() + L"\\refcheck.exe", {L"info"}, "");
  ExpectOneLineError(noLibrary);
  EXPECT_NE(noLibrary.err.find("cannot load"), std::string::npos) << noLibrary.err;

  const struct {
    std::vector<std::wstring> args;
    const char* missing;
  } commands[] = {
      {{L"check", L"C:\\a.exe"}, "JudgeReference (ordinal 40)"},
      {{L"scan"}, "JudgeReference (ordinal 40)"},
      {{L"crc", file}, "Crc64Update (ordinal 26)"},
      {{L"fingerprint", file}, "GetExecutableFingerprint (ordinal 25)"},
      {{L"info"}, "IsWow64 (ordinal 21)"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(Utf8(c.args[0]));
    const Result r = RunProgramAt(other.Path() + L"\\refcheck.exe", c.args, "");
    ExpectOneLineError(r);
    EXPECT_NE(r.err.find(std::string("has no export ") + c.missing), std::string::npos) << r.err;
  }
}

TEST(Program, CrcHandsTheWholeContentToTheLibrary) {
  TempFolder folder(L"refcheck-program-crc");
  const std::wstring digits = folder.Write(L"digits.txt", "123456789");
  const std::wstring empty = folder.Write(L"empty.bin", "");
  std::string big(3 * 65536 + 5, '\0');  // longer than one read of the file
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);

  Result r = RunProgram({L"crc", digits});
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.out, "0x6C40DF5F0B497347  " + Utf8(digits) + "\n");
  EXPECT_EQ(r.err, "");

  r = RunProgram({L"crc", L"-q", L"-"}, "123456789");
  EXPECT_EQ(r.out, "0x6C40DF5F0B497347\n");

  r = RunProgram({L"crc", L"--quiet", empty});
  EXPECT_EQ(r.out, "0x0000000000000000\n");

  // The same bytes from a file and from standard input give the same value.
  const Result fromFile = RunProgram({L"crc", L"-q", folder.Write(L"big.bin", big)});
  const Result fromInput = RunProgram({L"crc", L"-q", L"-"}, big);
  EXPECT_EQ(fromFile.out, fromInput.out);
  EXPECT_EQ(fromFile.out.size(), 19u);

  r = RunProgram({L"crc", L"--json", digits, L"-"}, "");
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["command"], "crc");
  ASSERT_EQ(json["results"].size(), 2u);
  EXPECT_EQ(json["results"][0]["file"], Utf8(digits));
  EXPECT_EQ(json["results"][0]["bytes"], 9);
  EXPECT_EQ(json["results"][0]["crc64"], "0x6C40DF5F0B497347");
  EXPECT_EQ(json["results"][1]["crc64"], "0x0000000000000000");
}

TEST(Program, FingerprintShowsFailureCodesInWords) {
  TempFolder folder(L"refcheck-program-fingerprint");
  const std::wstring small = folder.Write(L"small.exe", std::string(100, 'M'));
  const std::wstring absent = folder.Path() + L"\\absent.exe";

  Result r = RunProgram({L"fingerprint", small});
  EXPECT_EQ(r.status, 1u);
  EXPECT_EQ(r.out, Utf8(small) + "\n  executable   failure code 2: file shorter than 8192 bytes\n"
                   "  entry point  failure code 2: file shorter than 8192 bytes\n");

  r = RunProgram({L"fingerprint", L"--json", absent});
  EXPECT_EQ(r.status, 1u);
  const auto json = nlohmann::json::parse(r.out);
  const auto& exe = json["results"][0]["executable"];
  EXPECT_TRUE(exe["fingerprint"].is_null());
  EXPECT_EQ(exe["failure_code"], 19);
  EXPECT_EQ(exe["failure"], "file cannot be opened");
  EXPECT_EQ(json["results"][0]["entry_point"]["failure_code"], 19);

  // A real program of the system: fingerprints in hexadecimal, or codes
  // that the exit status reports; the two always agree.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring notepad = std::wstring(system) + L"\\notepad.exe";
  r = RunProgram({L"fingerprint", L"--json", notepad});
  const auto real = nlohmann::json::parse(r.out);
  const auto& result = real["results"][0];
  ASSERT_TRUE(result["entry_point"]["fingerprint"].is_string()) << r.out;
  EXPECT_EQ(result["entry_point"]["fingerprint"].get<std::string>().size(), 18u);
  const bool failed = result["executable"]["fingerprint"].is_null();
  EXPECT_EQ(r.status, failed ? 1u : 0u);
}

TEST(Program, InfoReportsWhatThisProcessSees) {
  const Result r = RunProgram({L"info", L"--json"});
  ASSERT_EQ(r.status, 0u) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(json["wow64"], wow64 != FALSE);
  EXPECT_TRUE(json["internet_connected"].is_boolean());
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(json["system_directory"], Utf8(system));
  EXPECT_EQ(json["wow64_system_directory"].is_null(), wow64 == FALSE);
  bool hasC = false;
  for (const auto& drive : json["drives"]) hasC = hasC || drive == "C:\\";
  EXPECT_TRUE(hasC) << r.out;

  const Result text = RunProgram({L"info"});
  EXPECT_EQ(text.status, 0u);
  EXPECT_NE(text.out.find(std::string("WOW64                ") + (wow64 ? "yes" : "no")), std::string::npos);
}

TEST(Program, CheckGivesEachTextItsVerdict) {
  TempFolder folder(L"refcheck-program-check");
  const std::wstring present = folder.Write(L"pr\x00E4sent-\x65E5\x672C.exe", "MZ");
  const std::wstring missing = folder.Path() + L"\\gone.exe";
  // The library judges a quoted program; one whose quote closes after a
  // blank it passes, and the quoted path checked alone shows it missing.
  const std::wstring quotedMissing = L"\"" + folder.Path() + L"\\gone dir\\app.exe\" /tray";
  const std::wstring blankBeforeQuote = L"\"" + folder.Path() + L"\\gone dir\\app.exe \" /tray";

  Result r = RunProgram({L"check", present, missing, quotedMissing, blankBeforeQuote});
  EXPECT_EQ(r.status, 1u) << r.err;
  EXPECT_EQ(r.out, "found  " + Utf8(present) + "\nmissing  " + Utf8(missing) + "\nmissing  " +
                       Utf8(quotedMissing) + "\nmissing  " + Utf8(blankBeforeQuote) +
                       "  [quoted program path checked alone]\n");
  EXPECT_EQ(r.err, "");

  r = RunProgram({L"check", present});
  EXPECT_EQ(r.status, 0u);

  // --quiet: only what is missing. --library-only: without the extra check
  // the form the library passes is not shown missing, and the program does
  // not see its file.
  r = RunProgram({L"check", L"-q", present, missing});
  EXPECT_EQ(r.out, "missing  " + Utf8(missing) + "\n");
  r = RunProgram({L"check", L"--library-only", blankBeforeQuote});
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.out, "unconfirmed  " + Utf8(blankBeforeQuote) + "\n");
  r = RunProgram({L"check", L"--library-only", quotedMissing});
  EXPECT_EQ(r.status, 1u);
  EXPECT_EQ(r.out, "missing  " + Utf8(quotedMissing) + "\n");

  // The same texts from standard input (UTF-8, CR LF) and from a UTF-16 file.
  const std::string lines = Utf8(present) + "\r\n\r\n" + Utf8(missing) + "\r\n";
  const Result fromInput = RunProgram({L"check", L"-"}, lines);
  EXPECT_EQ(fromInput.status, 1u);
  EXPECT_EQ(fromInput.out, "found  " + Utf8(present) + "\nmissing  " + Utf8(missing) + "\n");
  const std::wstring wide = L"\xFEFF" + present + L"\n" + missing;
  const std::wstring listFile = folder.Write(
      L"list.txt", std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)));
  const Result fromFile = RunProgram({L"check", L"--input", listFile});
  EXPECT_EQ(fromFile.out, fromInput.out);

  r = RunProgram({L"check", L"--json", present, quotedMissing, blankBeforeQuote});
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["results"].size(), 3u);
  EXPECT_EQ(json["results"][0]["text"], Utf8(present));
  EXPECT_EQ(json["results"][0]["verdict"], "found");
  EXPECT_EQ(json["results"][0]["check"], "library");
  EXPECT_EQ(json["results"][1]["verdict"], "missing");
  EXPECT_EQ(json["results"][1]["check"], "library");
  EXPECT_EQ(json["results"][2]["verdict"], "missing");
  EXPECT_EQ(json["results"][2]["check"], "quoted-program");
  EXPECT_EQ(json["summary"]["checked"], 3);
  EXPECT_EQ(json["summary"]["missing"], 2);

  r = RunProgram({L"check", L"--csv", quotedMissing, blankBeforeQuote});
  EXPECT_EQ(r.out, "text,verdict,check\r\n\"" + std::string("\"\"") + Utf8(folder.Path()) +
                       "\\gone dir\\app.exe\"\" /tray\",missing,library\r\n\"\"\"" + Utf8(folder.Path()) +
                       "\\gone dir\\app.exe \"\" /tray\",missing,quoted-program\r\n");
}

// What check reads must say what the user meant: text that is not UTF-8 is
// refused, never judged after a silent replacement (a Latin-1 name that
// exists would come out missing), unless the user says it is ANSI.
TEST(Program, CheckDecodesItsInputStrictly) {
  TempFolder folder(L"refcheck-program-strict");
  const std::string latin1Name = "f\xFCr.txt";
  wchar_t wideName[32] = {};
  const bool ansiHasIt = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, latin1Name.data(),
                                             static_cast<int>(latin1Name.size()), wideName, 32) > 0;
  const std::wstring present = folder.Write(ansiHasIt ? wideName : L"plain.txt", "x");
  std::string folderBytes;
  for (wchar_t c : folder.Path()) folderBytes += static_cast<char>(c);  // the temporary folder is ASCII
  const std::string latin1List = "C:\\windows\r\n" + folderBytes + "\\" + latin1Name + "\r\n";
  const std::wstring latin1File = folder.Write(L"latin1.txt", latin1List);

  const struct {
    const char* name;
    std::vector<std::wstring> args;
    std::string input;
    std::string error;  // what the one line on standard error holds
  } refused[] = {
      {"Latin-1 file", {L"check", L"--input", latin1File}, "", "latin1.txt line 2 is not valid UTF-8 (byte 0xFC"},
      {"Latin-1 on standard input", {L"check", L"-"}, latin1List, "standard input line 2 is not valid UTF-8"},
      {"invalid UTF-8", {L"check", L"--json", L"-"}, "C:\\a\xC3\x28.exe\n", "line 1 is not valid UTF-8"},
      {"UTF-16 without its mark", {L"check", L"--input", folder.Write(L"utf16.txt", std::string("C\0:\0\\\0", 6))},
       "", "line 1 holds a NUL character"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const Result r = RunProgram(c.args, c.input);
    EXPECT_EQ(r.status, 2u);
    EXPECT_EQ(r.err.rfind("refcheck: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // A file is refused before anything is judged: nothing on standard output.
  EXPECT_EQ(RunProgram({L"check", L"--input", latin1File}).out, "");

  if (!ansiHasIt) GTEST_SKIP() << "0xFC is no character in the code page " << GetACP();
  const Result ansi = RunProgram({L"check", L"--ansi", L"--input", latin1File});
  EXPECT_EQ(ansi.status, 0u) << ansi.out << ansi.err;
  EXPECT_EQ(ansi.out, "found  C:\\windows\nfound  " + Utf8(present) + "\n");
  EXPECT_EQ(RunProgram({L"check", L"--ansi", L"-"}, latin1List).out, ansi.out);
  ExpectOneLineError(RunProgram({L"check", L"--ansi", L"C:\\a.exe"}));  // --ansi is for input that is read
}

// A long list with the same texts over and over: each distinct text is
// judged once, every line still gets its verdict, in order.
TEST(Program, CheckJudgesEachDistinctTextOnceAndAnswersEveryLine) {
  TempFolder folder(L"refcheck-program-repeat");
  const std::wstring present = folder.Write(L"here.exe", "MZ");
  const std::vector<std::wstring> distinct = {present, folder.Path() + L"\\gone.exe", L"C:\\windows",
                                              L"\"" + folder.Path() + L"\\gone dir\\x.exe\" /s"};
  const std::vector<std::string> verdicts = {"found", "missing", "found", "missing"};
  std::string input;
  constexpr int kLines = 20000;
  for (int i = 0; i < kLines; ++i) input += Utf8(distinct[(i * 7) % distinct.size()]) + "\n";

  const Result r = RunProgram({L"check", L"--json", L"-"}, input);
  EXPECT_EQ(r.status, 1u) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_EQ(json["results"].size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; i += 997) {
    const size_t k = (i * 7) % distinct.size();
    EXPECT_EQ(json["results"][i]["text"], Utf8(distinct[k])) << i;
    EXPECT_EQ(json["results"][i]["verdict"], verdicts[k]) << i;
  }
  EXPECT_EQ(json["summary"]["checked"], kLines);
  EXPECT_EQ(json["summary"]["judged"], distinct.size());
  EXPECT_EQ(json["summary"]["missing"], kLines / 2);
}

// The texts a user checks come back exactly: escaped in text and CSV, as
// they are in JSON, with the lone surrogate a registry value may hold.
TEST(Program, CheckShowsEveryCodeUnitOfItsTexts) {
  const std::wstring text = L"C:\\gone\\a\tb\xD800.exe";
  const Result plain = RunProgram({L"check", text});
  EXPECT_EQ(plain.out, "missing  C:\\gone\\a\\x{0009}b\\x{D800}.exe\n");
  const Result csv = RunProgram({L"check", L"--csv", text});
  EXPECT_EQ(csv.out, "text,verdict,check\r\nC:\\gone\\a\\x{0009}b\\x{D800}.exe,missing,library\r\n");
  const Result json = RunProgram({L"check", L"--json", text});
  EXPECT_NE(json.out.find("\"text\":\"C:\\\\gone\\\\a\\tb\\ud800.exe\""), std::string::npos) << json.out;
}

TEST(Program, ScanReportsEachFindingWithItsPlaceKeyAndView) {
  // A Run entry of the current user to a program that is not there.
  const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const wchar_t kName[] = L"RefcheckProgramTest gone";
  const std::wstring text = L"\"C:\\RefcheckProgramTest\\gone.exe\" /min";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, kName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));

  const Result r = RunProgram({L"scan", L"--json", L"--place", L"run"});
  const Result csv = RunProgram({L"scan", L"--csv", L"--place=run"});
  const Result plain = RunProgram({L"scan", L"--place", L"run"});
  RegDeleteValueW(key, kName);
  RegCloseKey(key);

  EXPECT_EQ(r.status, 1u) << r.err;
  EXPECT_EQ(r.err, "");  // no progress line when standard error is a pipe
  const auto json = nlohmann::json::parse(r.out);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(json["views"].size(), wow64 ? 2u : 1u);
  const nlohmann::json* finding = nullptr;
  for (const auto& item : json["results"]) {
    if (item["value_name"] == Utf8(kName)) finding = &item;
  }
  ASSERT_NE(finding, nullptr) << r.out;
  EXPECT_EQ((*finding)["place"], "run");
  EXPECT_EQ((*finding)["key"], "HKCU\\" + Utf8(kRun));
  EXPECT_EQ((*finding)["view"], wow64 ? "shared" : "native");
  EXPECT_EQ((*finding)["text"], Utf8(text));
  EXPECT_EQ((*finding)["checked_text"], Utf8(text));
  EXPECT_EQ((*finding)["verdict"], "missing");
  EXPECT_EQ((*finding)["check"], "library");
  EXPECT_EQ((*finding)["name_is_text"], false);
  // One id in every format, and in every run.
  const std::string id = (*finding)["id"];
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  const auto& summary = json["summary"];
  EXPECT_EQ(summary["places"], 1);
  EXPECT_GE(summary["values_checked"].get<int>(), 1);
  EXPECT_GE(summary["missing"].get<int>(), 1);
  EXPECT_TRUE(summary["values_per_second"].is_number());

  EXPECT_EQ(csv.out.rfind("place,key,value_name,view,text,verdict,check,checked_text,id\r\n", 0), 0u);
  const std::string quotedCsv = "\"\"\"C:\\RefcheckProgramTest\\gone.exe\"\" /min\"";
  EXPECT_NE(csv.out.find("run,HKCU\\" + Utf8(kRun) + "," + Utf8(kName) + "," + (wow64 ? "shared" : "native") + "," +
                         quotedCsv + ",missing,library," + quotedCsv + "," + id + "\r\n"),
            std::string::npos)
      << csv.out;

  EXPECT_NE(plain.out.find("missing  run  [" + std::string(wow64 ? "shared" : "native") + "]  HKCU\\" + Utf8(kRun) +
                           "  \"" + Utf8(kName) + "\" = " + Utf8(text) + "  [id " + id + "]\n"),
            std::string::npos)
      << plain.out;
  EXPECT_NE(plain.out.find(" values/s)\n"), std::string::npos);
}

// A saved report set aside: what the prefix and the first plant hold stays
// out, the plant made since is reported, and the exit status follows it.
TEST(Program, ScanWithABaselineReportsOnlyWhatIsNew) {
  const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::wstring old = L"C:\\RefcheckBaselineTest\\old.exe", fresh = L"C:\\RefcheckBaselineTest\\new.exe";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto plant = [&](const wchar_t* name, const std::wstring& text) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  };
  plant(L"RefcheckBaseline old", old);
  TempFolder folder(L"refcheck-program-baseline");
  for (const wchar_t* form : {L"--json", L"--jsonl"}) {
    SCOPED_TRACE(Utf8(form));
    const Result saved = RunProgram({L"scan", form, L"--place", L"run"});
    ASSERT_EQ(saved.status, 1u) << saved.err;
    const std::wstring file = folder.Write(L"saved.report", saved.out);
    const Result same = RunProgram({L"scan", L"--place", L"run", L"--baseline", file});
    EXPECT_EQ(same.status, 0u) << same.out << same.err;
    EXPECT_NE(same.out.find("0 missing, "), std::string::npos) << same.out;

    plant(L"RefcheckBaseline new", fresh);
    const Result later = RunProgram({L"scan", L"--json", L"--place", L"run", L"--baseline", file});
    EXPECT_EQ(later.status, 1u) << later.err;
    const auto json = nlohmann::json::parse(later.out);
    ASSERT_EQ(json["results"].size(), 1u) << later.out;
    EXPECT_EQ(json["results"][0]["text"], Utf8(fresh));
    EXPECT_EQ(json["summary"]["missing"], 1);
    // Set aside: every finding of the saved report (its summary, the last line).
    const std::string body = saved.out.substr(0, saved.out.size() - 1);
    const auto last = nlohmann::json::parse(body.substr(body.rfind('\n') + 1));
    const auto& savedSummary = last.contains("summary") ? last["summary"] : last;
    EXPECT_EQ(json["summary"]["set_aside"].get<int>(),
              savedSummary["missing"].get<int>() + savedSummary["classes_not_registered"].get<int>());
    RegDeleteValueW(key, L"RefcheckBaseline new");
  }
  RegDeleteValueW(key, L"RefcheckBaseline old");
  RegCloseKey(key);
}

TEST(Program, ScanChecksServiceImagePathsAsTheWin32PathsTheyStandFor) {
  // Three services of their own, each with one image path.
  const wchar_t kService[] = L"System\\CurrentControlSet\\Services\\RefcheckProgramTest";
  struct Row {
    const wchar_t* keySuffix;  // appended to kService
    const wchar_t* name;
    std::wstring text;
    std::string checked;
    std::string verdict;
  };
  const std::vector<Row> rows = {
      {L"-present", L"ImagePath", L"\\SystemRoot\\System32\\notepad.exe", "%SystemRoot%\\System32\\notepad.exe",
       "found"},
      {L"-relative", L"ImagePath", L"System32\\drivers\\refcheck-gone.sys",
       "%SystemRoot%\\System32\\drivers\\refcheck-gone.sys", "missing"},
      {L"-object", L"ImagePath", L"\\??\\C:\\RefcheckProgramTest\\gone.sys", "C:\\RefcheckProgramTest\\gone.sys",
       "missing"},
  };
  auto removeKeys = [&] {
    for (const Row& row : rows) RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(kService) + row.keySuffix).c_str());
  };
  removeKeys();
  for (const Row& row : rows) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kService) + row.keySuffix).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, row.name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(row.text.c_str()),
                   static_cast<DWORD>((row.text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  const Result r = RunProgram({L"scan", L"--json", L"--all", L"--place", L"services"});
  removeKeys();

  const auto json = nlohmann::json::parse(r.out);
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(row.text));
    const std::string key = "HKLM\\" + Utf8(kService) + Utf8(row.keySuffix);
    const nlohmann::json* found = nullptr;
    for (const auto& item : json["results"]) {
      if (item["key"] == key) found = &item;
    }
    ASSERT_NE(found, nullptr) << r.out;
    EXPECT_EQ((*found)["text"], Utf8(row.text));
    EXPECT_EQ((*found)["checked_text"], row.checked);
    EXPECT_EQ((*found)["verdict"], row.verdict);
  }
}

TEST(Program, ScanListsItsPlaces) {
  const Result r = RunProgram({L"scan", L"--list-places", L"--json"});
  EXPECT_EQ(r.status, 0u);
  const auto json = nlohmann::json::parse(r.out);
  // Every place of the table, in its order, with where it is read (the
  // table in docs/places-and-checks.md is compared with the same list in the
  // native tests).
  std::vector<std::string> ids, expected;
  for (const auto& place : json["places"]) {
    ids.push_back(place["place"]);
    EXPECT_FALSE(place["keys"].empty()) << place["place"];
  }
  for (const Place& place : ScanPlaces()) expected.push_back(ToUtf8(place.id));
  EXPECT_EQ(ids, expected);
  EXPECT_GE(ids.size(), 28u);
}

}  // namespace
}  // namespace host
