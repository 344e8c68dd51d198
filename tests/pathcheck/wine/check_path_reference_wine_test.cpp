// CheckPathReference as a host calls it: refcheck.dll loaded with
// LoadLibraryW, the export found by its ordinal, against real files, folders,
// environment variables and App Paths keys that this program sets up and
// removes again. Run in both Wine prefixes: plain 32-bit Windows, and the
// 32-bit DLL under WOW64, where some answers differ.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "refcheck.h"
#include "support/bad_texts.h"
#include "support/scratch_win.h"

namespace {

RefcheckCheckPathReferenceFn g_check = nullptr;

const std::wstring kRoot = L"C:\\refcheck-validator";
const std::wstring kProgramFilesDir = L"C:\\Program Files\\refcheck-validator";
const std::wstring kProgramFilesX86 = L"C:\\Program Files (x86)";
const std::wstring kProgramFilesX86Dir = kProgramFilesX86 + L"\\refcheck-validator";
const std::wstring kSysWow64Dll = L"C:\\windows\\syswow64\\refcheck-wow-only.dll";
const std::wstring kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

bool ProcessIsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out.size() > 120 ? out.substr(0, 120) + "..." : out;
}

bool Check(const std::wstring& text) { return g_check(text.c_str()); }

void WriteFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path) << " error " << GetLastError();
  DWORD written = 0;
  ::WriteFile(file, "x", 1, &written, nullptr);
  CloseHandle(file);
}

void SetAppPath(REGSAM view, const std::wstring& program, const wchar_t* value,
                DWORD type = REG_SZ) {
  HKEY key = nullptr;
  const std::wstring path = kAppPaths + program;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                            KEY_WRITE | view, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << Narrow(path);
  RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void DeleteAppPath(REGSAM view, const std::wstring& program) {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (kAppPaths + program).c_str(), view, 0);
}

bool AppPathExists(REGSAM view, const std::wstring& program) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kAppPaths + program).c_str(), 0, KEY_READ | view,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// The machine every test reads: made before the first test, removed after the
// last, and leftovers of an earlier run that failed are removed first.
class Machine : public testing::Environment {
 public:
  void SetUp() override {
    TearDown();
    createdProgramFilesX86_ = GetFileAttributesW(kProgramFilesX86.c_str()) ==
                              INVALID_FILE_ATTRIBUTES;

    CreateDirectoryW(kRoot.c_str(), nullptr);
    for (const wchar_t* folder : {L"\\my docs", L"\\my.exec", L"\\sub dir", L"\\help docs",
                                  L"\\cwd", L"\\cwd\\sub"}) {
      CreateDirectoryW((kRoot + folder).c_str(), nullptr);
    }
    for (const wchar_t* name :
         {L"\\present.txt", L"\\my docs\\b.txt", L"\\tool.exe", L"\\panel.cpl",
          L"\\filter.ax", L"\\present.sys", L"\\control.ocx", L"\\my.exec\\run.exe", L"\\x.exe.bak",
          L"\\data.axml", L"\\sub dir\\y.dll", L"\\help docs\\help.htm",
          // The current folder of CurrentFolderAndEarlierCalls: a file named
          // C, and a program one level down.
          L"\\cwd\\C", L"\\cwd\\sub\\tool.exe"}) {
      WriteFile(kRoot + name);
    }
    // Only under Program Files (x86), and only under Program Files: the
    // WOW64 swap finds each through the other folder's name.
    CreateDirectoryW(kProgramFilesX86.c_str(), nullptr);
    CreateDirectoryW(kProgramFilesX86Dir.c_str(), nullptr);
    WriteFile(kProgramFilesX86Dir + L"\\legacy.exe");
    CreateDirectoryW(kProgramFilesDir.c_str(), nullptr);
    WriteFile(kProgramFilesDir + L"\\x64.exe");
    // A DLL that only the WOW64 system directory holds; plain 32-bit Windows
    // has no such folder, and none is made there.
    if (ProcessIsWow64()) WriteFile(kSysWow64Dll);

    SetEnvironmentVariableW(L"REFCHECK_DIR", kRoot.c_str());
    SetEnvironmentVariableW(L"REFCHECK_LOOP", L"rundll32 a rundll32 b %REFCHECK_LOOP%");
    SetEnvironmentVariableW(L"REFCHECK_DRIVER", L"\\??\\C:\\refcheck-validator\\gone.sys");

    const std::wstring tool = kRoot + L"\\tool.exe";
    SetAppPath(KEY_WOW64_32KEY, L"refcheck-registered.exe", tool.c_str());
    SetAppPath(KEY_WOW64_32KEY, L"refcheck-stale.exe", (kRoot + L"\\gone.exe").c_str());
    SetAppPath(KEY_WOW64_64KEY, L"refcheck-only64.exe", tool.c_str());
    // As installers write them: in quotes, or to be expanded.
    SetAppPath(KEY_WOW64_32KEY, L"refcheck-quoted.exe", (L"\"" + tool + L"\"").c_str());
    SetAppPath(KEY_WOW64_32KEY, L"refcheck-expand.exe",
               L"%SystemDrive%\\refcheck-validator\\tool.exe", REG_EXPAND_SZ);
    SetAppPath(KEY_WOW64_32KEY, L"refcheck-literal.exe",
               L"%SystemDrive%\\refcheck-validator\\tool.exe");
  }

