// The layout of a hive file where this code reads or repairs it: the base
// block (the first 4096 bytes), the bins that follow it and the cells in
// them. All numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace offline::hive_format {

// The base block.
constexpr size_t kBaseBlockSize = 4096;
constexpr size_t kSignatureOffset = 0;           // "regf"
constexpr size_t kPrimarySequenceOffset = 4;
constexpr size_t kSecondarySequenceOffset = 8;
constexpr size_t kMajorVersionOffset = 20;
constexpr size_t kFileTypeOffset = 28;           // 0 primary file, 1 and 6 transaction logs
constexpr size_t kRootCellOffset = 36;
constexpr size_t kHiveBinsSizeOffset = 40;       // the bins' bytes after the base block
constexpr size_t kFileNameOffset = 48;           // UTF-16LE, the end of the hive's path
constexpr size_t kFileNameBytes = 64;
constexpr size_t kChecksumOffset = 508;          // over the 508 bytes before it

// Bins and cells.
constexpr size_t kBinHeaderSize = 32;
constexpr size_t kBinOffsetField = 4;  // the bin's offset from the first bin
constexpr size_t kBinSizeField = 8;
constexpr size_t kBinAlignment = 4096;
constexpr size_t kCellAlignment = 8;

inline uint32_t Load32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void Store32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The base block's checksum as Windows computes it: the XOR of its first 127
// 32-bit words, where a result of 0xFFFFFFFF is stored as 0xFFFFFFFE and 0
// as 1.
inline uint32_t BaseBlockChecksum(const uint8_t* baseBlock) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kChecksumOffset; i += 4) sum ^= Load32(baseBlock + i);
  if (sum == 0xFFFFFFFFu) return 0xFFFFFFFEu;
  if (sum == 0) return 1;
  return sum;
}

}  // namespace offline::hive_format
