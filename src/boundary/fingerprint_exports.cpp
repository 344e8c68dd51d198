// The two executable fingerprints. Both run directly on the caller's thread,
// without the call frame, and return a fingerprint or a failure code; the
// fingerprint code turns every error of its file layer into a code itself, and
// anything else that could escape reads as the file layer's failure, code 18.
#include <windows.h>

#include "boundary/export_answer.h"
#include "checksum/entry_point_fingerprint.h"
#include "checksum/executable_fingerprint.h"
#include "refcheck.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

extern "C" {

uint64_t REFCHECK_CDECL GetExecutableFingerprint(const wchar_t* fileName) noexcept {
  return boundary::CatchAllAs(checksum::kFingerprintFileError, [&] {
    return checksum::GetExecutableFingerprint(reinterpret_cast<const char16_t*>(fileName));
  });
}

uint64_t REFCHECK_CDECL GetEntryPointFingerprint(const wchar_t* fileName) noexcept {
  return boundary::CatchAllAs(checksum::kFingerprintFileError, [&] {
    return checksum::GetEntryPointFingerprint(reinterpret_cast<const char16_t*>(fileName));
  });
}

}  // extern "C"
