/*
 * An independent host, in C, that sees refcheck.dll as every host does: it
 * loads the DLL with LoadLibraryW and finds the exports by ordinal and by
 * decorated name with GetProcAddress. It checks the calling conventions at the
 * machine level (who removes the arguments, which registers carry the result),
 * the error mode the DLL leaves in the process, and that an activation context
 * made current by the host does not change any answer and is not the one
 * current inside the framed exports.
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

/* ---- GetExecutableFingerprint (25) and GetEntryPointFingerprint (28) ------ */

static void TestFingerprints(void) {
  static const int ordinals[] = {REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT,
                                 REFCHECK_ORDINAL_GET_ENTRY_POINT_FINGERPRINT};
  for (int i = 0; i < 2; ++i) {
    FARPROC fn = ByOrdinal(ordinals[i]);
    CHECK(fn != NULL, "ordinal %d not found", ordinals[i]);
    if (!fn) continue;
    /* __cdecl, the code 19 for a null name in EDX:EAX. */
    RawCall r = CallRaw1(fn, 0);
    CHECK(r.calleePopped == 0, "ordinal %d: callee removed %u bytes", ordinals[i], (unsigned)r.calleePopped);
    CHECK(r.eax == 19 && r.edx == 0, "ordinal %d: EDX:EAX = %08x:%08x", ordinals[i], (unsigned)r.edx,
          (unsigned)r.eax);
    r = CallRaw1(fn, (uintptr_t)L"C:\\refcheck-no-such-file.exe");
    CHECK(r.eax == 19 && r.edx == 0, "ordinal %d, missing file: EDX:EAX = %08x:%08x", ordinals[i],
          (unsigned)r.edx, (unsigned)r.eax);
  }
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

/* What is current inside a call a host cannot ask directly, but the library
 * reads the host's bytes (the text, the buffer) inside its call frame. With
 * those bytes on a guard page the first read raises
 * STATUS_GUARD_PAGE_VIOLATION on the calling thread, in the middle of the
 * call; a vectored handler notes the activation context current at that
 * moment and lets the read go on (the system has lifted the guard by then). */
typedef struct {
  char* page;
  DWORD size;
  LONG reads;
  HANDLE context; /* current at the first read; holds a reference unless NULL */
} ReadWatch;

static ReadWatch watch;

static LONG CALLBACK NoteContextAtFirstRead(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  if (r->ExceptionCode != STATUS_GUARD_PAGE_VIOLATION || r->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const char* at = (const char*)r->ExceptionInformation[1];
  if (at < watch.page || at >= watch.page + watch.size) return EXCEPTION_CONTINUE_SEARCH;
  if (watch.reads++ == 0 && !GetCurrentActCtx(&watch.context)) watch.context = INVALID_HANDLE_VALUE;
  return EXCEPTION_CONTINUE_EXECUTION;
}

static BOOL ArmWatch(void) {
  DWORD old = 0;
  watch.reads = 0;
  watch.context = INVALID_HANDLE_VALUE;
  return VirtualProtect(watch.page, watch.size, PAGE_READWRITE | PAGE_GUARD, &old);
}

static void ReleaseWatchedContext(void) {
  if (watch.context != NULL && watch.context != INVALID_HANDLE_VALUE) ReleaseActCtx(watch.context);
  watch.context = INVALID_HANDLE_VALUE;
}

/* Both framed exports, each reading its argument from the watched page: the
 * context current at the library's first read must be `expected`. */
static void CheckContextInsideCalls(HANDLE expected, const char* when) {
  RefcheckCrc64UpdateFn crc = (RefcheckCrc64UpdateFn)ByOrdinal(REFCHECK_ORDINAL_CRC64_UPDATE);
  RefcheckCheckPathReferenceFn check =
      (RefcheckCheckPathReferenceFn)ByOrdinal(REFCHECK_ORDINAL_CHECK_PATH_REFERENCE);
  const char* bytes = watch.page;
  const wchar_t* text = (const wchar_t*)(watch.page + 64);
  if (crc && ArmWatch()) {
    uint64_t value = crc(bytes, 3);
    CHECK(value == 0x66501A349A0E0855ull, "Crc64Update %s: %#llx", when, (unsigned long long)value);
    CHECK(watch.reads == 1, "Crc64Update %s: %ld guarded reads", when, (long)watch.reads);
    CHECK(watch.context == expected, "Crc64Update %s: context %p current inside, not %p", when,
          watch.context, expected);
    ReleaseWatchedContext();
  }
  if (check && ArmWatch()) {
    CHECK(check(text) == true, "CheckPathReference %s: %ls", when, windowsFolder);
    CHECK(watch.reads == 1, "CheckPathReference %s: %ld guarded reads", when, (long)watch.reads);
    CHECK(watch.context == expected, "CheckPathReference %s: context %p current inside, not %p",
          when, watch.context, expected);
    ReleaseWatchedContext();
  }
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
  /* No context of the host's own is current yet: the one current now is the
   * one the library recorded while it loaded on this thread. */
  HANDLE libraryContext = NULL;
  CHECK(GetCurrentActCtx(&libraryContext), "GetCurrentActCtx failed");
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  watch.size = system.dwPageSize;
  watch.page = (char*)VirtualAlloc(NULL, watch.size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  CHECK(watch.page != NULL, "VirtualAlloc failed");
  PVOID handler = watch.page ? AddVectoredExceptionHandler(1, NoteContextAtFirstRead) : NULL;
  CHECK(handler != NULL, "AddVectoredExceptionHandler failed");
  if (handler) {
    memcpy(watch.page, "abc", 3);
    memcpy(watch.page + 64, windowsFolder, (wcslen(windowsFolder) + 1) * sizeof(wchar_t));
    CheckContextInsideCalls(libraryContext, "without a host context");
  }

  Answers outside = Ask();
  ULONG_PTR cookie = 0;
  BOOL active = ActivateActCtx(h, &cookie);
  CHECK(active, "ActivateActCtx failed");
  Answers inside = Ask();
  if (handler && active) CheckContextInsideCalls(libraryContext, "inside the host's context");

  /* The library's call frame must restore the host's context on the way out. */
  HANDLE current = NULL;
  CHECK(GetCurrentActCtx(&current) && current == h, "host context not current after the calls");
  if (current) ReleaseActCtx(current);

  if (active) DeactivateActCtx(0, cookie);
  if (handler) RemoveVectoredExceptionHandler(handler);
  if (watch.page) VirtualFree(watch.page, 0, MEM_RELEASE);
  if (libraryContext) ReleaseActCtx(libraryContext);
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
  TestFingerprints();
  TestProbes();
  TestTestDataFunc();
  TestActivationContext();

  CHECK(FreeLibrary(dll), "FreeLibrary failed");
  CHECK((GetErrorMode() & wanted) == wanted, "error mode after unload: %#x", GetErrorMode());

  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
