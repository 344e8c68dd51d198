// The constants of carry-less multiplication folding for the CRC-64 of
// crc64.h, derived here at compile time from kCrc64Poly alone.
//
// Why folding works. With P = x^64 + kCrc64Poly and the bytes read as one
// polynomial M (first byte's top bit highest), the running value v after
// n bytes becomes
//     crc(v, M) = (v * x^(8n) + M * x^64) mod P,
// so v can be XORed into the first eight bytes and the rest is M * x^64 mod P.
// A 128-bit block X = Xh * x^64 + Xl that stands d bits before the end of
// what is folded so far can be moved forward d bits without changing the
// result modulo P:
//     X * x^d = Xh * (x^(d+64) mod P) + Xl * (x^d mod P)   (mod P),
// two 64 x 64 carry-less products of at most 127 bits each, so the sum fits
// in 128 bits again. The pair {x^d mod P, x^(d+64) mod P} is the fold
// constant for distance d.
#pragma once

#include <cstdint>

#include "checksum/crc64.h"

namespace checksum {

// x^k mod P, as the low 64 coefficients.
//   XPowModP(0) == 1, XPowModP(63) == 1 << 63, XPowModP(64) == kCrc64Poly
constexpr uint64_t XPowModP(unsigned k) {
  uint64_t r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r = (r & (1ull << 63)) ? (r << 1) ^ kCrc64Poly : (r << 1);
  }
  return r;
}

struct FoldConstant {
  uint64_t low;   // x^d mod P, multiplies the low half of a block
  uint64_t high;  // x^(d+64) mod P, multiplies the high half
};

constexpr FoldConstant FoldConstantFor(unsigned distanceBits) {
  return {XPowModP(distanceBits), XPowModP(distanceBits + 64)};
}

// The quotient floor(x^128 / P) without its leading x^64 term, for Barrett
// reduction of a 128-bit value to the 64-bit remainder. Long division, one
// dividend bit at a time: `r` holds the partial remainder below x^64; when a
// one leaves its top, P is subtracted and quotient term x^i is recorded.
struct BarrettQuotient {
  uint64_t low;        // coefficients x^0 .. x^63
  bool hasX64;         // coefficient of x^64: always set for a degree-64 P
  uint64_t remainder;  // x^128 mod P, a by-product that checks the division
};

constexpr BarrettQuotient DivideX128ByP() {
  BarrettQuotient q{0, false, 0};
  uint64_t r = 0;
  for (int i = 128; i >= 0; --i) {
    const bool leaving = (r >> 63) != 0;
    r = (r << 1) | (i == 128 ? 1u : 0u);
    if (leaving) {
      r ^= kCrc64Poly;
      if (i == 64) {
        q.hasX64 = true;
      } else {
        q.low |= 1ull << i;  // i < 64: the first subtraction happens at i == 64
      }
    }
  }
  q.remainder = r;
  return q;
}

constexpr BarrettQuotient kBarrett = DivideX128ByP();
static_assert(kBarrett.hasX64, "x^128 / P has degree 64");
static_assert(kBarrett.remainder == XPowModP(128), "the division agrees with the power table");
static_assert(XPowModP(64) == kCrc64Poly, "x^64 = poly mod P");

}  // namespace checksum
