#include "checksum/crc64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using checksum::Crc64Accumulate;

uint64_t CrcOf(const std::string& s, uint64_t from = 0) {
  return Crc64Accumulate(from, s.data(), static_cast<uint32_t>(s.size()));
}

// Published check values of CRC-64/ECMA-182 (initial value 0, no final XOR).
TEST(Crc64, PublishedCheckValues) {
  struct Case { const char* name; std::string data; uint64_t expected; };
  const Case cases[] = {
      {"single byte 0x01 is table entry 1", std::string(1, '\x01'), 0x42F0E1EBA9EA3693ull},
      {"single byte 0xFF is table entry 255", std::string(1, '\xFF'), 0x9AFCE626CE85B507ull},
      {"digits 1 to 9", "123456789", 0x6C40DF5F0B497347ull},
      {"abc", "abc", 0x66501A349A0E0855ull},
      {"one zero byte leaves zero", std::string(1, '\0'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CrcOf(c.data), c.expected);
  }
}

TEST(Crc64, ZeroLengthReturnsRunningValueWithoutReading) {
  EXPECT_EQ(Crc64Accumulate(0, nullptr, 0), 0u);
  EXPECT_EQ(Crc64Accumulate(0x1234, nullptr, 0), 0x1234u);
  EXPECT_EQ(Crc64Accumulate(checksum::kCrc64AllOnes, nullptr, 0), checksum::kCrc64AllOnes);
}

// Accumulating A then B from A's result equals accumulating A followed by B.
TEST(Crc64, ChainingHoldsAtEverySplitPoint) {
  EXPECT_EQ(CrcOf("56789", CrcOf("1234")), 0x6C40DF5F0B497347ull);

  std::mt19937 rng(7);
  std::vector<unsigned char> data(1000);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  for (uint64_t start : {uint64_t{0}, checksum::kCrc64AllOnes, uint64_t{0x0123456789ABCDEF}}) {
    const uint64_t whole = Crc64Accumulate(start, data.data(), 1000);
    for (uint32_t split = 0; split <= 1000; ++split) {
      SCOPED_TRACE(split);
      const uint64_t head = Crc64Accumulate(start, data.data(), split);
      ASSERT_EQ(Crc64Accumulate(head, data.data() + split, 1000 - split), whole);
    }
  }
}

// A CRC without final XOR is linear: crc(v, m) = crc(v, zeros) ^ crc(0, m).
// This ties the running-value handling to the table independently of the
// published values above.
TEST(Crc64, LinearInRunningValueAndData) {
  std::vector<unsigned char> zeros(64, 0), data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
  const uint64_t v = 0xDEADBEEFCAFEF00Dull;
  EXPECT_EQ(Crc64Accumulate(v, data.data(), 64),
            Crc64Accumulate(v, zeros.data(), 64) ^ Crc64Accumulate(0, data.data(), 64));
}

}  // namespace
