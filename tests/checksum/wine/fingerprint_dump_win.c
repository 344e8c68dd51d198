/*
 * fingerprint_dump_win LIST-FILE: the Windows twin of the native
 * fingerprint_dump. It loads refcheck.dll as any host does, finds the two
 * fingerprint exports by ordinal, and prints for each path in the list (one a
 * line, UTF-8) the line
 *
 *     <executable fingerprint> <entry-point fingerprint>
 *
 * as 16 hex digits each, so the two dumps of one list compare line by line.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "refcheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: fingerprint_dump_win LIST-FILE\n");
    return 2;
  }
  HMODULE dll = LoadLibraryW(L"refcheck.dll");
  if (!dll) {
    fprintf(stderr, "fingerprint_dump_win: cannot load refcheck.dll (%lu)\n", GetLastError());
    return 2;
  }
  RefcheckGetExecutableFingerprintFn executable = (RefcheckGetExecutableFingerprintFn)GetProcAddress(
      dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT));
  RefcheckGetEntryPointFingerprintFn entry = (RefcheckGetEntryPointFingerprintFn)GetProcAddress(
      dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_GET_ENTRY_POINT_FINGERPRINT));
  if (!executable || !entry) {
    fprintf(stderr, "fingerprint_dump_win: fingerprint exports not found\n");
    return 2;
  }
  FILE* list = fopen(argv[1], "rb");
  if (!list) {
    fprintf(stderr, "fingerprint_dump_win: cannot read %s\n", argv[1]);
    return 2;
  }
  char line[4096];
  wchar_t name[4096];
  while (fgets(line, sizeof line, list)) {
    size_t length = strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    if (!MultiByteToWideChar(CP_UTF8, 0, line, -1, name, sizeof name / sizeof name[0])) name[0] = L'\0';
    const uint64_t e = executable(name);
    const uint64_t p = entry(name);
    printf("%08lX%08lX %08lX%08lX\n", (unsigned long)(e >> 32), (unsigned long)e, (unsigned long)(p >> 32),
           (unsigned long)p);
  }
  fclose(list);
  FreeLibrary(dll);
  return 0;
}
