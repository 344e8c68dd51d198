/*
 * A host for the MSVC ABI, built with clang-cl and linked with lld-link
 * against lib/refcheck.lib from the release package: as C, and as C++, where
 * IsInternetConnected and TestDataFunc are called by their decorated names
 * (msvc/CMakeLists.txt builds both); and as C by hand, with the commands of
 * docs/linking.md (build_hosts.sh).
 * The build machine has no Windows SDK, so the few Windows functions used are
 * declared here and linked from import libraries made from kernel32.def and
 * msvcrt.def; there is no C runtime start-up (the entry point is HostMain).
 *
 * Prints each failure and a closing "N passed, N failed" line; exit status 0
 * only when all pass.
 */
#include "refcheck.h"

#if defined(__cplusplus) && !REFCHECK_LINKS_DECORATED_NAMES
#error "an MSVC-ABI C++ compiler must get the declarations of the two named exports"
#endif

#ifdef __cplusplus
extern "C" {
#endif
typedef void* Module;
typedef int(__stdcall* Proc)(void);
__declspec(dllimport) Module __stdcall GetModuleHandleW(const wchar_t* name);
__declspec(dllimport) Proc __stdcall GetProcAddress(Module module, const char* name);
__declspec(dllimport) void* __stdcall GetCurrentProcess(void);
__declspec(dllimport) int __stdcall IsWow64Process(void* process, int* wow64);
__declspec(dllimport) unsigned __stdcall GetWindowsDirectoryW(wchar_t* buffer, unsigned size);
__declspec(dllimport) unsigned __stdcall GetModuleFileNameW(Module module, wchar_t* buffer, unsigned size);
__declspec(dllimport) void __stdcall ExitProcess(unsigned status);
int __cdecl printf(const char* format, ...);
#ifdef __cplusplus
}
#endif

static int passed, failed;

#define CHECK(cond, what)                                              \
  do {                                                                 \
    if (cond) {                                                        \
      ++passed;                                                        \
    } else {                                                           \
      ++failed;                                                        \
      printf("FAIL %s:%d: %s: %s\n", __FILE__, __LINE__, #cond, what); \
    }                                                                  \
  } while (0)

/* Whether the judged text the export wrote is `text`, with its length. */
static int JudgedIs(const RefcheckJudgement* j, const wchar_t* judged, const wchar_t* text) {
  unsigned i = 0;
  while (text[i] != 0 && judged[i] == text[i]) ++i;
  return text[i] == 0 && judged[i] == 0 && j->judgedTextLength == i;
}

/* JudgeReference on `text` as a file path, the judged text into `judged`
 * (260 characters). */
static int Judge(const wchar_t* text, RefcheckJudgement* j, wchar_t* judged) {
  j->size = sizeof *j;
  j->verdict = j->check = j->libraryAnswer = -1;
  j->judgedText = judged;
  j->judgedTextCapacity = 260;
  j->judgedTextLength = 0;
  return JudgeReference(text, REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, j);
}

static Proc ByOrdinal(Module dll, int ordinal) { return GetProcAddress(dll, (const char*)(size_t)ordinal); }

#ifdef __cplusplus
extern "C"
#endif
    void __cdecl HostMain(void) {
  Module dll = GetModuleHandleW(L"refcheck.dll");
  wchar_t windowsFolder[260];
  wchar_t missing[300];
  wchar_t self[260];
  wchar_t judged[260];
  RefcheckJudgement j;
  unsigned n, i;
  int wow64 = 0;
  const wchar_t tail[] = L"\\refcheck-msvc-host-missing.dll";

  CHECK(dll != 0, "refcheck.dll is not loaded");

  /* The functions declared for every host, linked by refcheck.lib. */
  n = GetWindowsDirectoryW(windowsFolder, 260);
  CHECK(n > 0 && n < 260, "no Windows folder");
  for (i = 0; i < n; ++i) missing[i] = windowsFolder[i];
  for (i = 0; i < sizeof tail / sizeof tail[0]; ++i) missing[n + i] = tail[i];
  CHECK(CheckPathReference(windowsFolder) == true, "the Windows folder");
  CHECK(CheckPathReference(missing) == false, "a missing file");
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) wow64 = 0;
  CHECK(IsWow64() == (wow64 != 0), "IsWow64 differs from IsWow64Process");
  CHECK(Crc64Update("123456789", 9) == 0x6C40DF5F0B497347ull, "the check value");
  CHECK(GetExecutableFingerprint(0) == 19, "a null name");
  CHECK(GetEntryPointFingerprint(missing) == 19, "a missing file");

  /* The verdict export through refcheck.lib, called as _JudgeReference@20
   * and imported by its plain name: this program's file is found, the
   * missing one is missing. */
  n = GetModuleFileNameW(0, self, 260);
  CHECK(n > 0 && n < 260, "no path of this program");
  CHECK(Judge(self, &j, judged) == REFCHECK_OK, "JudgeReference on this program");
  CHECK(j.verdict == REFCHECK_VERDICT_FOUND && j.check == REFCHECK_CHECK_LIBRARY && j.libraryAnswer == 1,
        "this program is not found");
  CHECK(JudgedIs(&j, judged, self), "this program's judged text");
  CHECK(Judge(missing, &j, judged) == REFCHECK_OK, "JudgeReference on a missing file");
  CHECK(j.verdict == REFCHECK_VERDICT_MISSING && j.check == REFCHECK_CHECK_LIBRARY && j.libraryAnswer == 0,
        "a missing file is not missing");
  CHECK(JudgedIs(&j, judged, missing), "the missing file's judged text");
  CHECK(GetProcAddress(dll, REFCHECK_NAME_JUDGE_REFERENCE) == ByOrdinal(dll, REFCHECK_ORDINAL_JUDGE_REFERENCE),
        "JudgeReference by name and ordinal 40 differ");

  /* The named exports by name and by ordinal are the same functions. */
  CHECK(GetProcAddress(dll, REFCHECK_NAME_TEST_DATA_FUNC) == ByOrdinal(dll, REFCHECK_ORDINAL_TEST_DATA_FUNC),
        "name and ordinal 32 differ");
  CHECK(GetProcAddress(dll, REFCHECK_NAME_IS_INTERNET_CONNECTED) ==
            ByOrdinal(dll, REFCHECK_ORDINAL_IS_INTERNET_CONNECTED),
        "name and ordinal 31 differ");
#ifdef __cplusplus
  /* Linked by their decorated names: the program would not have started had
   * refcheck.lib or the DLL lacked them. */
  {
    const int answer = IsInternetConnected(0);
    const RefcheckIsInternetConnectedFn byOrdinal =
        reinterpret_cast<RefcheckIsInternetConnectedFn>(ByOrdinal(dll, REFCHECK_ORDINAL_IS_INTERNET_CONNECTED));
    CHECK(answer == 0 || answer == 1, "IsInternetConnected is neither 0 nor 1");
    CHECK(byOrdinal != 0 && byOrdinal(L"ignored") == answer, "by name and by ordinal the answers differ");
    TestDataFunc(0);
  }
#endif

  printf("%d passed, %d failed\n", passed, failed);
  ExitProcess(failed == 0 ? 0 : 1);
}
