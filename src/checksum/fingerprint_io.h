// What both executable fingerprints share: the result codes common to them,
// the accepted file lengths, and block reads that never end the call.
//
// A fingerprint result is an unsigned 64-bit number: either a failure code (a
// small number, high 32 bits zero) or the CRC-64 itself. Nothing keeps a CRC
// out of the codes' range; a host tells them apart by the value alone.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace checksum {

// Codes both fingerprints give with the same meaning.
constexpr uint64_t kFingerprintFileTooLarge = 1;   // longer than kMaxFingerprintFileLength
constexpr uint64_t kFingerprintFileTooSmall = 2;   // shorter than kMinFingerprintFileLength
constexpr uint64_t kFingerprintFileError = 18;     // the file layer failed while the file was open
constexpr uint64_t kFingerprintCannotOpen = 19;    // the file cannot be opened

// Both bounds are accepted: 8192 and 0x9000000 bytes are examined.
constexpr uint64_t kMinFingerprintFileLength = 8192;
constexpr uint64_t kMaxFingerprintFileLength = 0x9000000;

// 0 when a file of `length` bytes may be fingerprinted, else code 1 or 2.
uint64_t CheckFingerprintFileLength(uint64_t length);

// Reads `count` bytes at `offset` into `destination`: true only when all of
// them came back. The length is asked afresh first and an offset beyond it
// gives false. Errors of the file layer give false; they never end the call.
bool ReadBlockAt(platform::ReadOnlyFile& file, uint32_t offset, void* destination, uint32_t count) noexcept;

// Accumulates the `size` bytes at `offset` into `*crc`: true when the whole
// region was read and accumulated; otherwise false with `*crc` untouched.
//
// The region is read in bounded chunks into one small buffer and the CRC is
// committed only after the last chunk, so the result is that of reading the
// whole region at once, but the memory does not grow with `size`: an export
// directory may claim almost 4 GiB.
bool HashFileRegion(uint64_t* crc, platform::ReadOnlyFile& file, uint32_t offset, uint32_t size) noexcept;

}  // namespace checksum
