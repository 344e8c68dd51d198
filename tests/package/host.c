/*
 * A host as a MinGW-w64 developer writes it against the release package:
 * include/refcheck.h and lib/librefcheck.dll.a, refcheck.dll beside the
 * program. Built as C with gcc, and as C++ with g++ through find_package
 * (cxx_host/), with the MinGW runtime DLLs as such hosts usually are, and as
 * C through find_package with a strict toolchain file (strict_host/). It
 * calls every function the header declares, so that each must link (the
 * verdict export JudgeReference through its __stdcall symbol), finds the two
 * named exports with the header's helpers, and checks that the header and the
 * loaded DLL have the same version.
 *
 * Prints each failure and a closing "N passed, N failed" line; exit status 0
 * only when all pass.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "refcheck.h"

static int passed, failed;

#define CHECK(cond, what)                                                  \
  do {                                                                     \
    if (cond) {                                                            \
      ++passed;                                                            \
    } else {                                                               \
      ++failed;                                                            \
      printf("FAIL %s:%d: %s: %s\n", __FILE__, __LINE__, #cond, what);     \
    }                                                                      \
  } while (0)

/* Writes an 8192-byte file that starts as an executable whose new header
 * lies at a negative offset: the fingerprint's file layer throws inside the
 * DLL and the export answers 18. */
static BOOL WriteNegativeOffsetImage(const wchar_t* path) {
  static unsigned char image[8192];
  HANDLE file;
  DWORD written = 0;
  BOOL ok;
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = 0x00; /* e_lfanew = 0xFFFFFF00 */
  image[0x3D] = 0xFF;
  image[0x3E] = 0xFF;
  image[0x3F] = 0xFF;
  file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  ok = WriteFile(file, image, sizeof image, &written, NULL) && written == sizeof image;
  CloseHandle(file);
  return ok;
}

/* JudgeReference on `text` as a file path; the judged text lands in `judged`
 * (capacity MAX_PATH). Returns the export's status. */
static int Judge(const wchar_t* text, RefcheckJudgement* j, wchar_t* judged) {
  memset(j, 0, sizeof *j);
  j->size = sizeof *j;
  j->judgedText = judged;
  j->judgedTextCapacity = MAX_PATH;
  return JudgeReference(text, REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, j);
}

/* The DLL's file version from its version resource, as a REFCHECK_VERSION
 * number, or -1. */
static long DllVersion(HMODULE dll) {
  wchar_t path[MAX_PATH];
  DWORD handle = 0, size;
  long version = -1;
  void* block;
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT fixedSize = 0;
  if (GetModuleFileNameW(dll, path, MAX_PATH) == 0) return -1;
  size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return -1;
  block = malloc(size);
  if (block != NULL && GetFileVersionInfoW(path, 0, size, block) &&
      VerQueryValueW(block, L"\\", (void**)&fixed, &fixedSize) && fixedSize >= sizeof *fixed) {
    version = (long)HIWORD(fixed->dwFileVersionMS) * 10000 + (long)LOWORD(fixed->dwFileVersionMS) * 100 +
              (long)HIWORD(fixed->dwFileVersionLS);
  }
  free(block);
  return version;
}

