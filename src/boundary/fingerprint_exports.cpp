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

// The codes hosts compare with are the public header's; the fingerprint code
// has its own names for them. Both must say the same number.
#define REFCHECK_SAME_CODE(ours, public_name) \
  static_assert(checksum::ours == (public_name), #ours " is " #public_name)
REFCHECK_SAME_CODE(kFingerprintFileTooLarge, REFCHECK_FINGERPRINT_TOO_LARGE);
REFCHECK_SAME_CODE(kFingerprintFileTooSmall, REFCHECK_FINGERPRINT_TOO_SMALL);
REFCHECK_SAME_CODE(kFingerprintFileError, REFCHECK_FINGERPRINT_READ_FAILED);
REFCHECK_SAME_CODE(kFingerprintCannotOpen, REFCHECK_FINGERPRINT_CANNOT_OPEN);
REFCHECK_SAME_CODE(kExecutableNotMz, REFCHECK_EXECUTABLE_NOT_MZ);
REFCHECK_SAME_CODE(kExecutableShortStart, REFCHECK_EXECUTABLE_SHORT_START);
REFCHECK_SAME_CODE(kExecutableShortHeader, REFCHECK_EXECUTABLE_SHORT_HEADER);
REFCHECK_SAME_CODE(kExecutableUnknownMachine, REFCHECK_EXECUTABLE_UNKNOWN_MACHINE);
REFCHECK_SAME_CODE(kExecutableSectionOutsideWindow, REFCHECK_EXECUTABLE_SECTION_OUTSIDE_HEADER);
REFCHECK_SAME_CODE(kExecutableWritableCode, REFCHECK_EXECUTABLE_WRITABLE_CODE);
REFCHECK_SAME_CODE(kExecutableEntryOutsideCode, REFCHECK_EXECUTABLE_ENTRY_OUTSIDE_CODE);
REFCHECK_SAME_CODE(kExecutableCodeRawTooSmall, REFCHECK_EXECUTABLE_CODE_RAW_TOO_SMALL);
REFCHECK_SAME_CODE(kEntryPointNotMz, REFCHECK_ENTRY_POINT_NOT_MZ);
REFCHECK_SAME_CODE(kEntryPointShortDosHeader, REFCHECK_ENTRY_POINT_SHORT_DOS_HEADER);
REFCHECK_SAME_CODE(kEntryPointShortFileHeader, REFCHECK_ENTRY_POINT_SHORT_FILE_HEADER);
REFCHECK_SAME_CODE(kEntryPointNoPeSignature, REFCHECK_ENTRY_POINT_NO_PE_SIGNATURE);
REFCHECK_SAME_CODE(kEntryPointSamplePastEnd, REFCHECK_ENTRY_POINT_SAMPLE_PAST_END);
REFCHECK_SAME_CODE(kEntryPointShortOptionalHeader, REFCHECK_ENTRY_POINT_SHORT_OPTIONAL_HEADER);
REFCHECK_SAME_CODE(kEntryPointShortSectionHeader, REFCHECK_ENTRY_POINT_SHORT_SECTION_HEADER);
REFCHECK_SAME_CODE(kEntryPointShortSample, REFCHECK_ENTRY_POINT_SHORT_SAMPLE);
REFCHECK_SAME_CODE(kEntryPointShortSignature, REFCHECK_ENTRY_POINT_SHORT_SIGNATURE);
#undef REFCHECK_SAME_CODE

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
