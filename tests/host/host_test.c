/*
 * An independent host, in C, that sees refcheck.dll as every host does: it
 * loads the DLL with LoadLibraryW and finds the exports by ordinal and by
 * decorated name with GetProcAddress. It checks the calling conventions at the
 * machine level (who removes the arguments, which registers carry the result),
 * the error mode the DLL leaves in the process, and that an activation context
 * made current by the host does not change any answer.
 *
 * Run in the directory that holds refcheck.dll. Prints each failure and a
 * closing "N passed, N failed" line; the exit status is 0 only when all pass.
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "refcheck.h"

static int passed, failed;

#define CHECK(cond, ...)                                             \
  do {                                                               \
    if (cond) {                                                      \
      ++passed;                                                      \
    } else {                                                         \
      ++failed;                                                      \
      printf("FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond);         \
      printf(__VA_ARGS__);                                           \
      printf("\n");                                                  \
    }                                                                \
  } while (0)

/* What one raw call left behind: EAX, EDX and how many bytes of arguments the
 * callee removed from the stack itself (0 for __cdecl, 4 per argument for
 * __stdcall). The call is made with explicit pushes so the compiler cannot
 * paper over a mismatch by restoring ESP from a frame pointer. */
typedef struct {
  uint32_t eax;
  uint32_t edx;
  uint32_t calleePopped;
} RawCall;

static RawCall CallRaw1(FARPROC fn, uintptr_t arg) {
  RawCall r;
  uint32_t before, after;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "pushl %[arg]\n\t"
      "call *%[fn]\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(r.eax), "=d"(r.edx), "=&S"(before), "=&D"(after)
      : [fn] "r"(fn), [arg] "r"(arg)
      : "ecx", "memory", "cc");
  r.calleePopped = after - (before - 4);
  return r;
}

static RawCall CallRaw2(FARPROC fn, uintptr_t arg1, uintptr_t arg2) {
  RawCall r;
  uint32_t before, after;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "pushl %[arg2]\n\t"
      "pushl %[arg1]\n\t"
      "call *%[fn]\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(r.eax), "=d"(r.edx), "=&S"(before), "=&D"(after)
      : [fn] "r"(fn), [arg1] "r"(arg1), [arg2] "r"(arg2)
      : "ecx", "memory", "cc");
  r.calleePopped = after - (before - 8);
  return r;
}

static HMODULE dll;

static FARPROC ByOrdinal(int ordinal) {
  return GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
}

/* ---- Crc64Update (ordinal 26) ------------------------------------------- */

static void TestCrc64Update(void) {
  RefcheckCrc64UpdateFn crc = (RefcheckCrc64UpdateFn)ByOrdinal(REFCHECK_ORDINAL_CRC64_UPDATE);
  CHECK(crc != NULL, "ordinal 26 not found");
  if (!crc) return;

  static const char digits[] = "123456789";
  CHECK(crc(digits, 9) == 0x6C40DF5F0B497347ull, "check value");
  CHECK(crc(NULL, 0) == 0, "length 0 with a null pointer");

  /* __cdecl: the caller removes both arguments; the 64-bit result comes back
   * in EDX:EAX. */
  RawCall r = CallRaw2((FARPROC)crc, (uintptr_t)digits, 9);
  CHECK(r.calleePopped == 0, "callee removed %u bytes", (unsigned)r.calleePopped);
  CHECK(r.eax == 0x0B497347u && r.edx == 0x6C40DF5Fu, "EDX:EAX = %08x:%08x",
        (unsigned)r.edx, (unsigned)r.eax);
}

/* ---- IsWow64 (ordinal 21) and IsInternetConnected (ordinal 31, name) ----- */

