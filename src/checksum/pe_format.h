// Where the fingerprints find the fields of an executable's headers, declared
// once: the DOS header, the PE signature and file header, the optional header
// and a section header. Offsets are in bytes from the start of the structure
// they belong to, unless their name begins with kPe: those count from the "PE"
// signature, where the executable fingerprint's header window starts.
#pragma once

#include <cstdint>

namespace checksum {

// --- DOS header: the first 64 bytes of every MZ image ------------------------
constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kDosCparhdrOffset = 8;   // header size in 16-byte paragraphs
constexpr uint32_t kDosCsumOffset = 18;     // e_csum
constexpr uint32_t kDosIpOffset = 20;
constexpr uint32_t kDosCsOffset = 22;
constexpr uint32_t kDosLfarlcOffset = 24;   // e_lfarlc, the relocation table
constexpr uint32_t kDosLfanewOffset = 60;   // e_lfanew, the new-format header
// The relocation table offset of every new-format image's DOS header.
constexpr uint32_t kNewFormatLfarlc = 0x40;

// --- PE signature and file header --------------------------------------------
constexpr uint32_t kPeSignatureSize = 4;  // "PE\0\0"
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kFileMachineOffset = 0;
constexpr uint32_t kFileNumberOfSectionsOffset = 2;
constexpr uint32_t kFileSizeOfOptionalHeaderOffset = 16;

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;

// --- Optional header -----------------------------------------------------------
constexpr uint32_t kOptionalSizeOfUninitializedDataOffset = 12;
constexpr uint32_t kOptionalAddressOfEntryPointOffset = 16;
constexpr uint32_t kOptionalSizeOfHeadersOffset = 60;
// The data directories, 8 bytes each (address, size), follow the fields that
// differ between the 32-bit and the 64-bit layout.
constexpr uint32_t kOptionalDataDirectoriesI386 = 96;
constexpr uint32_t kOptionalDataDirectoriesAmd64 = 112;
constexpr uint32_t kDataDirectorySize = 8;
constexpr uint32_t kExportDirectory = 0;
constexpr uint32_t kBaseRelocationDirectory = 5;

// --- Section header --------------------------------------------------------------
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionVirtualSizeOffset = 8;
constexpr uint32_t kSectionVirtualAddressOffset = 12;
constexpr uint32_t kSectionSizeOfRawDataOffset = 16;
constexpr uint32_t kSectionPointerToRawDataOffset = 20;
constexpr uint32_t kSectionCharacteristicsOffset = 36;
constexpr uint32_t kSectionWritable = 0x80000000u;  // IMAGE_SCN_MEM_WRITE

// --- The same fields counted from the "PE" signature ------------------------------
constexpr uint32_t kPeFileHeaderStart = kPeSignatureSize;
// The section table follows the signature, the file header and the optional
// header, whose size the file header gives.
constexpr uint32_t kPeOptionalHeaderStart = kPeFileHeaderStart + kFileHeaderSize;
constexpr uint32_t kPeMachineOffset = kPeFileHeaderStart + kFileMachineOffset;
constexpr uint32_t kPeNumberOfSectionsOffset = kPeFileHeaderStart + kFileNumberOfSectionsOffset;
constexpr uint32_t kPeSizeOfOptionalHeaderOffset =
    kPeFileHeaderStart + kFileSizeOfOptionalHeaderOffset;
constexpr uint32_t kPeAddressOfEntryPointOffset =
    kPeOptionalHeaderStart + kOptionalAddressOfEntryPointOffset;
constexpr uint32_t kPeSizeOfHeadersOffset = kPeOptionalHeaderStart + kOptionalSizeOfHeadersOffset;
constexpr uint32_t kPeDataDirectoriesI386 = kPeOptionalHeaderStart + kOptionalDataDirectoriesI386;
constexpr uint32_t kPeDataDirectoriesAmd64 =
    kPeOptionalHeaderStart + kOptionalDataDirectoriesAmd64;

// The stored fingerprints were made with these offsets; they must never move.
static_assert(kPeMachineOffset == 4 && kPeNumberOfSectionsOffset == 6 &&
                  kPeSizeOfOptionalHeaderOffset == 20 && kPeOptionalHeaderStart == 24 &&
                  kPeAddressOfEntryPointOffset == 40 && kPeSizeOfHeadersOffset == 84 &&
                  kPeDataDirectoriesI386 == 120 && kPeDataDirectoriesAmd64 == 136,
              "PE header offsets from the signature");

}  // namespace checksum