int main(void) {
  /* Linked with the import library, the DLL is loaded before main. */
  HMODULE dll = GetModuleHandleW(L"refcheck.dll");
  wchar_t windowsFolder[MAX_PATH];
  wchar_t missing[MAX_PATH];
  wchar_t temp[MAX_PATH];
  wchar_t negative[MAX_PATH];
  wchar_t self[MAX_PATH];
  wchar_t judged[MAX_PATH];
  RefcheckJudgement j;
  BOOL wow64 = FALSE;
  RefcheckIsInternetConnectedFn connected;
  RefcheckTestDataFuncFn testData;

  CHECK(dll != NULL, "refcheck.dll is not loaded");
  if (dll == NULL) {
    printf("%d passed, %d failed\n", passed, failed);
    return 1;
  }
  CHECK(DllVersion(dll) == REFCHECK_VERSION, "the DLL's version resource differs from the header's version");

  /* The functions declared for every host, linked by the import library. */
  GetWindowsDirectoryW(windowsFolder, MAX_PATH);
  swprintf(missing, MAX_PATH, L"%ls\\refcheck-package-missing-%lu.dll", windowsFolder, GetCurrentProcessId());
  CHECK(CheckPathReference(windowsFolder) == true, "the Windows folder");
  CHECK(CheckPathReference(missing) == false, "a missing file");
  if (!IsWow64Process(GetCurrentProcess(), &wow64)) wow64 = FALSE;
  CHECK(IsWow64() == (wow64 != FALSE), "IsWow64 differs from IsWow64Process");
  CHECK(Crc64Update("123456789", 9) == 0x6C40DF5F0B497347ull, "the check value");
  CHECK(GetExecutableFingerprint(NULL) == 19, "a null name");
  CHECK(GetEntryPointFingerprint(missing) == 19, "a missing file");

  /* The verdict export, linked by its __stdcall symbol: this program's own
   * file is found, the missing one is missing; each as the text judged. */
  CHECK(GetModuleFileNameW(NULL, self, MAX_PATH) > 0, "no path of this program");
  CHECK(Judge(self, &j, judged) == REFCHECK_OK, "JudgeReference on this program");
  CHECK(j.verdict == REFCHECK_VERDICT_FOUND && j.check == REFCHECK_CHECK_LIBRARY && j.libraryAnswer == 1,
        "this program is not found");
  CHECK(j.judgedTextLength == wcslen(self) && wcscmp(judged, self) == 0, "this program's judged text");
  CHECK(Judge(missing, &j, judged) == REFCHECK_OK, "JudgeReference on a missing file");
  CHECK(j.verdict == REFCHECK_VERDICT_MISSING && j.check == REFCHECK_CHECK_LIBRARY && j.libraryAnswer == 0,
        "a missing file is not missing");
  CHECK(j.judgedTextLength == wcslen(missing) && wcscmp(judged, missing) == 0, "the missing file's judged text");
  CHECK((void*)GetProcAddress(dll, REFCHECK_NAME_JUDGE_REFERENCE) ==
            (void*)GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_JUDGE_REFERENCE)),
        "JudgeReference by name and ordinal 40 differ");

  /* An exception thrown and caught inside the DLL. Run by a host that has
   * loaded the MinGW runtime DLL libgcc_s_dw2-1.dll (cxx_host), this once
   * ended the process. */
  GetTempPathW(MAX_PATH, temp);
  swprintf(negative, MAX_PATH, L"%lsrefcheck-package-negative-%lu.exe", temp, GetCurrentProcessId());
  CHECK(WriteNegativeOffsetImage(negative), "cannot write the image");
  CHECK(GetEntryPointFingerprint(negative) == 18, "an image with a negative e_lfanew");
  DeleteFileW(negative);

  /* The two named exports, through the header's helpers; the names lead to
   * the same functions as the ordinals. */
  connected = RefcheckFindIsInternetConnected(dll);
  testData = RefcheckFindTestDataFunc(dll);
  CHECK(connected != NULL, "no export by the name " REFCHECK_NAME_IS_INTERNET_CONNECTED);
  CHECK(testData != NULL, "no export by the name " REFCHECK_NAME_TEST_DATA_FUNC);
  CHECK((void*)connected == (void*)GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_IS_INTERNET_CONNECTED)),
        "name and ordinal 31 differ");
  CHECK((void*)testData == (void*)GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_TEST_DATA_FUNC)),
        "name and ordinal 32 differ");
  if (connected != NULL) {
    int answer = connected(NULL);
    CHECK(answer == 0 || answer == 1, "IsInternetConnected is neither 0 nor 1");
  }
  if (testData != NULL) testData(NULL);

  /* A module without the exports gives NULL, not a crash. */
  CHECK(RefcheckFindTestDataFunc(GetModuleHandleW(L"kernel32.dll")) == NULL, "kernel32 has no TestDataFunc");

  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