  void TearDown() override {
    scratch::RemoveTree(kRoot);
    scratch::RemoveTree(kProgramFilesX86Dir);
    scratch::RemoveTree(kProgramFilesDir);
    if (createdProgramFilesX86_) RemoveDirectoryW(kProgramFilesX86.c_str());
    DeleteFileW(kSysWow64Dll.c_str());
    for (const wchar_t* program :
         {L"refcheck-registered.exe", L"refcheck-stale.exe", L"refcheck-only64.exe",
          L"refcheck-quoted.exe", L"refcheck-expand.exe", L"refcheck-literal.exe"}) {
      DeleteAppPath(KEY_WOW64_32KEY, program);
      DeleteAppPath(KEY_WOW64_64KEY, program);
    }
  }

 private:
  bool createdProgramFilesX86_ = false;
};

class CheckPathReference : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    HMODULE dll = LoadLibraryW(L"refcheck.dll");
    ASSERT_NE(dll, nullptr) << "refcheck.dll not found, error " << GetLastError();
    // Through void*: FARPROC's own type says nothing about the export's.
    g_check = reinterpret_cast<RefcheckCheckPathReferenceFn>(reinterpret_cast<void*>(
        GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_CHECK_PATH_REFERENCE))));
    ASSERT_NE(g_check, nullptr);
  }
  void SetUp() override { ASSERT_NE(g_check, nullptr); }
};

struct Row {
  std::wstring text;
  bool plain;  // plain 32-bit Windows
  bool wow64;  // under WOW64
};

