#include "fingerprint_codes.h"

#include "refcheck.h"

namespace host {
namespace {

struct CodeText {
  uint32_t code;
  const wchar_t* meaning;
};

// The entry-point fingerprint's codes. The executable fingerprint falls back
// to it, so these can also come back from the executable fingerprint.
constexpr CodeText kEntryPointCodes[] = {
    {REFCHECK_FINGERPRINT_TOO_LARGE, L"file longer than 150994944 bytes (0x9000000)"},
    {REFCHECK_FINGERPRINT_TOO_SMALL, L"file shorter than 8192 bytes"},
    {REFCHECK_ENTRY_POINT_NOT_MZ, L"file does not start with the letters MZ"},
    {REFCHECK_ENTRY_POINT_SHORT_DOS_HEADER,
     L"fewer than 64 bytes could be read for the DOS header"},
    {REFCHECK_ENTRY_POINT_SHORT_FILE_HEADER,
     L"fewer than 20 bytes could be read for the file header"},
    {REFCHECK_FINGERPRINT_READ_FAILED, L"read error while the file was open"},
    {REFCHECK_FINGERPRINT_CANNOT_OPEN, L"file cannot be opened"},
    {REFCHECK_ENTRY_POINT_NO_PE_SIGNATURE, L"no PE signature at the new-header offset"},
    {REFCHECK_ENTRY_POINT_SAMPLE_PAST_END,
     L"the 512-byte entry-point sample would end beyond the end of the file"},
    {REFCHECK_ENTRY_POINT_SHORT_OPTIONAL_HEADER,
     L"fewer than 224 bytes could be read for the optional header"},
    {REFCHECK_ENTRY_POINT_SHORT_SECTION_HEADER,
     L"fewer than 40 bytes could be read for the section header"},
    {REFCHECK_ENTRY_POINT_SHORT_SAMPLE,
     L"fewer than 512 bytes could be read for the entry-point sample"},
    {REFCHECK_ENTRY_POINT_SHORT_SIGNATURE,
     L"fewer than 4 bytes could be read for the PE signature"},
};

// Codes of the executable fingerprint's own checks; where a number is also an
// entry-point code (3, 4, 5) this meaning is the one it has here.
constexpr CodeText kExecutableCodes[] = {
    {REFCHECK_EXECUTABLE_NOT_MZ, L"file starts with neither MZ nor ZM"},
    {REFCHECK_EXECUTABLE_SHORT_START,
     L"fewer than 8192 bytes could be read from the start of the file"},
    {REFCHECK_EXECUTABLE_SHORT_HEADER,
     L"the 4096 bytes at the new-header offset could not be read"},
    {REFCHECK_EXECUTABLE_UNKNOWN_MACHINE,
     L"PE machine type is neither x86 (0x014C) nor x64 (0x8664)"},
    {REFCHECK_EXECUTABLE_SECTION_OUTSIDE_HEADER,
     L"the first section header lies outside the first 4096 bytes of the header"},
    {REFCHECK_EXECUTABLE_WRITABLE_CODE, L"the first section is writable"},
    {REFCHECK_EXECUTABLE_ENTRY_OUTSIDE_CODE, L"the entry point lies outside the first section"},
    {REFCHECK_EXECUTABLE_CODE_RAW_TOO_SMALL,
     L"the first section's raw size is smaller than its virtual size"},
};

template <size_t N>
const wchar_t* Find(const CodeText (&table)[N], uint64_t result) {
  for (const CodeText& entry : table) {
    if (entry.code == result) return entry.meaning;
  }
  return nullptr;
}

}  // namespace

const wchar_t* FingerprintFailure(FingerprintKind kind, uint64_t result) {
  if (result > 0xFFFFFFFFu) return nullptr;
  if (kind == FingerprintKind::Executable) {
    if (const wchar_t* meaning = Find(kExecutableCodes, result)) return meaning;
  }
  return Find(kEntryPointCodes, result);
}

}  // namespace host
