#include "fingerprint_codes.h"

namespace host {
namespace {

struct CodeText {
  uint32_t code;
  const wchar_t* meaning;
};

// The entry-point fingerprint's codes. The executable fingerprint falls back
// to it, so these can also come back from the executable fingerprint.
constexpr CodeText kEntryPointCodes[] = {
    {1, L"file longer than 150994944 bytes (0x9000000)"},
    {2, L"file shorter than 8192 bytes"},
    {3, L"file does not start with the letters MZ"},
    {4, L"fewer than 64 bytes could be read for the DOS header"},
    {5, L"fewer than 20 bytes could be read for the file header"},
    {18, L"read error while the file was open"},
    {19, L"file cannot be opened"},
    {20, L"no PE signature at the new-header offset"},
    {21, L"the 512-byte entry-point sample would end beyond the end of the file"},
    {22, L"fewer than 224 bytes could be read for the optional header"},
    {23, L"fewer than 40 bytes could be read for the section header"},
    {25, L"fewer than 512 bytes could be read for the entry-point sample"},
    {26, L"fewer than 4 bytes could be read for the PE signature"},
};

// Codes of the executable fingerprint's own checks; where a number is also an
// entry-point code (3, 4, 5) this meaning is the one it has here.
constexpr CodeText kExecutableCodes[] = {
    {3, L"file starts with neither MZ nor ZM"},
    {4, L"fewer than 8192 bytes could be read from the start of the file"},
    {5, L"the 4096 bytes at the new-header offset could not be read"},
    {6, L"PE machine type is neither x86 (0x014C) nor x64 (0x8664)"},
    {7, L"the first section header lies outside the first 4096 bytes of the header"},
    {9, L"the first section is writable"},
    {10, L"the entry point lies outside the first section"},
    {11, L"the first section's raw size is smaller than its virtual size"},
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
