// CRC-64 throughput, measured side by side in one run and printed as ratios.
//
// Every run prints the processor, the tier Crc64Accumulate chose, and two
// tables from the same measurements:
//   1. per size, the CRC as a host gets it against the ceilings measured in
//      the same turns: "fold", a bare folding loop on the widest registers
//      the processor has (two carry-less multiplications and a three-way XOR
//      per 64 bytes, four accumulators, no reduction, no byte order: what
//      the multiplier allows), and "read", a plain read of the same bytes
//      with the same registers (what memory allows);
//   2. per tier, that tier forced (ForceCrc64TierForTesting) and reached
//      through Crc64Accumulate, without any call frame.
//
// Native x86-64 build: "ours" is Crc64Accumulate with its normal choice,
// beside ISA-L's crc64_ecma_norm (linked when REFCHECK_BENCH_ISAL is set).
// Windows build, run under Wine: "export" is Crc64Update reached through
// refcheck.dll's export, call frame included; "tier" the chosen tier called
// directly in the same process, and "bytewise" the byte table without any
// frame.
//
// Each contender runs in turn on the same buffer, the turns repeated and the
// fastest kept, so all columns of a row see the same machine state. Run it
// through scripts/bench-crc.sh.
#include <algorithm>
#include <chrono>
#include <cpuid.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "checksum/crc64.h"
#include "checksum/crc64_tier.h"

#ifdef _WIN32
#include <windows.h>

#include "refcheck.h"
#endif

#ifdef REFCHECK_BENCH_ISAL
#include <isa-l/crc64.h>
#endif

#include "checksum/x86_intrinsics.h"

namespace {

using checksum::Crc64Tier;

// The last bytes of a ceiling loop: whole words, then single bytes, all OR-ed.
inline uint64_t ReadTail(const unsigned char* p, uint32_t n) {
  uint64_t r = 0;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    r |= w;
    p += 8;
    n -= 8;
  }
  while (n > 0) {
    r |= *p++;
    --n;
  }
  return r;
}

// ---- The memory ceiling: every byte loaded once, OR-ed together so that the
// loads cannot be dropped, four independent accumulators so that the loads
// and not the ORs set the pace.

__attribute__((target("avx512f"), noinline)) uint64_t PlainRead512(uint64_t seed,
                                                                   const unsigned char* p,
                                                                   uint32_t n) {
  __m512i a = _mm512_setzero_si512(), b = a, c = a, d = a;
  while (n >= 256) {
    a = _mm512_or_si512(a, _mm512_loadu_si512(p));
    b = _mm512_or_si512(b, _mm512_loadu_si512(p + 64));
    c = _mm512_or_si512(c, _mm512_loadu_si512(p + 128));
    d = _mm512_or_si512(d, _mm512_loadu_si512(p + 192));
    p += 256;
    n -= 256;
  }
  while (n >= 64) {
    a = _mm512_or_si512(a, _mm512_loadu_si512(p));
    p += 64;
    n -= 64;
  }
  a = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
  uint32_t words[16];
  _mm512_storeu_si512(words, a);
  uint32_t r = 0;
  for (uint32_t w : words) r ^= w;
  return seed ^ r ^ ReadTail(p, n);
}

__attribute__((target("avx2"), noinline)) uint64_t PlainRead256(uint64_t seed,
                                                                const unsigned char* p,
                                                                uint32_t n) {
  __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
  while (n >= 128) {
    a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    b = _mm256_or_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
    c = _mm256_or_si256(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64)));
    d = _mm256_or_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 96)));
    p += 128;
    n -= 128;
  }
  while (n >= 32) {
    a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    p += 32;
    n -= 32;
  }
  a = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
  __m128i x = _mm_or_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  uint32_t words[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), x);
  return seed ^ words[0] ^ words[1] ^ words[2] ^ words[3] ^ ReadTail(p, n);
}

__attribute__((target("sse2"), noinline)) uint64_t PlainRead128(uint64_t seed,
                                                                const unsigned char* p,
                                                                uint32_t n) {
  __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
  while (n >= 64) {
    a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    b = _mm_or_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    c = _mm_or_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
    d = _mm_or_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    p += 64;
    n -= 64;
  }
  while (n >= 16) {
    a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    p += 16;
    n -= 16;
  }
  a = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  uint32_t words[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), a);
  return seed ^ words[0] ^ words[1] ^ words[2] ^ words[3] ^ ReadTail(p, n);
}

