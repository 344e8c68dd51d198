// The carry-less multiplication tiers. The folding itself is in
// crc64_clmul_x86.h (128 and 256 bits) and crc64_clmul512_x86.h; here are
// the entry points and which loop takes which length.
#if defined(__i386__) || defined(__x86_64__)

#include "checksum/crc64_clmul512_x86.h"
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

namespace {

// The 512-bit tier's loops, each in a function of its own: code that holds
// ZMM registers makes its function realign the stack to 64 bytes and save
// more on entry, which slowed the short lengths that never touch them by
// about 15 % at 64 bytes in the 32-bit build while they shared the function.
REFCHECK_TARGET_CLMUL512 REFCHECK_REALIGN_STACK __attribute__((noinline))
uint64_t Accumulate512Short(uint64_t crc, const unsigned char* p, uint32_t length) {
  return clmul::Accumulate512<1, 0>(crc, p, length);
}

// The prefetch distance, measured on a 64 MiB buffer (beyond the caches):
// without prefetching the loop ran at about 42 GB/s, with the 4 KiB of the
// narrower tiers 45-48, 8 KiB 54, 16 KiB 60-63, 32 KiB 53-56, while a plain
// read of the buffer ran at 50-65; one hint per cache line, as fewer lost
// more than they saved. On buffers in the caches the hints cost nothing
// measurable (1 MiB: 71.1-71.5 GB/s with and without).
constexpr uint32_t kPrefetchAhead512 = 16384;

REFCHECK_TARGET_CLMUL512 REFCHECK_REALIGN_STACK __attribute__((noinline))
uint64_t Accumulate512Long(uint64_t crc, const unsigned char* p, uint32_t length) {
  return clmul::Accumulate512<4, kPrefetchAhead512>(crc, p, length);
}

}  // namespace

// Which loop takes which length was measured (scripts/bench-crc.sh, and the
// loops side by side at every 4 bytes from 64 to 1100), natively and in the
// 32-bit build under Wine:
//   below 96 B, 128-159 B     the 256-bit tier's loops (Accumulate128, and
//   and 384-399 B             Accumulate256 where its rounds of 128 bytes
//                             leave next to nothing over) are the fastest;
//   96-127 B and 160-255 B    one ZMM register at a time, 7 % (at 96 B) to
//                             60 % (at 240 B) faster;
//   from 256 B                four ZMM registers: 17-26 % faster at 512 B,
//                             about twice as fast from 2 KiB on.
// The short lengths are handled here and not by a call to the 256-bit
// tier's entry: the extra jump cost 1-2 % at 16 and 64 bytes.
REFCHECK_TARGET_CLMUL256 REFCHECK_REALIGN_STACK
uint64_t Crc64AccumulateClmul512(uint64_t crc, const void* data, uint32_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (length < 256) {
    if (length < 96) {
      if (length < clmul::kBlockBytes) return Crc64AccumulateSlicing8(crc, data, length);
      return clmul::Accumulate128(crc, p, length);
    }
    if (length >= 128 && length < 160) {
      return clmul::Accumulate256<clmul::YmmLanes>(crc, p, length);
    }
    return Accumulate512Short(crc, p, length);
  }
  if (length >= 384 && length < 400) return clmul::Accumulate256<clmul::YmmLanes>(crc, p, length);
  return Accumulate512Long(crc, p, length);
}

}  // namespace checksum

#endif
