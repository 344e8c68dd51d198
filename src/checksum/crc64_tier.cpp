// Which tier Crc64Accumulate runs, decided once at its first call.
//
// The decision lives in one atomic function pointer that starts out pointing
// at a resolver. The first call (or the first calls, when several threads
// arrive together) asks the processor, stores the chosen entry point and runs
// it; every later call goes straight to that entry point. Threads racing
// through the resolver all compute the same answer and each stores it
// atomically, so the race is harmless, and there is no lock and no
// initialisation guard on the hot path.
#include <atomic>

#include "checksum/crc64.h"
#include "checksum/crc64_tier.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define REFCHECK_CRC64_X86 1
#else
#define REFCHECK_CRC64_X86 0
#endif

namespace checksum {
namespace {

using Crc64Fn = uint64_t (*)(uint64_t, const void*, uint32_t);

#if REFCHECK_CRC64_X86

struct CpuFeatures {
  bool clmul128 = false;
  bool clmul256 = false;
  bool clmul512 = false;
};

// XCR0 tells which register states the operating system saves on a context
// switch. AVX registers are usable only when it saves both the XMM (bit 1)
// and the upper YMM halves (bit 2); a processor that has AVX under an
// operating system that does not save YMM would lose register contents.
//
// ZMM registers further need the opmask registers (bit 5), the upper halves
// of zmm0-zmm15 (bit 6) and zmm16-zmm31 (bit 7) saved. A 32-bit process uses
// only zmm0-zmm7, but an operating system that enables AVX-512 sets all
// three, and one that sets fewer is not to be trusted with any of them.
constexpr uint64_t kXcr0Avx = 0x6;
constexpr uint64_t kXcr0Avx512 = 0xE6;

uint64_t ReadXcr0() {
  uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
}

CpuFeatures DetectCpuFeatures() {
  CpuFeatures f;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
  const bool sse2 = (edx & (1u << 26)) != 0;
  const bool pclmul = (ecx & (1u << 1)) != 0;
  const bool ssse3 = (ecx & (1u << 9)) != 0;
  const bool sse41 = (ecx & (1u << 19)) != 0;
  const bool osxsave = (ecx & (1u << 27)) != 0;
  const bool avx = (ecx & (1u << 28)) != 0;
  f.clmul128 = sse2 && pclmul && ssse3 && sse41;
  if (!f.clmul128 || !osxsave || !avx) return f;
  const uint64_t xcr0 = ReadXcr0();
  if ((xcr0 & kXcr0Avx) != kXcr0Avx) return f;
  unsigned eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
  if (!__get_cpuid_count(7, 0, &eax7, &ebx7, &ecx7, &edx7)) return f;
  const bool avx2 = (ebx7 & (1u << 5)) != 0;
  const bool avx512f = (ebx7 & (1u << 16)) != 0;
  const bool avx512bw = (ebx7 & (1u << 30)) != 0;
  const bool avx512vl = (ebx7 & (1u << 31)) != 0;
  const bool vpclmulqdq = (ecx7 & (1u << 10)) != 0;
  f.clmul256 = avx2 && vpclmulqdq;
  // AVX512BW and AVX512VL for the byte shuffle and some loads (see
  // crc64_clmul512_x86.h): every processor with VPCLMULQDQ and AVX512F has
  // them, but they are separate feature bits.
  f.clmul512 = f.clmul256 && avx512f && avx512bw && avx512vl &&
               (xcr0 & kXcr0Avx512) == kXcr0Avx512;
  return f;
}

// Asked once: the processor does not change under a running process. The
// answer is kept in one atomic word rather than a function-local static, so
// that threads asking together need no initialisation guard (and the runtime's
// lock behind it): each computes the same bits and stores them.
constexpr unsigned kFeaturesKnown = 1u << 0;
constexpr unsigned kHasClmul128 = 1u << 1;
constexpr unsigned kHasClmul256 = 1u << 2;
constexpr unsigned kHasClmul512 = 1u << 3;

std::atomic<unsigned> g_features{0};

CpuFeatures Features() {
  unsigned bits = g_features.load(std::memory_order_relaxed);
  if ((bits & kFeaturesKnown) == 0) {
    const CpuFeatures f = DetectCpuFeatures();
    bits = kFeaturesKnown | (f.clmul128 ? kHasClmul128 : 0) | (f.clmul256 ? kHasClmul256 : 0) |
           (f.clmul512 ? kHasClmul512 : 0);
    g_features.store(bits, std::memory_order_relaxed);
  }
  CpuFeatures f;
  f.clmul128 = (bits & kHasClmul128) != 0;
  f.clmul256 = (bits & kHasClmul256) != 0;
  f.clmul512 = (bits & kHasClmul512) != 0;
  return f;
}

#endif  // REFCHECK_CRC64_X86

Crc64Fn EntryPoint(Crc64Tier tier) {
  switch (tier) {
    case Crc64Tier::kBytewise:
      return &Crc64AccumulateBytewise;
    case Crc64Tier::kSlicing8:
      return &Crc64AccumulateSlicing8;
#if REFCHECK_CRC64_X86
    case Crc64Tier::kClmul128:
      return &Crc64AccumulateClmul128;
    case Crc64Tier::kClmul256:
      return &Crc64AccumulateClmul256;
    case Crc64Tier::kClmul512:
      return &Crc64AccumulateClmul512;
#else
    case Crc64Tier::kClmul128:
    case Crc64Tier::kClmul256:
    case Crc64Tier::kClmul512:
      break;
#endif
  }
  return &Crc64AccumulateBytewise;
}

uint64_t ResolveAndAccumulate(uint64_t crc, const void* data, uint32_t length);

std::atomic<Crc64Fn> g_accumulate{&ResolveAndAccumulate};

uint64_t ResolveAndAccumulate(uint64_t crc, const void* data, uint32_t length) {
  const Crc64Fn chosen = EntryPoint(SelectedCrc64Tier());
  g_accumulate.store(chosen, std::memory_order_relaxed);
  return chosen(crc, data, length);
}

}  // namespace

const char* Crc64TierName(Crc64Tier tier) {
  switch (tier) {
    case Crc64Tier::kBytewise:
      return "bytewise";
    case Crc64Tier::kSlicing8:
      return "slicing8";
    case Crc64Tier::kClmul128:
      return "clmul128";
    case Crc64Tier::kClmul256:
      return "clmul256";
    case Crc64Tier::kClmul512:
      return "clmul512";
  }
  return "unknown";
}

bool IsCrc64TierSupported(Crc64Tier tier) {
  switch (tier) {
    case Crc64Tier::kBytewise:
    case Crc64Tier::kSlicing8:
      return true;
#if REFCHECK_CRC64_X86
    case Crc64Tier::kClmul128:
      return Features().clmul128;
    case Crc64Tier::kClmul256:
      return Features().clmul256;
    case Crc64Tier::kClmul512:
      return Features().clmul512;
#else
    case Crc64Tier::kClmul128:
    case Crc64Tier::kClmul256:
    case Crc64Tier::kClmul512:
      return false;
#endif
  }
  return false;
}

Crc64Tier SelectedCrc64Tier() {
  Crc64Tier best = Crc64Tier::kBytewise;
  for (Crc64Tier tier : kAllCrc64Tiers) {
    if (IsCrc64TierSupported(tier)) best = tier;
  }
  return best;
}

uint64_t Crc64AccumulateWithTier(Crc64Tier tier, uint64_t crc, const void* data,
                                 uint32_t length) {
  if (!IsCrc64TierSupported(tier)) tier = Crc64Tier::kBytewise;
  return EntryPoint(tier)(crc, data, length);
}

void ForceCrc64TierForTesting(Crc64Tier tier) {
  if (!IsCrc64TierSupported(tier)) tier = Crc64Tier::kBytewise;
  g_accumulate.store(EntryPoint(tier), std::memory_order_relaxed);
}

uint64_t Crc64Accumulate(uint64_t crc, const void* data, uint32_t length) {
  return g_accumulate.load(std::memory_order_relaxed)(crc, data, length);
}

}  // namespace checksum