// ---- The compute ceiling: the folding step of the CRC and nothing else.
// Each accumulator is multiplied by a constant in both halves and the next
// bytes are XOR-ed in; the result depends on every step, so nothing can be
// skipped. Any constant does: the timing of a carry-less multiplication does
// not depend on its operands.

__attribute__((target("vpclmulqdq,avx512f"), always_inline)) inline __m512i FoldStep512(
    __m512i x, __m512i k, const unsigned char* at) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), _mm512_loadu_si512(at),
                                   0x96);
}

__attribute__((target("vpclmulqdq,avx512f"), noinline)) uint64_t BareFold512(
    uint64_t seed, const unsigned char* p, uint32_t n) {
  const __m512i k = _mm512_set1_epi64(0x42F0E1EBA9EA3693ll);
  __m512i a = _mm512_set1_epi64(static_cast<long long>(seed)), b = a, c = a, d = a;
  while (n >= 256) {
    a = FoldStep512(a, k, p);
    b = FoldStep512(b, k, p + 64);
    c = FoldStep512(c, k, p + 128);
    d = FoldStep512(d, k, p + 192);
    p += 256;
    n -= 256;
  }
  while (n >= 64) {
    a = FoldStep512(a, k, p);
    p += 64;
    n -= 64;
  }
  a = _mm512_ternarylogic_epi64(a, b, _mm512_xor_si512(c, d), 0x96);
  uint32_t words[16];
  _mm512_storeu_si512(words, a);
  uint32_t r = 0;
  for (uint32_t w : words) r ^= w;
  return r ^ ReadTail(p, n);
}

__attribute__((target("vpclmulqdq,avx2"), always_inline)) inline __m256i FoldStep256(
    __m256i x, __m256i k, const unsigned char* at) {
  return _mm256_xor_si256(
      _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

__attribute__((target("vpclmulqdq,avx2"), noinline)) uint64_t BareFold256(
    uint64_t seed, const unsigned char* p, uint32_t n) {
  const __m256i k = _mm256_set1_epi64x(0x42F0E1EBA9EA3693ll);
  __m256i a = _mm256_set1_epi64x(static_cast<long long>(seed)), b = a, c = a, d = a;
  while (n >= 128) {
    a = FoldStep256(a, k, p);
    b = FoldStep256(b, k, p + 32);
    c = FoldStep256(c, k, p + 64);
    d = FoldStep256(d, k, p + 96);
    p += 128;
    n -= 128;
  }
  a = _mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
  __m128i x = _mm_xor_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  uint32_t words[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), x);
  return words[0] ^ words[1] ^ words[2] ^ words[3] ^ ReadTail(p, n);
}

__attribute__((target("pclmul,sse2"), always_inline)) inline __m128i FoldStep128(
    __m128i x, __m128i k, const unsigned char* at) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

__attribute__((target("pclmul,sse2"), noinline)) uint64_t BareFold128(uint64_t seed,
                                                                      const unsigned char* p,
                                                                      uint32_t n) {
  const __m128i k = _mm_set1_epi64x(0x42F0E1EBA9EA3693ll);
  __m128i a = _mm_set1_epi64x(static_cast<long long>(seed)), b = a, c = a, d = a;
  while (n >= 64) {
    a = FoldStep128(a, k, p);
    b = FoldStep128(b, k, p + 16);
    c = FoldStep128(c, k, p + 32);
    d = FoldStep128(d, k, p + 48);
    p += 64;
    n -= 64;
  }
  a = _mm_xor_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
  uint32_t words[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), a);
  return words[0] ^ words[1] ^ words[2] ^ words[3] ^ ReadTail(p, n);
}

// Every contender is called through a plain function pointer, so each pays
// the same call overhead at the short sizes.
using Contender = uint64_t (*)(uint64_t, const unsigned char*, uint32_t);

uint64_t Ours(uint64_t v, const unsigned char* p, uint32_t n) {
  return checksum::Crc64Accumulate(v, p, n);
}

#ifdef REFCHECK_BENCH_ISAL
// ours(v, m) == ~crc64_ecma_norm(~v, m); the complements cost nothing
// measurable and keep the chained values comparable.
uint64_t IsaL(uint64_t v, const unsigned char* p, uint32_t n) {
  return ~crc64_ecma_norm(~v, p, n);
}
#endif

#ifdef _WIN32
RefcheckCrc64UpdateFn g_update = nullptr;

// The export has no running value; XOR-ing its result into the previous one
// still makes every call's result needed.
uint64_t ThroughExport(uint64_t v, const unsigned char* p, uint32_t n) {
  return v ^ g_update(p, n);
}
#endif

