// The carry-less multiplication tiers. The folding itself is in
// crc64_clmul_x86.h; here are the entry points and the short inputs.
#if defined(__i386__) || defined(__x86_64__)

#include "checksum/crc64_clmul_x86.h"

#include "checksum/crc64_tier.h"

namespace checksum {

// Below one block there is nothing to fold: the slicing tier takes it.
REFCHECK_TARGET_CLMUL
uint64_t Crc64AccumulateClmul128(uint64_t crc, const void* data, uint32_t length) {
  if (length < clmul::kBlockBytes) return Crc64AccumulateSlicing8(crc, data, length);
  return clmul::Accumulate128(crc, static_cast<const unsigned char*>(data), length);
}

// Below one round of the wide loop the 128-bit fold is as fast: it takes
// those lengths.
REFCHECK_TARGET_CLMUL256
uint64_t Crc64AccumulateClmul256(uint64_t crc, const void* data, uint32_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (length < clmul::kBlockBytes) return Crc64AccumulateSlicing8(crc, data, length);
  if (length < clmul::kRound256) return clmul::Accumulate128(crc, p, length);
  return clmul::Accumulate256<clmul::YmmLanes>(crc, p, length);
}

}  // namespace checksum

#endif
