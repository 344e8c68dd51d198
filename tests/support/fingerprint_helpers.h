// Small helpers shared by the fingerprint tests: both fingerprints of bytes
// held in memory, and the expected value written out as the file regions it
// covers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "checksum/crc64.h"
#include "checksum/entry_point_fingerprint.h"
#include "checksum/executable_fingerprint.h"
#include "support/image_builder.h"
#include "support/memory_file.h"

namespace testing_support {

struct Region {
  uint32_t offset;
  uint32_t size;
};

// The CRC-64 from all ones over the listed regions of `bytes`, in order.
inline uint64_t CrcOfRegions(const Bytes& bytes, std::initializer_list<Region> regions) {
  uint64_t crc = checksum::kCrc64AllOnes;
  for (const Region& r : regions) {
    if (uint64_t{r.offset} + r.size > bytes.size()) throw std::out_of_range("region past the fixture");
    crc = checksum::Crc64Accumulate(crc, bytes.data() + r.offset, r.size);
  }
  return crc;
}

// `bytes` with e_csum cleared, as the executable fingerprint counts it.
inline Bytes WithoutChecksum(Bytes bytes) {
  bytes.at(18) = 0;
  bytes.at(19) = 0;
  return bytes;
}

inline uint64_t EntryFingerprint(const Bytes& bytes) {
  MemoryOpener opener(bytes);
  return checksum::GetEntryPointFingerprint(opener, u"image.exe");
}

inline uint64_t ExecutableFingerprint(const Bytes& bytes) {
  MemoryOpener opener(bytes);
  return checksum::GetExecutableFingerprint(opener, u"image.exe");
}

}  // namespace testing_support