struct Contestant {
  std::string name;
  Contender run;
  bool forced;     // run with `tier` forced
  Crc64Tier tier;  // when forced
};

// Seconds for `calls` calls on `size` bytes, each call's result feeding the
// next call's running value so that no call can be skipped or overlapped
// with a hoisted copy of itself.
double TimeOnce(Contender run, const unsigned char* data, uint32_t size, uint64_t calls,
                uint64_t* sink) {
  uint64_t v = *sink;
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < calls; ++i) v = run(v, data, size);
  const auto stop = std::chrono::steady_clock::now();
  *sink ^= v;
  return std::chrono::duration<double>(stop - start).count();
}

std::string CpuName() {
  unsigned regs[12] = {};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) || eax < 0x80000004u) return "unknown";
  for (unsigned i = 0; i < 3; ++i) {
    __get_cpuid(0x80000002u + i, &regs[4 * i], &regs[4 * i + 1], &regs[4 * i + 2],
                &regs[4 * i + 3]);
  }
  char text[49] = {};
  std::memcpy(text, regs, 48);
  std::string name(text);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string SizeLabel(uint32_t size) {
  char label[32];
  if (size >= (1u << 20)) {
    std::snprintf(label, sizeof label, "%u MiB", size >> 20);
  } else if (size >= 1024) {
    std::snprintf(label, sizeof label, "%u KiB", size >> 10);
  } else {
    std::snprintf(label, sizeof label, "%u B", size);
  }
  return label;
}

int Run() {
  const uint32_t sizes[] = {16, 64, 512, 4096, 64 * 1024, 1 << 20, 64u << 20};
  const size_t kSizes = sizeof sizes / sizeof sizes[0];
  const uint32_t largest = 64u << 20;
  std::vector<unsigned char> storage(largest + 64);
  unsigned char* data =
      storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64;
  std::mt19937_64 rng(2024);
  for (uint32_t i = 0; i < largest; i += 8) {
    const uint64_t r = rng();
    std::memcpy(data + i, &r, 8);
  }

  const Crc64Tier chosen = checksum::SelectedCrc64Tier();
  const bool zmm = checksum::IsCrc64TierSupported(Crc64Tier::kClmul512);
  const bool ymm = checksum::IsCrc64TierSupported(Crc64Tier::kClmul256);
  const bool xmm = checksum::IsCrc64TierSupported(Crc64Tier::kClmul128);
  const char* width = zmm ? "512-bit" : ymm ? "256-bit" : xmm ? "128-bit" : "none";
  const Contender fold = zmm ? &BareFold512 : ymm ? &BareFold256 : xmm ? &BareFold128 : nullptr;
  const Contender read = zmm                               ? &PlainRead512
                         : __builtin_cpu_supports("avx2") ? &PlainRead256
                                                          : &PlainRead128;

  std::vector<Contestant> all;
#ifdef _WIN32
  HMODULE dll = LoadLibraryW(L"refcheck.dll");
  g_update =
      dll ? reinterpret_cast<RefcheckCrc64UpdateFn>(reinterpret_cast<void*>(
                GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_CRC64_UPDATE))))
          : nullptr;
  if (!g_update) {
    std::fprintf(stderr, "refcheck.dll or its ordinal %d not found\n",
                 REFCHECK_ORDINAL_CRC64_UPDATE);
    return 1;
  }
  for (uint32_t n : {0u, 16u, 100u, 4096u, 4099u, 100000u}) {
    if (g_update(data, n) != checksum::Crc64AccumulateBytewise(0, data, n)) {
      std::fprintf(stderr, "Crc64Update disagrees with the byte table at length %u\n", n);
      return 1;
    }
  }
  all.push_back({"export", ThroughExport, false, chosen});
  all.push_back({"tier", Ours, false, chosen});
  const char* first = "export";
  std::printf("refcheck.dll under Wine, 32-bit; Crc64Update through the export\n");
#else
  all.push_back({"ours", Ours, false, chosen});
  const char* first = "ours";
  std::printf("native x86-64; Crc64Accumulate\n");
#endif
#ifdef REFCHECK_BENCH_ISAL
  all.push_back({"isa-l", IsaL, false, chosen});
  for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 100u, 4096u, 4099u}) {
    const uint64_t v = 0x0123456789ABCDEFull;
    if (~crc64_ecma_norm(~v, data, n) != checksum::Crc64Accumulate(v, data, n)) {
      std::fprintf(stderr, "ISA-L and ours disagree at length %u\n", n);
      return 1;
    }
  }
