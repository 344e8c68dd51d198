// Carry-less multiplication folding on x86: the building blocks shared by the
// 128-bit, the 256-bit and the 512-bit tier (crc64_clmul.cpp).
//
// Every function carries its own target attribute: the rest of the library is
// built for the baseline processor, and these run only after the dispatch has
// checked the CPU. Only x86 builds include this header.
#pragma once

#if !(defined(__i386__) || defined(__x86_64__))
#error "x86 only"
#endif

#include <cstdint>

#include "checksum/crc64_fold_constants.h"
#include "checksum/crc64_tier.h"
#include "checksum/x86_intrinsics.h"

// PCLMULQDQ, PSHUFB (SSSE3) and PINSRD/PEXTRD/PBLENDVB (SSE4.1): every
// processor with the first has the other two.
#define REFCHECK_TARGET_CLMUL __attribute__((target("pclmul,ssse3,sse4.1")))
#define REFCHECK_INLINE_CLMUL \
  __attribute__((target("pclmul,ssse3,sse4.1"), always_inline)) inline
// The 256-bit tier: VPCLMULQDQ on YMM registers needs AVX2 for the rest.
#define REFCHECK_TARGET_CLMUL256 \
  __attribute__((target("vpclmulqdq,avx2,avx,pclmul,ssse3,sse4.1")))
#define REFCHECK_INLINE_CLMUL256                                             \
  __attribute__((target("vpclmulqdq,avx2,avx,pclmul,ssse3,sse4.1"), always_inline)) \
  inline

namespace checksum {
namespace clmul {

constexpr uint32_t kBlockBytes = 16;

// Fold distances in bits: one block, and the strides of the loops.
constexpr FoldConstant kFold128 = FoldConstantFor(128);
constexpr FoldConstant kFold256 = FoldConstantFor(256);
constexpr FoldConstant kFold384 = FoldConstantFor(384);
constexpr FoldConstant kFold512 = FoldConstantFor(512);
constexpr FoldConstant kFold768 = FoldConstantFor(768);
constexpr FoldConstant kFold1024 = FoldConstantFor(1024);

// PSHUFB control bytes: 16 "zero" marks, 0..15, 16 "zero" marks. Sixteen bytes
// loaded at kShiftControl + 16 - r shift a register left by r bytes (towards
// the high end); at kShiftControl + 16 + s, right by s bytes. A control byte
// with its top bit set makes PSHUFB write zero.
alignas(16) constexpr unsigned char kShiftControl[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0,    1,    2,    3,    4,    5,    6,    7,
    8,    9,    10,   11,   12,   13,   14,   15,   0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

REFCHECK_INLINE_CLMUL __m128i Constant(FoldConstant k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// Memory holds the first byte of a block first, but the block's polynomial
// has that byte's top bit as its highest coefficient: reversing the 16 bytes
// makes register bit 127 the first message bit.
REFCHECK_INLINE_CLMUL __m128i ByteReverseControl() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

REFCHECK_INLINE_CLMUL __m128i LoadBlock(const unsigned char* p, __m128i reverse) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// X * x^d mod P, up to congruence: Xl * (x^d mod P) + Xh * (x^(d+64) mod P).
REFCHECK_INLINE_CLMUL __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// The running value in the high half, ready to be XORed into the first block.
// On a 32-bit build the value arrives as two 32-bit halves, and the obvious
// _mm_set_epi64x would store them to the stack and load them back as one
// 64-bit value: a store-forwarding stall that costs short inputs about as
// much as the fold itself. Two 32-bit inserts avoid the round trip.
REFCHECK_INLINE_CLMUL __m128i RunningValueHigh(uint64_t crc) {
#if defined(__x86_64__)
  return _mm_slli_si128(_mm_cvtsi64_si128(static_cast<long long>(crc)), 8);
#else
  __m128i v = _mm_insert_epi32(_mm_setzero_si128(), static_cast<int>(static_cast<uint32_t>(crc)), 2);
  return _mm_insert_epi32(v, static_cast<int>(static_cast<uint32_t>(crc >> 32)), 3);
#endif
}

REFCHECK_INLINE_CLMUL uint64_t LowHalf(__m128i v) {
#if defined(__x86_64__)
  return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
#else
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v)) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm_extract_epi32(v, 1))) << 32);
#endif
}

