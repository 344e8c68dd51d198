#include "checksum/crc64.h"

#include <array>

namespace checksum {
namespace {

// Entry i is the remainder of the byte i placed in the top eight bits of the
// register and shifted out eight times. Built at compile time, so the table is
// constant data from the first instruction on and no thread ever sees it
// half-filled.
constexpr std::array<uint64_t, 256> MakeCrc64Table() {
  std::array<uint64_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint64_t r = static_cast<uint64_t>(i) << 56;
    for (int bit = 0; bit < 8; ++bit) {
      r = (r & (1ull << 63)) ? (r << 1) ^ kCrc64Poly : (r << 1);
    }
    table[i] = r;
  }
  return table;
}

constexpr std::array<uint64_t, 256> kCrc64Table = MakeCrc64Table();
static_assert(kCrc64Table[1] == kCrc64Poly, "table entry 1 is the polynomial");
static_assert(kCrc64Table[255] == 0x9AFCE626CE85B507ull, "published entry 255");

}  // namespace

uint64_t Crc64AccumulateBytewise(uint64_t crc, const void* data, uint32_t length) {
  if (length == 0) return crc;
  const auto* p = static_cast<const unsigned char*>(data);
  for (uint32_t i = 0; i < length; ++i) {
    crc = (crc << 8) ^ kCrc64Table[static_cast<unsigned>(crc >> 56) ^ p[i]];
  }
  return crc;
}

}  // namespace checksum