#endif
  if (fold) all.push_back({"fold", fold, false, chosen});
  all.push_back({"read", read, false, chosen});
  for (Crc64Tier tier : checksum::kAllCrc64Tiers) {
    if (checksum::IsCrc64TierSupported(tier)) {
      all.push_back({checksum::Crc64TierName(tier), Ours, true, tier});
    } else {
      std::printf("tier %s: not supported by this processor, not measured\n",
                  checksum::Crc64TierName(tier));
    }
  }
  std::printf("CPU: %s\nchosen tier: %s; fold and read on %s registers\n", CpuName().c_str(),
              checksum::Crc64TierName(chosen), width);
  std::printf("GB/s (1e9 bytes per second), best of the repeats\n\n");

  // gbps[c][s]: contender c at sizes[s].
  std::vector<std::vector<double>> gbps(all.size(), std::vector<double>(kSizes, 0));
  uint64_t sink = 1;
  for (size_t s = 0; s < kSizes; ++s) {
    const uint32_t size = sizes[s];
    // About 64 MiB of input per timed turn, at least one call.
    const uint64_t calls = std::max<uint64_t>(1, (uint64_t{64} << 20) / size);
    const int repeats = size >= (1u << 20) ? 7 : 5;
    std::vector<double> best(all.size(), 1e30);
    for (int r = 0; r < repeats; ++r) {
      for (size_t c = 0; c < all.size(); ++c) {
        // The byte table on the large sizes takes long under Wine: fewer turns.
        const bool tableWalk = all[c].forced && all[c].tier == Crc64Tier::kBytewise;
        if (tableWalk && size >= (1u << 20) && r >= 2) continue;
        if (all[c].forced) checksum::ForceCrc64TierForTesting(all[c].tier);
        best[c] = std::min(best[c], TimeOnce(all[c].run, data, size, calls, &sink));
        if (all[c].forced) checksum::ForceCrc64TierForTesting(chosen);
      }
    }
    for (size_t c = 0; c < all.size(); ++c) gbps[c][s] = double(size) * calls / best[c] / 1e9;
  }

  auto index = [&](const std::string& name) {
    for (size_t c = 0; c < all.size(); ++c) {
      if (all[c].name == name) return static_cast<int>(c);
    }
    return -1;
  };
  // Table 1: the CRC a host gets against the ceilings, per size.
  std::vector<std::string> columns = {first};
#ifdef _WIN32
  columns.push_back("tier");
#endif
#ifdef REFCHECK_BENCH_ISAL
  columns.push_back("isa-l");
#endif
  columns.push_back("bytewise");
  if (fold) columns.push_back("fold");
  columns.push_back("read");
  std::vector<std::string> header = {"size"};
  for (const std::string& c : columns) header.push_back(c);
  for (const std::string& c : columns) {
    if (c != first && c != "tier") header.push_back(std::string(first) + "/" + c);
  }
  std::printf("|");
  for (const std::string& h : header) std::printf(" %s |", h.c_str());
  std::printf("\n|");
  for (size_t h = 0; h < header.size(); ++h) std::printf("---:|");
  std::printf("\n");
  const int firstIndex = index(first);
  for (size_t s = 0; s < kSizes; ++s) {
    std::printf("| %s |", SizeLabel(sizes[s]).c_str());
    for (const std::string& c : columns) std::printf(" %.2f |", gbps[index(c)][s]);
    for (const std::string& c : columns) {
      if (c == first || c == "tier") continue;
      std::printf(" %.2fx |", gbps[firstIndex][s] / gbps[index(c)][s]);
    }
    std::printf("\n");
  }

  // Table 2: each tier forced, per size.
  std::printf("\n| tier forced, no frame |");
  for (uint32_t size : sizes) std::printf(" %s |", SizeLabel(size).c_str());
  std::printf("\n|---|");
  for (size_t s = 0; s < kSizes; ++s) std::printf("---:|");
  std::printf("\n");
  for (size_t c = 0; c < all.size(); ++c) {
    if (!all[c].forced) continue;
    std::printf("| %s%s |", all[c].name.c_str(), all[c].tier == chosen ? " (chosen)" : "");
    for (size_t s = 0; s < kSizes; ++s) std::printf(" %.2f |", gbps[c][s]);
    std::printf("\n");
  }
  std::fprintf(stderr, "(sink %llx)\n", static_cast<unsigned long long>(sink));
  return 0;
}

}  // namespace

int main() { return Run(); }
