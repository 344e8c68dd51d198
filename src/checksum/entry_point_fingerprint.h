// The entry-point fingerprint of a Windows executable: the CRC-64 (from all
// ones, no final XOR) of the 512 bytes at the image's entry point, or a
// failure code. Hosts store these values and compare them later, so every bit
// of every result, the codes included, is fixed.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "checksum/fingerprint_io.h"

namespace checksum {

// Codes of this fingerprint besides the shared ones (1, 2, 18, 19).
constexpr uint64_t kEntryPointNotMz = 3;                 // the file does not start with MZ
constexpr uint64_t kEntryPointShortDosHeader = 4;        // fewer than 64 bytes for the DOS header
constexpr uint64_t kEntryPointShortFileHeader = 5;       // fewer than 20 bytes for the file header
constexpr uint64_t kEntryPointNoPeSignature = 20;        // the signature is not "PE\0\0"
constexpr uint64_t kEntryPointSamplePastEnd = 21;        // the sample would end past the end
constexpr uint64_t kEntryPointShortOptionalHeader = 22;  // fewer than 224 bytes
constexpr uint64_t kEntryPointShortSectionHeader = 23;   // fewer than 40 bytes
constexpr uint64_t kEntryPointShortSample = 25;          // fewer than 512 bytes for the sample
constexpr uint64_t kEntryPointShortSignature = 26;       // fewer than 4 bytes for the signature

constexpr uint32_t kEntryPointSampleSize = 512;

// Opens `name` with `opener`, fingerprints it and closes it (a failure to
// close is ignored). At most 864 bytes are read.
//
//   a PE file whose entry point maps to file offset 0x400 => CRC of bytes 0x400..0x5FF
//   a file of 8191 bytes                                => 2
//   a file starting with "ZM"                           => 3
uint64_t GetEntryPointFingerprint(platform::FileOpener& opener, const char16_t* name) noexcept;

// The same for a file of the file system.
uint64_t GetEntryPointFingerprint(const char16_t* name) noexcept;

}  // namespace checksum
