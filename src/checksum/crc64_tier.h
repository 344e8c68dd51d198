// The ways of computing the CRC-64, fastest last. Crc64Accumulate picks the
// fastest one the processor and the operating system support, once, at its
// first call; all of them give bit-identical results.
//
// Crc64AccumulateWithTier and IsCrc64TierSupported exist so that tests and the
// benchmark can run every tier on a machine whose best tier would hide the
// others.
#pragma once

#include <cstdint>

namespace checksum {

enum class Crc64Tier {
  kBytewise,   // one table lookup per byte: the reference
  kSlicing8,   // eight tables, eight bytes per step, portable
  kClmul128,   // carry-less multiplication folding, 128-bit registers (PCLMULQDQ)
  kClmul256,   // the same on 256-bit registers (VPCLMULQDQ with AVX2)
  kClmul512,   // the same on 512-bit registers (VPCLMULQDQ with AVX-512)
};

constexpr Crc64Tier kAllCrc64Tiers[] = {Crc64Tier::kBytewise, Crc64Tier::kSlicing8,
                                        Crc64Tier::kClmul128, Crc64Tier::kClmul256,
                                        Crc64Tier::kClmul512};

// "bytewise", "slicing8", "clmul128", "clmul256", "clmul512".
const char* Crc64TierName(Crc64Tier tier);

// Whether this build has the tier and this processor and operating system can
// run it. The first two are supported everywhere.
bool IsCrc64TierSupported(Crc64Tier tier);

// The tier Crc64Accumulate chooses at its first call: the last supported one
// of kAllCrc64Tiers.
Crc64Tier SelectedCrc64Tier();

// Makes Crc64Accumulate use the given tier from now on (an unsupported one is
// replaced by the bytewise tier), so that everything built on it can be tested
// with each tier in turn. ForceCrc64TierForTesting(SelectedCrc64Tier())
// restores the normal choice. For tests only: calls already running on other
// threads finish with the tier they started with.
void ForceCrc64TierForTesting(Crc64Tier tier);

// Crc64Accumulate computed by the given tier. A tier that is not supported
// would fault on its first instruction, so it is answered by the bytewise
// tier instead; callers that want to test a tier check IsCrc64TierSupported.
uint64_t Crc64AccumulateWithTier(Crc64Tier tier, uint64_t crc, const void* data,
                                 uint32_t length);

// The tiers' entry points. Each takes any length, 0 included; the clmul ones
// exist only on x86 and must only be called when supported.
uint64_t Crc64AccumulateSlicing8(uint64_t crc, const void* data, uint32_t length);
#if defined(__i386__) || defined(__x86_64__)
uint64_t Crc64AccumulateClmul128(uint64_t crc, const void* data, uint32_t length);
uint64_t Crc64AccumulateClmul256(uint64_t crc, const void* data, uint32_t length);
uint64_t Crc64AccumulateClmul512(uint64_t crc, const void* data, uint32_t length);
#endif

}  // namespace checksum