std::vector<Row> Rows() {
  const std::wstring r = kRoot;
  std::wstring path260 = r + L"\\";
  path260 += std::wstring(260 - path260.size() - 4, L'a') + L".txt";
  std::wstring path261 = r + L"\\";
  path261 += std::wstring(261 - path261.size() - 4, L'a') + L".txt";
  return {
      // Plain paths, quoted paths, command lines.
      {r + L"\\present.txt", true, true},
      {L"c:\\REFCHECK-VALIDATOR\\missing.txt", false, false},
      {L"\"" + r + L"\\my docs\\b.txt\"", true, true},
      {L"\"" + r + L"\\my docs\\missing.txt\"", false, false},
      {r + L"\\tool.exe /x c:\\missing.txt", true, true},
      {r + L"\\gone.exe /x", false, false},
      {L"\"" + r + L"\\tool.exe\" /x", true, true},
      {L"\"" + r + L"\\gone.exe\" /x", false, false},
      {L"\"" + r + L"\\filter.ax\" /s", true, true},
      {L"\"" + r + L"\\gone.ax\" /s", false, false},
      {r + L"\\panel.cpl,1", true, true},
      {r, true, true},
      {path260, false, false},
      {path261, true, true},
      // Environment variables.
      {L"%REFCHECK_DIR%\\present.txt", true, true},
      {L"%refcheck_dir%\\missing.txt", false, false},
      {L"%windir%\\notepad.exe", true, true},
      {L"%SystemRoot%\\system32\\refcheck-missing.dll", false, false},
      {L"@%SystemRoot%\\system32\\shell32.dll,-21787", true, true},
      {L"@%SystemRoot%\\system32\\refcheck-missing.dll,-1", false, false},
      // Names found the way Windows finds programs, App Paths in both views.
      {L"notepad.exe", true, true},
      {L"msiexec.exe /i x.msi", true, true},
      {L"refcheck-missing-program.exe", false, false},
      {L"refcheck-registered.exe", true, true},
      {L"refcheck-stale.exe", false, false},
      {L"refcheck-only64.exe", true, true},
      {L"readme-refcheck.txt", true, true},
      // rundll32 command lines.
      {L"rundll32 shell32.dll,Control_RunDLL " + r + L"\\panel.cpl,1", true, true},
      {L"RUNDLL32.EXE refcheck-missing.dll,Entry " + r + L"\\panel.cpl,1", true, true},
      {L"rundll32 refcheck-missing.dll,Entry", false, false},
      {L"rundll32 shell32.dll,Control_RunDLL " + r + L"\\gone.cpl,1", false, false},
      {L"c:\\windows\\system32\\rundll32.exe refcheck-missing.dll,Entry", true, true},
      {L"rundll32 a rundll32 b %REFCHECK_LOOP%", true, true},
      // URLs, lists, patterns, network paths.
      {L"http://example.com/refcheck-missing.exe", true, true},
      {L"file:///C:/refcheck-validator/present.txt", true, true},
      {L"file:///C:/refcheck-validator/missing.txt", false, false},
      {r + L"\\missing.txt;" + r + L"\\gone.txt", true, true},
      {r + L"\\*", true, true},
      {r + L"\\*.txt", true, true},
      {L"C:\\refcheck-missing-folder\\*.txt", false, false},
      {L"\\\\refcheck-no-such-server\\share\\app.exe", true, true},
      {L"\"\\\\refcheck-no-such-server\\share\\tool.ax\" /s", true, true},
      // Service image paths in the NT namespace, also with arguments and once
      // a variable has expanded to one.
      {L"\\??\\" + r + L"\\gone.sys", false, false},
      {L"\\??\\" + r + L"\\gone.sys -x", false, false},
      {L"%REFCHECK_DRIVER%", false, false},
      {L"\\??\\" + r + L"\\present.sys", true, true},
      // rundll32 judged by the DLL its first argument names, and a DLL path
      // with a blank in it.
      {L"rundll32.exe shell32.dll,ShellExec_RunDLL notepad.exe " + r + L"\\present.txt", true,
       true},
      {L"rundll32.exe shell32.dll,ShellExec_RunDLL notepad.exe " + r + L"\\missing.txt", false,
       false},
      {L"rundll32 " + r + L"\\sub dir\\y.dll,Entry", true, true},
      {L"rundll32 " + r + L"\\sub dir\\gone.dll,Entry", false, false},
      // The cut after a program extension only where it ends a name.
      {r + L"\\my.exec\\run.exe /x", true, true},
      {r + L"\\my.exec\\gone.exe /x", false, false},
      {r + L"\\x.exe.bak /x", true, true},
      {r + L"\\data.axml /x", true, true},
      {r + L"\\tool.exe\\app.dll /x", true, true},  // cut to the program
      {r + L"\\gone.exe\\app.dll /x", false, false},
      // App Paths values in quotes or to be expanded; REG_SZ is taken as it is.
      {L"refcheck-quoted.exe", true, true},
      {L"refcheck-expand.exe", true, true},
      {L"refcheck-literal.exe", false, false},
      // file URLs are percent-decoded.
      {L"file:///C:/refcheck-validator/help%20docs/help.htm", true, true},
      {L"file:///C:/refcheck-validator/help%20docs/gone.htm", false, false},
      {L"file:///C:/Program%20Files/refcheck-validator/legacy.exe", false, true},
      {r + L"\\help%20docs\\help.htm", false, false},  // not a URL: "%" stays
      // A variable the process does not define leaves the folder unknown; a
      // defined one still leads to a verdict.
      {L"%REFCHECK_UNDEFINED%\\gone.exe", true, true},
      {L"rundll32.exe %REFCHECK_UNDEFINED%\\gone.dll,Start", true, true},
      {L"%SystemRoot%\\refcheck-gone.exe %REFCHECK_UNDEFINED%", false, false},
      // WOW64: the program-files swap, the WOW64 system directory, the
      // redirected system32 of a 32-bit process.
      {kProgramFilesDir + L"\\legacy.exe", false, true},
      {kProgramFilesX86Dir + L"\\x64.exe", false, true},
      {L"%ProgramFiles%\\refcheck-validator\\legacy.exe", false, true},
      {kProgramFilesDir + L"\\gone.exe", false, false},
      {kSysWow64Dll, false, true},
      {L"refcheck-wow-only.dll", false, true},
      {L"C:\\Windows\\System32\\refcheck-wow-only.dll", false, true},
  };
}

