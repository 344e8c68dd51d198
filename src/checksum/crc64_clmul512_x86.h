// Carry-less multiplication folding on 512-bit registers: four blocks side by
// side in each ZMM register, lane 0 the earliest. The 128-bit building blocks
// (the tail, the reduction) are those of crc64_clmul_x86.h.
//
// The loops are written for the eight vector registers a 32-bit build has
// (zmm0-zmm7): four accumulators, the fold constant, the byte order and two
// temporaries. Each 64 bytes cost two multiplications and one three-way XOR.
// Four accumulators keep enough multiplications in flight to run as fast as
// a bare fold loop without any reduction (measured by the benchmark), so the
// 64-bit build, which has more registers, gains nothing from more.
#pragma once

#include "checksum/crc64_clmul_x86.h"

// VPCLMULQDQ on ZMM needs AVX512F; the byte shuffle on ZMM needs AVX512BW,
// and the compiler encodes some 128-bit loads in the AVX-512 form, which
// needs AVX512VL. The dispatch checks all three.
#define REFCHECK_TARGET_CLMUL512                                                     \
  __attribute__((target("vpclmulqdq,avx512f,avx512bw,avx512vl,avx2,avx,pclmul,ssse3," \
                        "sse4.1")))
#define REFCHECK_INLINE_CLMUL512                                                     \
  __attribute__((target("vpclmulqdq,avx512f,avx512bw,avx512vl,avx2,avx,pclmul,ssse3," \
                        "sse4.1"),                                                   \
                 always_inline)) inline

namespace checksum {
namespace clmul {

constexpr uint32_t kZmmBytes = 64;

// Fold constants by table, for distances known only at run time.
// kZmmFolds[d] moves a block by d registers (d * 512 bits), d = 0 to 3.
// Distance 0 is a fold too: Xh * (x^64 mod P) + Xl is congruent to X, so a
// lane that needs no moving can share one multiplication with those that do.
constexpr FoldConstant kZmmFolds[4] = {FoldConstantFor(0), FoldConstantFor(512),
                                       FoldConstantFor(1024), FoldConstantFor(1536)};

// kBlockFolds[d] moves a block by d blocks (d * 128 bits), d = 0 to 6.
constexpr FoldConstant kBlockFolds[7] = {FoldConstantFor(0),   FoldConstantFor(128),
                                         FoldConstantFor(256), FoldConstantFor(384),
                                         FoldConstantFor(512), FoldConstantFor(640),
                                         FoldConstantFor(768)};

// kLaneFolds[q] moves the four lanes of a register onto the last of q blocks
// that follow it: lane L by 3 - L + q blocks. Laid out as the register.
struct alignas(64) LaneFolds {
  FoldConstant lane[4];
};
constexpr LaneFolds kLaneFolds[4] = {
    {{kBlockFolds[3], kBlockFolds[2], kBlockFolds[1], kBlockFolds[0]}},
    {{kBlockFolds[4], kBlockFolds[3], kBlockFolds[2], kBlockFolds[1]}},
    {{kBlockFolds[5], kBlockFolds[4], kBlockFolds[3], kBlockFolds[2]}},
    {{kBlockFolds[6], kBlockFolds[5], kBlockFolds[4], kBlockFolds[3]}}};

REFCHECK_INLINE_CLMUL __m128i LoadConstant(const FoldConstant& k) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&k));
}

// A fold constant in every lane. By value where the distance is known when
// compiling (the compiler then builds the register from constant data); from
// the table in memory, one broadcast load, where it is known only at run
// time. Not the table for the known distances too: in the 32-bit build GCC
// then kept the accumulators on the stack across the end of the loop, which
// cost 5-10 % from 256 B to 1 KiB.
REFCHECK_INLINE_CLMUL512 __m512i BroadcastZmm(FoldConstant k) {
  return _mm512_broadcast_i32x4(Constant(k));
}

REFCHECK_INLINE_CLMUL512 __m512i BroadcastZmmFromTable(const FoldConstant& k) {
  return _mm512_broadcast_i32x4(LoadConstant(k));
}

REFCHECK_INLINE_CLMUL512 __m512i LoadZmm(const unsigned char* p, __m512i reverse) {
  return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
}

REFCHECK_INLINE_CLMUL512 __m512i FoldZmm(__m512i v, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(v, k, 0x00),
                          _mm512_clmulepi64_epi128(v, k, 0x11));
}

// Fold(v, k) ^ next, every lane: the two products and the next data meet in
// one three-way XOR (truth table 0x96).
REFCHECK_INLINE_CLMUL512 __m512i FoldZmmInto(__m512i v, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v, k, 0x00),
                                   _mm512_clmulepi64_epi128(v, k, 0x11), next, 0x96);
}

