// Slicing-by-8: the tier for processors without carry-less multiplication.
// Eight bytes per step through eight tables, each step independent of the
// table lookups of the one before except through the running value.
#include <array>
#include <cstring>

#include "checksum/crc64.h"
#include "checksum/crc64_tier.h"

namespace checksum {
namespace {

constexpr int kSlices = 8;
using SlicingTables = std::array<std::array<uint64_t, 256>, kSlices>;

// tables[k][i] = i * x^(64 + 8k) mod P: the contribution of byte value i when
// k bytes follow it within the eight. tables[0] is the bytewise table; each
// further table is the one before pushed through one more zero byte.
constexpr SlicingTables MakeSlicingTables() {
  SlicingTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint64_t r = static_cast<uint64_t>(i) << 56;
    for (int bit = 0; bit < 8; ++bit) {
      r = (r & (1ull << 63)) ? (r << 1) ^ kCrc64Poly : (r << 1);
    }
    t[0][i] = r;
  }
  for (int k = 1; k < kSlices; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint64_t prev = t[k - 1][i];
      t[k][i] = (prev << 8) ^ t[0][prev >> 56];
    }
  }
  return t;
}

constexpr SlicingTables kTables = MakeSlicingTables();
static_assert(kTables[0][1] == kCrc64Poly, "table 0 is the bytewise table");
static_assert(kTables[1][1] == ((kCrc64Poly << 8) ^ kTables[0][kCrc64Poly >> 56]),
              "table 1 is table 0 through one zero byte");

// The eight bytes at p as one big-endian number: the first byte is the most
// significant, as in the polynomial.
inline uint64_t LoadBigEndian64(const unsigned char* p) {
  unsigned char b[8];
  std::memcpy(b, p, sizeof b);
  uint64_t v = 0;
  for (unsigned char byte : b) v = (v << 8) | byte;
  return v;
}

}  // namespace

uint64_t Crc64AccumulateSlicing8(uint64_t crc, const void* data, uint32_t length) {
  if (length == 0) return crc;
  const auto* p = static_cast<const unsigned char*>(data);
  while (length >= kSlices) {
    // The running value lines up with the next eight bytes (see
    // crc64_fold_constants.h): XOR it in, then every byte is looked up in the
    // table for its distance from the end of the eight.
    const uint64_t x = crc ^ LoadBigEndian64(p);
    crc = kTables[7][x >> 56] ^ kTables[6][(x >> 48) & 0xFF] ^ kTables[5][(x >> 40) & 0xFF] ^
          kTables[4][(x >> 32) & 0xFF] ^ kTables[3][(x >> 24) & 0xFF] ^
          kTables[2][(x >> 16) & 0xFF] ^ kTables[1][(x >> 8) & 0xFF] ^ kTables[0][x & 0xFF];
    p += kSlices;
    length -= kSlices;
  }
  while (length > 0) {
    crc = (crc << 8) ^ kTables[0][static_cast<unsigned>(crc >> 56) ^ *p];
    ++p;
    --length;
  }
  return crc;
}

}  // namespace checksum