// Quoted programs, each gone one beside its neighbour that is there: the
// closing quote right after the program's extension stays through the cut,
// and the path between the quotes is judged.
std::vector<Row> QuotedProgramRows() {
  const std::wstring r = kRoot;
  const std::wstring q = L"\"" + r;
  return {
      {q + L"\\tool.exe\"", true, true},
      {q + L"\\gone.exe\"", false, false},
      {q + L"\\tool.exe\" /x", true, true},
      {q + L"\\gone\\app.exe\" /x", false, false},
      {q + L"\\sub dir\\y.dll\"", true, true},
      {q + L"\\sub dir\\gone.dll\"", false, false},
      {q + L"\\sub dir\\y.dll\",Entry", true, true},
      {q + L"\\gone\\lib.dll\",Entry", false, false},
      {q + L"\\present.sys\"", true, true},
      {q + L"\\gone.sys\"", false, false},
      {q + L"\\present.sys\" -boot", true, true},
      {q + L"\\gone.sys\" -boot", false, false},
      {q + L"\\control.ocx\"", true, true},
      {q + L"\\gone.ocx\"", false, false},
      {q + L"\\control.ocx\" /s", true, true},
      {q + L"\\gone.ocx\" /s", false, false},
      {q + L"\\filter.ax\"", true, true},
      {q + L"\\gone.ax\"", false, false},
      // A variable, and the WOW64 swap of the Program Files folders.
      {L"\"%REFCHECK_DIR%\\tool.exe\" /x", true, true},
      {L"\"%REFCHECK_DIR%\\gone.exe\" /x", false, false},
      {L"\"%ProgramFiles%\\refcheck-validator\\x64.exe\" -tray", true, true},
      {L"\"%ProgramFiles%\\refcheck-validator\\legacy.exe\" -tray", false, true},
      {L"\"%ProgramFiles%\\refcheck-validator\\gone.exe\" -tray", false, false},
      {L"\"" + kProgramFilesDir + L"\\legacy.exe\" -tray", false, true},
      {L"\"" + kProgramFilesX86Dir + L"\\x64.exe\" -tray", false, true},
      {L"\"" + kProgramFilesDir + L"\\gone.exe\" -tray", false, false},
      {L"\"C:\\Windows\\System32\\refcheck-wow-only.dll\",Entry", false, true},
      {L"\"%SystemRoot%\\System32\\shell32.dll\",-1", true, true},
      {L"\"%SystemRoot%\\System32\\refcheck-gone.dll\",-1", false, false},
      // A rundll32 line's quoted DLL.
      {L"rundll32.exe " + q + L"\\sub dir\\y.dll\",Entry", true, true},
      {L"rundll32.exe " + q + L"\\sub dir\\gone.dll\",Entry", false, false},
      // The quote closes elsewhere: not judged. No quote opens the text: the
      // path before the stray quote is judged.
      {q + L"\\gone.exe /x\"", true, true},
      {q + L"\\gone.exe,1\"", true, true},
      {q + L"\\gone.exe", true, true},
      {r + L"\\gone.exe\" /x", false, false},
      {r + L"\\tool.exe\" /x", true, true},
  };
}

TEST_F(CheckPathReference, RealMachine) {
  const bool wow64 = ProcessIsWow64();
  // The prefix the test runs in must be the one it was registered for.
  if (const char* prefix = getenv("REFCHECK_PREFIX")) {
    EXPECT_EQ(wow64, std::string(prefix) == "win64");
  }
  // The fixture wrote this registration through the 64-bit view only. Where
  // the system keeps App Paths in one place for both views (Wine does), the
  // 32-bit view shows it too, and the row below is found by the first
  // attempt instead of the third.
  if (wow64) {
    EXPECT_TRUE(AppPathExists(KEY_WOW64_64KEY, L"refcheck-only64.exe"));
    if (AppPathExists(KEY_WOW64_32KEY, L"refcheck-only64.exe")) {
      std::printf("note: App Paths is one key for both registry views here\n");
    }
  }
  for (const Row& row : Rows()) {
    EXPECT_EQ(Check(row.text), wow64 ? row.wow64 : row.plain) << Narrow(row.text);
  }
}

TEST_F(CheckPathReference, QuotedPrograms) {
  const bool wow64 = ProcessIsWow64();
  for (const Row& row : QuotedProgramRows()) {
    EXPECT_EQ(Check(row.text), wow64 ? row.wow64 : row.plain) << Narrow(row.text);
  }
}

