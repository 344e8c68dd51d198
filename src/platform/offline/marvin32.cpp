/*
 * Mixes the input, read as little-endian 32-bit words, into two state words that start as the low
 * and high halves of the seed.
 */
#include "platform/offline/marvin32.h"

namespace offline {
namespace {

uint32_t RotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void Block(uint32_t& p0, uint32_t& p1) {
  p1 ^= p0;
  p0 = RotateLeft(p0, 20);
  p0 += p1;
  p1 = RotateLeft(p1, 9);
  p1 ^= p0;
  p0 = RotateLeft(p0, 27);
  p0 += p1;
  p1 = RotateLeft(p1, 19);
}

}  // namespace

uint64_t Marvin32(const uint8_t* data, size_t length, uint64_t seed) {
  uint32_t p0 = static_cast<uint32_t>(seed);
  uint32_t p1 = static_cast<uint32_t>(seed >> 32);
  for (; length >= 4; data += 4, length -= 4) {
    p0 += static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
          static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    Block(p0, p1);
  }
  // The last 0 to 3 bytes, closed by a 0x80 byte.
  uint32_t last = 0x80;
  // Runs from the last byte down, so that the first ends up lowest: the tail 01 02 gives 0x80,
  // 0x8002, then 0x800201.
  for (size_t i = length; i > 0; --i) last = last << 8 | data[i - 1];
  p0 += last;
  Block(p0, p1);
  Block(p0, p1);
  return static_cast<uint64_t>(p1) << 32 | p0;
}

}  // namespace offline
