// The carry-less multiplication tiers. The folding itself is in
// crc64_clmul_x86.h; here are the entry points and the short inputs.
#if defined(__i386__) || defined(__x86_64__)

#include "checksum/crc64_clmul_x86.h"

#include "checksum/crc64_tier.h"

// Windows promises a 32-bit function only a 4-byte aligned stack, and hosts
// built by other compilers call in that way, while the compiler lets SSE code
// spill to 16-byte aligned stack slots (and fold them into instructions that
// fault when misaligned). On 32-bit x86 the entry points therefore realign
// their own frame; the 64-bit ABIs guarantee 16 bytes.
#if defined(__i386__)
#define REFCHECK_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define REFCHECK_REALIGN_STACK
#endif

namespace checksum {

// Below one block there is nothing to fold: the slicing tier takes it.
REFCHECK_TARGET_CLMUL REFCHECK_REALIGN_STACK
uint64_t Crc64AccumulateClmul128(uint64_t crc, const void* data, uint32_t length) {
  if (length < clmul::kBlockBytes) return Crc64AccumulateSlicing8(crc, data, length);
  return clmul::Accumulate128(crc, static_cast<const unsigned char*>(data), length);
}

// Below one round of the wide loop the 128-bit fold is as fast: it takes
// those lengths.
REFCHECK_TARGET_CLMUL256 REFCHECK_REALIGN_STACK
uint64_t Crc64AccumulateClmul256(uint64_t crc, const void* data, uint32_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (length < clmul::kBlockBytes) return Crc64AccumulateSlicing8(crc, data, length);
  if (length < clmul::kRound256) return clmul::Accumulate128(crc, p, length);
  return clmul::Accumulate256<clmul::YmmLanes>(crc, p, length);
}

}  // namespace checksum

#endif
