// refcheck.exe: prints what refcheck.dll's exports answer on this machine.
// It loads the DLL and reaches the exports by ordinal through the public
// header's declarations only, as any host would.
#include <windows.h>

#include <cstdio>

#include "refcheck.h"

int wmain() {
  HMODULE dll = LoadLibraryW(L"refcheck.dll");
  if (!dll) {
    std::fprintf(stderr, "refcheck: cannot load refcheck.dll (error %lu)\n", GetLastError());
    return 2;
  }
  auto crc = reinterpret_cast<RefcheckCrc64UpdateFn>(
      GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_CRC64_UPDATE)));
  static const char digits[] = "123456789";
  if (crc) {
    std::printf("Crc64Update(\"123456789\") = 0x%016llX\n",
                static_cast<unsigned long long>(crc(digits, 9)));
  }
  FreeLibrary(dll);
  return 0;
}