// The four lanes of a register folded into one block that stands q blocks
// before the end: the lanes' products, then their XOR across the register.
REFCHECK_INLINE_CLMUL512 __m128i FoldLanes(__m512i z, uint32_t q) {
  const __m512i k = _mm512_load_si512(&kLaneFolds[q]);
  const __m512i f =
      _mm512_xor_si512(_mm512_clmulepi64_epi128(z, k, 0x00), _mm512_clmulepi64_epi128(z, k, 0x11));
  const __m256i h = _mm256_xor_si256(_mm512_castsi512_si256(f), _mm512_extracti64x4_epi64(f, 1));
  return _mm_xor_si128(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
}

// The 512-bit loop: `Ways` registers of four blocks each, every lane folded
// Ways * 512 bits per round. With PrefetchAhead, one prefetch hint per cache
// line for the line that many bytes on, while that line still lies inside
// the buffer (so no hint points past its end). Needs length >= Ways * 64.
template <uint32_t Ways, uint32_t PrefetchAhead>
REFCHECK_INLINE_CLMUL512 uint64_t Accumulate512(uint64_t crc, const unsigned char* p,
                                                uint32_t length) {
  static_assert(Ways >= 1 && Ways <= 4, "kZmmFolds reaches three registers");
  constexpr uint32_t kRound = Ways * kZmmBytes;
  const __m128i reverse128 = ByteReverseControl();
  const __m512i reverse = _mm512_broadcast_i32x4(reverse128);
  __m512i z[Ways];
  z[0] = _mm512_xor_si512(LoadZmm(p, reverse),
                          _mm512_inserti32x4(_mm512_setzero_si512(), RunningValueHigh(crc), 0));
  for (uint32_t i = 1; i < Ways; ++i) z[i] = LoadZmm(p + i * kZmmBytes, reverse);
  p += kRound;
  length -= kRound;
  constexpr FoldConstant kStride = FoldConstantFor(Ways * 512);
  const __m512i k = BroadcastZmm(kStride);
  if (PrefetchAhead != 0) {
    while (length >= kRound + PrefetchAhead) {
      for (uint32_t i = 0; i < Ways; ++i) Prefetch(p + i * kZmmBytes, PrefetchAhead);
      for (uint32_t i = 0; i < Ways; ++i) {
        z[i] = FoldZmmInto(z[i], k, LoadZmm(p + i * kZmmBytes, reverse));
      }
      p += kRound;
      length -= kRound;
    }
  }
  while (length >= kRound) {
    for (uint32_t i = 0; i < Ways; ++i) {
      z[i] = FoldZmmInto(z[i], k, LoadZmm(p + i * kZmmBytes, reverse));
    }
    p += kRound;
    length -= kRound;
  }
  // Down to one register: z[i] stands Ways - 1 - i registers before the
  // last. Then what is left: m whole registers, q whole blocks and a tail of
  // t bytes. Each register and block of these is moved onto the last whole
  // block by its own distance, the multiplications independent of each
  // other: a chain of one fold after another would cost its latency once per
  // step, and at a few hundred bytes that is what counts.
  __m512i y = z[Ways - 1];
  for (uint32_t i = Ways - 1; i-- > 0;) {
    y = FoldZmmInto(z[i], BroadcastZmm(kZmmFolds[Ways - 1 - i]), y);
  }
  const uint32_t m = length / kZmmBytes;
  if (m > 0) {
    y = FoldZmm(y, BroadcastZmmFromTable(kZmmFolds[m]));
    for (uint32_t j = 0; j + 1 < m; ++j) {
      y = FoldZmmInto(LoadZmm(p + j * kZmmBytes, reverse),
                      BroadcastZmmFromTable(kZmmFolds[m - 1 - j]), y);
    }
    y = _mm512_xor_si512(y, LoadZmm(p + (m - 1) * kZmmBytes, reverse));
  }
  p += m * kZmmBytes;
  length -= m * kZmmBytes;
  const uint32_t q = length / kBlockBytes;
  __m128i x = FoldLanes(y, q);
  for (uint32_t j = 0; j < q; ++j) {
    const __m128i b = LoadBlock(p + j * kBlockBytes, reverse128);
    x = _mm_xor_si128(x, j + 1 == q ? b : Fold(b, LoadConstant(kBlockFolds[q - 1 - j])));
  }
  p += q * kBlockBytes;
  length -= q * kBlockBytes;
  // The tail reads the last 16 bytes of the input, which lie inside it.
  if (length > 0) x = FoldTail(x, p + length, length, reverse128);
  return Reduce(x);
}

}  // namespace clmul
}  // namespace checksum