// The last 1 to 15 bytes. X stands for everything before them, so the value
// to go on with is X * x^(8r) + T for the r tail bytes T. Shifting X left by
// r bytes pushes its top r bytes out; they are folded back by one block. The
// tail is read as the last 16 bytes of the input, which lie inside it because
// at least one whole block came before: nothing past the end is read.
//   r = 3: Y = (X << 24 bits, low 128 bits) | last 3 bytes,
//          X' = Fold(X >> 104 bits, 128) ^ Y
REFCHECK_INLINE_CLMUL __m128i FoldTail(__m128i x, const unsigned char* end, uint32_t r,
                                       __m128i reverse) {
  const __m128i last = LoadBlock(end - kBlockBytes, reverse);
  const __m128i shiftLeft =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftControl + 16 - r));
  const __m128i shiftRight =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShiftControl + 32 - r));
  const __m128i pushedOut = _mm_shuffle_epi8(x, shiftRight);
  // Where shiftLeft marks "zero" (the low r bytes) take the tail bytes.
  const __m128i y = _mm_blendv_epi8(_mm_shuffle_epi8(x, shiftLeft), last, shiftLeft);
  return _mm_xor_si128(Fold(pushedOut, Constant(kFold128)), y);
}

// X * x^64 mod P: the CRC of everything folded into X.
//   Y = Xh * (x^128 mod P) + Xl * x^64           (128 bits, same remainder)
//   q = floor(Yh * x^64 / P) = Yh + floor(Yh * mu / x^64)   (Barrett, exact)
//   crc = low 64 bits of q * poly, XOR Yl
REFCHECK_INLINE_CLMUL uint64_t Reduce(__m128i x) {
  const __m128i toX128 = Constant(kFold128);  // low half: x^128 mod P
  const __m128i barrett = _mm_set_epi64x(static_cast<long long>(kCrc64Poly),
                                         static_cast<long long>(kBarrett.low));
  const __m128i y = _mm_xor_si128(_mm_clmulepi64_si128(x, toX128, 0x01), _mm_slli_si128(x, 8));
  // High half of (Yh * mu_low) XOR Yh is q.
  const __m128i q = _mm_xor_si128(_mm_clmulepi64_si128(y, barrett, 0x01), y);
  const __m128i r = _mm_clmulepi64_si128(q, barrett, 0x11);
  return LowHalf(_mm_xor_si128(r, y));
}

// Folds the remaining whole blocks and the tail into X, then reduces.
// `length` bytes remain at p; at least one block was folded into X before.
REFCHECK_INLINE_CLMUL uint64_t Finish(__m128i x, const unsigned char* p, uint32_t length,
                                      __m128i reverse) {
  const __m128i k128 = Constant(kFold128);
  while (length >= kBlockBytes) {
    x = _mm_xor_si128(Fold(x, k128), LoadBlock(p, reverse));
    p += kBlockBytes;
    length -= kBlockBytes;
  }
  if (length > 0) x = FoldTail(x, p + length, length, reverse);
  return Reduce(x);
}

// On buffers larger than the caches the folding loops keep the core busy
// enough that the hardware prefetcher alone falls behind: at 64 MiB the
// 256-bit loop read about 75 % as fast as a plain read did, and about 92 %
// with a software prefetch 4 KiB ahead (nearer distances helped less). A
// prefetch is only a hint: it never faults, also when the address lies past
// the end of the buffer or in an unmapped page, and it reads nothing that the
// result depends on.
constexpr uint32_t kPrefetchAhead = 4096;

// The address is formed as an integer: it may lie past the end of the buffer,
// where pointer arithmetic would not be defined.
REFCHECK_INLINE_CLMUL void Prefetch(const unsigned char* p, uint32_t ahead) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + ahead), _MM_HINT_T0);
}

// Bytes per round of the 128-bit loop: four independent blocks in flight, so
// each multiplication's latency hides behind the other three. (A 32-bit build
// has eight vector registers: four accumulators, the constant, the byte
// order and two products.)
constexpr uint32_t kWays128 = 4;
constexpr uint32_t kRound128 = kWays128 * kBlockBytes;