static void TestProbes(void) {
  RefcheckIsWow64Fn isWow64 = (RefcheckIsWow64Fn)ByOrdinal(REFCHECK_ORDINAL_IS_WOW64);
  CHECK(isWow64 != NULL, "ordinal 21 not found");
  if (isWow64) {
    BOOL expected = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &expected)) expected = FALSE;
    CHECK(isWow64() == (expected != FALSE), "IsWow64 differs from IsWow64Process");
  }

  FARPROC byName = GetProcAddress(dll, REFCHECK_NAME_IS_INTERNET_CONNECTED);
  FARPROC byOrdinal = ByOrdinal(REFCHECK_ORDINAL_IS_INTERNET_CONNECTED);
  CHECK(byName != NULL, "decorated name of IsInternetConnected not found");
  CHECK(byName == byOrdinal, "name and ordinal 31 differ");
  if (!byName) return;
  /* __cdecl with one ignored argument, a full 32-bit result of 0 or 1. */
  RawCall withNull = CallRaw1(byName, 0);
  RawCall withText = CallRaw1(byName, (uintptr_t)L"ignored");
  CHECK(withNull.calleePopped == 0, "callee removed %u bytes", (unsigned)withNull.calleePopped);
  CHECK(withNull.eax == 0 || withNull.eax == 1, "EAX = %08x", (unsigned)withNull.eax);
  CHECK(withNull.eax == withText.eax, "the argument changed the answer");
}

/* ---- TestDataFunc (ordinal 32, decorated name) --------------------------- */

static void TestTestDataFunc(void) {
  FARPROC byName = GetProcAddress(dll, REFCHECK_NAME_TEST_DATA_FUNC);
  FARPROC byOrdinal = ByOrdinal(REFCHECK_ORDINAL_TEST_DATA_FUNC);
  CHECK(byName != NULL, "decorated name not found");
  CHECK(byName == byOrdinal, "name and ordinal 32 differ");
  if (!byName) return;
  RawCall r = CallRaw1(byName, 0);  /* null: must not be read */
  CHECK(r.calleePopped == 0, "callee removed %u bytes", (unsigned)r.calleePopped);
}

/* ---- CheckPathReference (ordinal 1, __stdcall) ---------------------------- */

/* Texts whose answer does not depend on the machine: the Windows folder exists
 * in every prefix, and the missing path is made unique to this process. */
static wchar_t windowsFolder[MAX_PATH];
static wchar_t missingFile[MAX_PATH];

static void PrepareCheckPathTexts(void) {
  GetWindowsDirectoryW(windowsFolder, MAX_PATH);
  swprintf(missingFile, MAX_PATH, L"C:\\refcheck-hosttest-missing-%lu\\absent.txt",
           GetCurrentProcessId());
}

static void TestCheckPathReference(void) {
  RefcheckCheckPathReferenceFn check =
      (RefcheckCheckPathReferenceFn)ByOrdinal(REFCHECK_ORDINAL_CHECK_PATH_REFERENCE);
  CHECK(check != NULL, "ordinal 1 not found");
  if (!check) return;

  CHECK(check(windowsFolder) == true, "existing folder %ls", windowsFolder);
  CHECK(check(missingFile) == false, "missing file %ls", missingFile);

  /* __stdcall: the callee removes its one argument; the answer is the single
   * byte AL, 0 or 1 (the rest of EAX is not part of the result). */
  RawCall present = CallRaw1((FARPROC)check, (uintptr_t)windowsFolder);
  CHECK(present.calleePopped == 4, "callee removed %u bytes", (unsigned)present.calleePopped);
  CHECK((present.eax & 0xFFu) == 1, "AL = %#x for an existing folder", (unsigned)(present.eax & 0xFFu));
  RawCall missing = CallRaw1((FARPROC)check, (uintptr_t)missingFile);
  CHECK(missing.calleePopped == 4, "callee removed %u bytes", (unsigned)missing.calleePopped);
  CHECK((missing.eax & 0xFFu) == 0, "AL = %#x for a missing file", (unsigned)(missing.eax & 0xFFu));

  /* Null and resource identifiers (1 to 65535) are empty texts: true, and the
   * pointer is never read (reading any of them would fault). */
  static const uintptr_t notAddresses[] = {0, 1, 2, 0x7F, 0x1234, 0x8000, 0xFFFE, 0xFFFF};
  for (size_t i = 0; i < sizeof notAddresses / sizeof notAddresses[0]; ++i) {
    RawCall r = CallRaw1((FARPROC)check, notAddresses[i]);
    CHECK((r.eax & 0xFFu) == 1, "pointer value %#lx gave AL = %#x", (unsigned long)notAddresses[i],
          (unsigned)(r.eax & 0xFFu));
    CHECK(r.calleePopped == 4, "pointer value %#lx: callee removed %u bytes",
          (unsigned long)notAddresses[i], (unsigned)r.calleePopped);
  }
}

