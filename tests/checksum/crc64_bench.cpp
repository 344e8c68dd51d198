// CRC-64 throughput, measured side by side in one run and printed as ratios.
//
// Native x86-64 build: Crc64Accumulate (the tier chosen at first use) against
// the bytewise table, the ISA-L routine crc64_ecma_norm (linked when
// REFCHECK_BENCH_ISAL is set) and a plain read of the same bytes, which is
// what memory bandwidth allows.
//
// Windows build, run under Wine: Crc64Update reached through refcheck.dll's
// export (call frame included), the bytewise table inside the same call frame
// ("framed-bw", what the export costs with the byte table), the chosen tier
// and the bytewise table called directly, and the plain read.
//
// Each contender runs in turn on the same buffer, the turns repeated and the
// fastest kept, so all columns of a row see the same machine state. Run it
// through scripts/bench-crc.sh.
#include <algorithm>
#include <chrono>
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

#include "boundary/module_context_win.h"
#include "refcheck.h"
#endif

#ifdef REFCHECK_BENCH_ISAL
#include <isa-l/crc64.h>
#endif

#include <immintrin.h>

namespace {

// The last bytes of a plain read: whole words, then single bytes, all OR-ed.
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

// The memory-bandwidth reference: every byte loaded once, OR-ed together so
// the loads cannot be dropped, with four independent accumulators so that the
// loads and not the ORs set the pace. Wide registers where the CPU has them,
// as the fastest CRC tier uses.
__attribute__((target("avx2"), noinline)) uint64_t PlainReadAvx2(uint64_t seed,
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

__attribute__((target("sse2"), noinline)) uint64_t PlainReadSse2(uint64_t seed,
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

// Every contender is called through a plain function pointer, so each pays
// the same call overhead at the short sizes.
using Contender = uint64_t (*)(uint64_t, const unsigned char*, uint32_t);

uint64_t Ours(uint64_t v, const unsigned char* p, uint32_t n) {
  return checksum::Crc64Accumulate(v, p, n);
}

uint64_t Bytewise(uint64_t v, const unsigned char* p, uint32_t n) {
  return checksum::Crc64AccumulateBytewise(v, p, n);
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
uint64_t ThroughExport(uint64_t v, const unsigned char* p, uint32_t n) { return v ^ g_update(p, n); }

// What the export would cost with the byte table: the same call frame around
// the bytewise loop. The frame (an activation context switched on and off)
// has a fixed cost per call that the short sizes show.
uint64_t BytewiseInCallFrame(uint64_t v, const unsigned char* p, uint32_t n) {
  boundary::CallFrame frame;
  return v ^ checksum::Crc64AccumulateBytewise(0, p, n);
}
#endif

struct Column {
  std::string name;
  Contender run;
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

void PrintRatio(double num, double den) { std::printf(" %8.2fx", num / den); }

int Run() {
  const uint32_t sizes[] = {16, 64, 512, 4096, 64 * 1024, 1 << 20, 64u << 20};
  const uint32_t largest = 64u << 20;
  std::vector<unsigned char> storage(largest + 64);
  unsigned char* data = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64;
  std::mt19937_64 rng(2024);
  for (uint32_t i = 0; i < largest; i += 8) {
    const uint64_t r = rng();
    std::memcpy(data + i, &r, 8);
  }

  const bool avx2 = __builtin_cpu_supports("avx2");
  const auto plainRead = avx2 ? &PlainReadAvx2 : &PlainReadSse2;
  const checksum::Crc64Tier tier = checksum::SelectedCrc64Tier();

  std::vector<Column> columns;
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
  if (g_update(data, 4096) != checksum::Crc64AccumulateBytewise(0, data, 4096)) {
    std::fprintf(stderr, "Crc64Update disagrees with the byte table\n");
    return 1;
  }
  boundary::RecordModuleContext();
  columns.push_back({"export", ThroughExport});
  columns.push_back({"framed-bw", BytewiseInCallFrame});
  columns.push_back({"tier", Ours});
  std::printf("refcheck.dll under Wine, 32-bit; Crc64Update through the export, chosen tier %s\n",
              checksum::Crc64TierName(tier));
#else
  columns.push_back({"ours", Ours});
  std::printf("native x86-64; Crc64Accumulate, chosen tier %s\n", checksum::Crc64TierName(tier));
#endif
  columns.push_back({"bytewise", Bytewise});
#ifdef REFCHECK_BENCH_ISAL
  columns.push_back({"isa-l", IsaL});
  for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 100u, 4096u, 4099u}) {
    const uint64_t v = 0x0123456789ABCDEFull;
    if (~crc64_ecma_norm(~v, data, n) != checksum::Crc64Accumulate(v, data, n)) {
      std::fprintf(stderr, "ISA-L and ours disagree at length %u\n", n);
      return 1;
    }
  }
#endif
  columns.push_back({"read", plainRead});
  std::printf("GB/s (1e9 bytes per second), best of the repeats; read: plain %s loads\n\n",
              avx2 ? "AVX2" : "SSE2");

  std::printf("%10s", "size");
  for (const Column& c : columns) std::printf(" %9s", c.name.c_str());
  const size_t first = 0;
#if defined(_WIN32)
  std::printf("   export/framed-bw tier/bytewise export/read\n");
#elif defined(REFCHECK_BENCH_ISAL)
  std::printf("   ours/bytewise ours/isa-l ours/read\n");
#else
  std::printf("   ours/bytewise ours/read\n");
#endif

  uint64_t sink = 1;
  for (uint32_t size : sizes) {
    // About 64 MiB of input per timed turn, at least one call.
    const uint64_t calls = std::max<uint64_t>(1, (uint64_t{64} << 20) / size);
    const int repeats = size >= (1u << 20) ? 7 : 5;
    std::vector<double> best(columns.size(), 1e30);
    for (int r = 0; r < repeats; ++r) {
      for (size_t c = 0; c < columns.size(); ++c) {
        // The bytewise table at 64 MiB takes long under Wine: fewer turns.
        const bool tableWalk = columns[c].run == Bytewise
#ifdef _WIN32
                               || columns[c].run == BytewiseInCallFrame
#endif
            ;
        if (tableWalk && size >= (1u << 20) && r >= 2) continue;
        best[c] = std::min(best[c], TimeOnce(columns[c].run, data, size, calls, &sink));
      }
    }
    std::vector<double> gbps(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) gbps[c] = double(size) * calls / best[c] / 1e9;
    if (size >= (1u << 20)) {
      std::printf("%7u MiB", size >> 20);
    } else if (size >= 1024) {
      std::printf("%7u KiB", size >> 10);
    } else {
      std::printf("%8u B", size);
    }
    for (double g : gbps) std::printf(" %9.2f", g);
    auto index = [&](const char* name) {
      for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].name == name) return c;
      }
      return size_t{0};
    };
    std::printf("   ");
#ifdef _WIN32
    PrintRatio(gbps[first], gbps[index("framed-bw")]);
    PrintRatio(gbps[index("tier")], gbps[index("bytewise")]);
#else
    PrintRatio(gbps[first], gbps[index("bytewise")]);
#endif
#ifdef REFCHECK_BENCH_ISAL
    PrintRatio(gbps[first], gbps[index("isa-l")]);
#endif
    PrintRatio(gbps[first], gbps[index("read")]);
    std::printf("\n");
  }
  std::fprintf(stderr, "(sink %llx)\n", static_cast<unsigned long long>(sink));
  return 0;
}

}  // namespace

int main() { return Run(); }