// Needs length >= kBlockBytes.
REFCHECK_INLINE_CLMUL uint64_t Accumulate128(uint64_t crc, const unsigned char* p,
                                             uint32_t length) {
  const __m128i reverse = ByteReverseControl();
  __m128i x = _mm_xor_si128(LoadBlock(p, reverse), RunningValueHigh(crc));
  p += kBlockBytes;
  length -= kBlockBytes;
  if (length >= kRound128 - kBlockBytes) {
    __m128i x0 = x;
    __m128i x1 = LoadBlock(p, reverse);
    __m128i x2 = LoadBlock(p + 16, reverse);
    __m128i x3 = LoadBlock(p + 32, reverse);
    p += 48;
    length -= 48;
    const __m128i k512 = Constant(kFold512);
    while (length >= kRound128) {
      Prefetch(p, kPrefetchAhead);
      x0 = _mm_xor_si128(Fold(x0, k512), LoadBlock(p, reverse));
      x1 = _mm_xor_si128(Fold(x1, k512), LoadBlock(p + 16, reverse));
      x2 = _mm_xor_si128(Fold(x2, k512), LoadBlock(p + 32, reverse));
      x3 = _mm_xor_si128(Fold(x3, k512), LoadBlock(p + 48, reverse));
      p += kRound128;
      length -= kRound128;
    }
    x = _mm_xor_si128(_mm_xor_si128(Fold(x0, Constant(kFold384)), Fold(x1, Constant(kFold256))),
                      _mm_xor_si128(Fold(x2, Constant(kFold128)), x3));
  }
  return Finish(x, p, length, reverse);
}

// Two blocks side by side in one 256-bit register: lane 0 the earlier block.
struct YmmLanes {
  using Vec = __m256i;
  static REFCHECK_INLINE_CLMUL256 Vec Load(const unsigned char* p, Vec reverse) {
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
  }
  static REFCHECK_INLINE_CLMUL256 Vec Broadcast(__m128i v) {
    return _mm256_broadcastsi128_si256(v);
  }
  static REFCHECK_INLINE_CLMUL256 Vec InLane0(__m128i v) {
    return _mm256_inserti128_si256(_mm256_setzero_si256(), v, 0);
  }
  static REFCHECK_INLINE_CLMUL256 Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
  static REFCHECK_INLINE_CLMUL256 Vec Fold(Vec v, Vec k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(v, k, 0x00),
                            _mm256_clmulepi64_epi128(v, k, 0x11));
  }
  static REFCHECK_INLINE_CLMUL256 __m128i Lane0(Vec v) { return _mm256_castsi256_si128(v); }
  static REFCHECK_INLINE_CLMUL256 __m128i Lane1(Vec v) { return _mm256_extracti128_si256(v, 1); }
};

constexpr uint32_t kWays256 = 4;
constexpr uint32_t kRound256 = kWays256 * 2 * kBlockBytes;  // 128 bytes

// The 256-bit loop: four registers of two blocks each, every lane folded
// 1024 bits per round. Lanes (YmmLanes) names the few register operations it
// needs. Needs length >= kRound256.
template <class Lanes>
REFCHECK_INLINE_CLMUL256 uint64_t Accumulate256(uint64_t crc, const unsigned char* p,
                                                uint32_t length) {
  using Vec = typename Lanes::Vec;
  const __m128i reverse128 = ByteReverseControl();
  const Vec reverse = Lanes::Broadcast(reverse128);
  Vec y0 = Lanes::Xor(Lanes::Load(p, reverse), Lanes::InLane0(RunningValueHigh(crc)));
  Vec y1 = Lanes::Load(p + 32, reverse);
  Vec y2 = Lanes::Load(p + 64, reverse);
  Vec y3 = Lanes::Load(p + 96, reverse);
  p += kRound256;
  length -= kRound256;
  const Vec k1024 = Lanes::Broadcast(Constant(kFold1024));
  while (length >= kRound256) {
    Prefetch(p, kPrefetchAhead);
    Prefetch(p, kPrefetchAhead + 64);
    y0 = Lanes::Xor(Lanes::Fold(y0, k1024), Lanes::Load(p, reverse));
    y1 = Lanes::Xor(Lanes::Fold(y1, k1024), Lanes::Load(p + 32, reverse));
    y2 = Lanes::Xor(Lanes::Fold(y2, k1024), Lanes::Load(p + 64, reverse));
    y3 = Lanes::Xor(Lanes::Fold(y3, k1024), Lanes::Load(p + 96, reverse));
    p += kRound256;
    length -= kRound256;
  }
  // y0 stands 96 bytes before y3, y1 64, y2 32; then lane 0 one block before
  // lane 1.
  const Vec y = Lanes::Xor(
      Lanes::Xor(Lanes::Fold(y0, Lanes::Broadcast(Constant(kFold768))),
                 Lanes::Fold(y1, Lanes::Broadcast(Constant(kFold512)))),
      Lanes::Xor(Lanes::Fold(y2, Lanes::Broadcast(Constant(kFold256))), y3));
  const __m128i x = _mm_xor_si128(Fold(Lanes::Lane0(y), Constant(kFold128)), Lanes::Lane1(y));
  return Finish(x, p, length, reverse128);
}

}  // namespace clmul
}  // namespace checksum