// The current folder plays no part in a drive-rooted path, and no answer
// depends on what was asked before. The current folder holds a file named C
// (the prefix "C" of C:\... is a name in it) and is deep enough that
// x/ followed by 240 letters and .exe does not fit in MAX_PATH once qualified,
// which Wine's PathSearchAndQualifyW answers with success and an untouched
// buffer.
TEST_F(CheckPathReference, CurrentFolderAndEarlierCalls) {
  // Back to the folder the test started in, however the test ends.
  struct CurrentFolder {
    wchar_t saved[MAX_PATH] = {};
    CurrentFolder() { GetCurrentDirectoryW(MAX_PATH, saved); }
    ~CurrentFolder() { SetCurrentDirectoryW(saved); }
  } restore;
  ASSERT_NE(restore.saved[0], L'\0');
  ASSERT_TRUE(SetCurrentDirectoryW((kRoot + L"\\cwd").c_str()));

  EXPECT_FALSE(Check(kRoot + L"\\gone\\x.dll"));
  EXPECT_FALSE(Check(L"C:\\refcheck-gone\\readme.txt"));
  EXPECT_TRUE(Check(kRoot + L"\\panel.cpl,1"));

  const std::wstring tooLong = L"x/" + std::wstring(240, L'a') + L".exe";
  const struct {
    const wchar_t* text;
    bool expected;
  } before[] = {
      {L"sub/tool.exe", true},   // qualified to a file that exists
      {L"sub/gone.exe", false},  // ... that is missing
      {L"x/y.exe", false},
  };
  EXPECT_FALSE(Check(tooLong));
  for (const auto& earlier : before) {
    EXPECT_EQ(Check(earlier.text), earlier.expected) << Narrow(earlier.text);
    EXPECT_FALSE(Check(tooLong)) << "after " << Narrow(earlier.text);
  }
}

// Many host threads at once give every text the answer it has alone.
TEST_F(CheckPathReference, ConcurrentCallsAgreeWithSingleCalls) {
  const std::vector<Row> rows = Rows();
  std::vector<char> expected;
  for (const Row& row : rows) expected.push_back(Check(row.text));

  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 2500;
  std::atomic<int> mismatches{0};
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        const size_t index = (static_cast<size_t>(t) * 7 + static_cast<size_t>(i)) % rows.size();
        if (Check(rows[index].text) != static_cast<bool>(expected[index])) ++mismatches;
        ++calls;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(calls.load(), kThreads * kCallsPerThread);
  EXPECT_EQ(mismatches.load(), 0);
}

// Whatever the text: an answer of 0 or 1, no crash, no hang. The time of the
// slowest text is printed for the record; it is not a test.
TEST_F(CheckPathReference, BadInput) {
  for (const std::u16string& text : bad_texts::Short()) {
    const unsigned char answer =
        static_cast<unsigned char>(g_check(reinterpret_cast<const wchar_t*>(text.c_str())));
    EXPECT_LE(answer, 1);
  }
  double slowest = 0;
  size_t slowestLength = 0;
  for (const bad_texts::LongText& longText : bad_texts::Long()) {
    const auto start = std::chrono::steady_clock::now();
    const unsigned char answer = static_cast<unsigned char>(
        g_check(reinterpret_cast<const wchar_t*>(longText.text.c_str())));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(answer, 1);
    if (seconds > slowest) {
      slowest = seconds;
      slowestLength = longText.text.size();
    }
  }
  std::printf("slowest long text: %zu characters, %.2f s\n", slowestLength, slowest);
}

// Exhausted memory while the host's text is copied answers true, and nothing
// is thrown across the export.
TEST_F(CheckPathReference, OutOfMemoryWhileCopyingAnswersTrue) {
  // Long enough that its copy needs fresh address space, and missing once the
  // blanks are trimmed.
  const std::wstring text = kRoot + L"\\missing.txt" + std::wstring(600000, L' ');
  ASSERT_FALSE(Check(text));

  // Reserve every free piece of address space, down to the allocation grain.
  std::vector<void*> reserved;
  reserved.reserve(1 << 16);
  for (SIZE_T size = SIZE_T{1} << 30; size >= 0x10000; size /= 2) {
    while (reserved.size() < reserved.capacity()) {
      void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
      if (block == nullptr) break;
      reserved.push_back(block);
    }
  }
  const bool answer = Check(text);
  for (void* block : reserved) VirtualFree(block, 0, MEM_RELEASE);

  EXPECT_TRUE(answer);
  EXPECT_FALSE(Check(text));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new Machine);
  return RUN_ALL_TESTS();
}
