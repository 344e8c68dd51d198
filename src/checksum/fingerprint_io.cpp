#include "checksum/fingerprint_io.h"

#include <algorithm>

#include "checksum/crc64.h"

namespace checksum {
namespace {

// Regions are read through one buffer of this size on the stack, so hashing
// one costs no memory that grows with its size and cannot fail for lack of it.
constexpr uint32_t kRegionChunkSize = 16 * 1024;

}  // namespace

uint64_t CheckFingerprintFileLength(uint64_t length) {
  if (length > kMaxFingerprintFileLength) return kFingerprintFileTooLarge;
  if (length < kMinFingerprintFileLength) return kFingerprintFileTooSmall;
  return 0;
}

bool ReadBlockAt(platform::ReadOnlyFile& file, uint32_t offset, void* destination, uint32_t count) noexcept {
  try {
    if (file.GetLength() < offset) return false;
    file.Seek(offset);
    return file.Read(destination, count) == count;
  } catch (const platform::FileError&) {
    return false;
  }
}

bool HashFileRegion(uint64_t* crc, platform::ReadOnlyFile& file, uint32_t offset, uint32_t size) noexcept {
  try {
    const uint64_t length = file.GetLength();
    if (length < offset) return false;
    // A region that runs past the end cannot come back whole: reading it
    // would only cost time (up to the whole file) for the same false.
    if (uint64_t{offset} + size > length) return false;
    file.Seek(offset);
    unsigned char chunk[kRegionChunkSize];
    uint64_t value = *crc;
    for (uint32_t done = 0; done < size;) {
      const uint32_t count = std::min(size - done, kRegionChunkSize);
      if (file.Read(chunk, count) != count) return false;
      value = Crc64Accumulate(value, chunk, count);
      done += count;
    }
    *crc = value;
    return true;
  } catch (const platform::FileError&) {
    return false;
  }
}

}  // namespace checksum
