// The structural fingerprint of a Windows executable: one CRC-64 (from all
// ones, no final XOR) over, in order,
//   - the 64-byte DOS header with e_csum counted as zero;
//   - the DOS stub between the DOS entry point and the new-format header;
//   - for an NE image the first 66 bytes of its header; for a PE image the
//     248 header bytes, the section table, 512 bytes of entry code, 512 bytes
//     of base relocations, the export directory and the first 512 bytes of the
//     overlay;
//   - unless the stub was taken (a new-format image with room for a stub), the
//     code at the DOS entry point after up to two leading jumps or calls.
// Whenever a later block lies past the end of the file or cannot be read in
// full, the result is the entry-point fingerprint of the same file instead.
// Hosts store these values: every bit of every result is fixed.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "checksum/fingerprint_io.h"

namespace checksum {

// Codes of this fingerprint besides the shared ones (1, 2, 18, 19). Any code
// of the entry-point fingerprint can come back as well, from the fall-back.
constexpr uint64_t kExecutableNotMz = 3;               // neither MZ nor ZM
constexpr uint64_t kExecutableShortStart = 4;          // fewer than 8192 bytes at the start
constexpr uint64_t kExecutableShortHeader = 5;         // the 4096 bytes at e_lfanew could not be read
constexpr uint64_t kExecutableUnknownMachine = 6;      // a PE Machine other than 0x014C, 0x8664
constexpr uint64_t kExecutableSectionOutsideWindow = 7;// the first section header is cut off
constexpr uint64_t kExecutableWritableCode = 9;        // the first section is writable
constexpr uint64_t kExecutableEntryOutsideCode = 10;   // the entry point is outside the first section
constexpr uint64_t kExecutableCodeRawTooSmall = 11;    // SizeOfRawData < VirtualSize there

// Opens `name` with `opener`, fingerprints it and closes it. On a fall-back
// the file is closed first (an error closing it gives 18) and opened again by
// name for the entry-point fingerprint.
//
//   a PE library with a DOS stub   => CRC of header, stub, PE headers, entry,
//                                     relocations, exports, overlay
//   "ZM" at the start              => examined as "MZ" is
//   Machine 0x01C0                 => 6
uint64_t GetExecutableFingerprint(platform::FileOpener& opener, const char16_t* name) noexcept;

// The same for a file of the file system.
uint64_t GetExecutableFingerprint(const char16_t* name) noexcept;

}  // namespace checksum