/* ---- The answers do not depend on the host's activation context ---------- */

typedef struct {
  uint64_t crc;
  bool windowsFolderPresent;
  bool missingFilePresent;
  bool notepadPresent;
} Answers;

static Answers Ask(void) {
  Answers a;
  memset(&a, 0, sizeof a);
  RefcheckCrc64UpdateFn crc = (RefcheckCrc64UpdateFn)ByOrdinal(REFCHECK_ORDINAL_CRC64_UPDATE);
  a.crc = crc ? crc("abc", 3) : 0;
  RefcheckCheckPathReferenceFn check =
      (RefcheckCheckPathReferenceFn)ByOrdinal(REFCHECK_ORDINAL_CHECK_PATH_REFERENCE);
  if (check) {
    a.windowsFolderPresent = check(windowsFolder);
    a.missingFilePresent = check(missingFile);
    a.notepadPresent = check(L"notepad.exe");
  }
  return a;
}

static BOOL WriteManifest(const wchar_t* path) {
  static const char manifest[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
      "  <assemblyIdentity type=\"win32\" name=\"refcheck.hosttest\" version=\"1.0.0.0\""
      " processorArchitecture=\"x86\"/>\r\n"
      "  <dependency><dependentAssembly>\r\n"
      "    <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\""
      " version=\"6.0.0.0\" processorArchitecture=\"x86\""
      " publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\r\n"
      "  </dependentAssembly></dependency>\r\n"
      "</assembly>\r\n";
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  BOOL ok = WriteFile(f, manifest, (DWORD)strlen(manifest), &written, NULL);
  CloseHandle(f);
  return ok && written == strlen(manifest);
}

static void TestActivationContext(void) {
  wchar_t dir[MAX_PATH], path[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  swprintf(path, MAX_PATH, L"%lsrefcheck-hosttest-%lu.manifest", dir, GetCurrentProcessId());
  CHECK(WriteManifest(path), "cannot write the manifest");

  ACTCTXW ctx;
  memset(&ctx, 0, sizeof ctx);
  ctx.cbSize = sizeof ctx;
  ctx.lpSource = path;
  HANDLE h = CreateActCtxW(&ctx);
  CHECK(h != INVALID_HANDLE_VALUE, "CreateActCtxW failed: %lu", GetLastError());
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(path);
    return;
  }
  Answers outside = Ask();
  ULONG_PTR cookie = 0;
  BOOL active = ActivateActCtx(h, &cookie);
  CHECK(active, "ActivateActCtx failed");
  Answers inside = Ask();

  /* The library's call frame must restore the host's context on the way out. */
  HANDLE current = NULL;
  CHECK(GetCurrentActCtx(&current) && current == h, "host context not current after the calls");
  if (current) ReleaseActCtx(current);

  if (active) DeactivateActCtx(0, cookie);
  ReleaseActCtx(h);
  DeleteFileW(path);
  CHECK(memcmp(&outside, &inside, sizeof outside) == 0, "answers differ inside the host's context");
}

/* ---- main: load, test, unload, and the error mode around it -------------- */

int main(void) {
  /* A flag the host set before loading must survive the library's own. */
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  const UINT wanted = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX;

  dll = LoadLibraryW(L"refcheck.dll");
  CHECK(dll != NULL, "LoadLibraryW failed: %lu", GetLastError());
  if (!dll) {
    printf("%d passed, %d failed\n", passed, failed);
    return 1;
  }
  CHECK((GetErrorMode() & wanted) == wanted, "error mode after load: %#x", GetErrorMode());

  PrepareCheckPathTexts();
  TestCheckPathReference();
  TestCrc64Update();
  TestProbes();
  TestTestDataFunc();
  TestActivationContext();

  CHECK(FreeLibrary(dll), "FreeLibrary failed");
  CHECK((GetErrorMode() & wanted) == wanted, "error mode after unload: %#x", GetErrorMode());

  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
