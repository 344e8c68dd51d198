// Every tier against the bytewise reference: all short lengths at all
// alignments, long buffers in random pieces, buffers flush against
// inaccessible pages, and (32-bit only) calls on a stack aligned to 4 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "checksum/crc64.h"
#include "checksum/crc64_tier.h"
#include "checksum/guarded_buffer.h"
#include "checksum/misaligned_stack_call.h"

namespace checksum {
// Names the tier in failure messages instead of dumping its bytes.
inline void PrintTo(Crc64Tier tier, std::ostream* os) { *os << Crc64TierName(tier); }
}  // namespace checksum

namespace {

using checksum::Crc64AccumulateBytewise;
using checksum::Crc64AccumulateWithTier;
using checksum::Crc64Tier;

std::vector<unsigned char> RandomBytes(size_t n, std::mt19937& rng) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(rng());
  return v;
}

class Crc64TierTest : public ::testing::TestWithParam<Crc64Tier> {
 protected:
  void SetUp() override {
    if (!checksum::IsCrc64TierSupported(GetParam())) {
      GTEST_SKIP() << checksum::Crc64TierName(GetParam()) << " is not supported here";
    }
  }
  uint64_t Tier(uint64_t crc, const void* data, uint32_t length) const {
    return Crc64AccumulateWithTier(GetParam(), crc, data, length);
  }
};

constexpr uint64_t kRandomStart = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kStarts[] = {0, checksum::kCrc64AllOnes, kRandomStart};

// Every length up to 1100 bytes reaches each tier's short cases, every
// remainder of its loops' rounds (the 512-bit loop takes 256 bytes a round)
// and every tail, and 64 alignments put the data at every offset within a
// cache line and within a 64-byte register load. Each (alignment, length)
// gets a heap block of exactly alignment + length bytes, so the sanitizers
// of the native build see any read past the end.
TEST_P(Crc64TierTest, EveryShortLengthAtEveryAlignmentMatchesBytewise) {
  constexpr uint32_t kMaxLength = 1100;
  constexpr uint32_t kAlignments = 64;
  std::mt19937 rng(42);
  const std::vector<unsigned char> source = RandomBytes(kMaxLength, rng);
  // expected[s][n]: the bytewise CRC of the first n bytes from kStarts[s],
  // one byte further at each step.
  std::vector<std::vector<uint64_t>> expected;
  for (uint64_t start : kStarts) {
    std::vector<uint64_t> row{start};
    for (uint32_t n = 0; n < kMaxLength; ++n) {
      row.push_back(Crc64AccumulateBytewise(row.back(), source.data() + n, 1));
    }
    expected.push_back(row);
  }
  for (uint32_t alignment = 0; alignment < kAlignments; ++alignment) {
    for (uint32_t length = 0; length <= kMaxLength; ++length) {
      std::vector<unsigned char> block(alignment + length);
      std::copy(source.begin(), source.begin() + length, block.begin() + alignment);
      const unsigned char* data = block.data() + alignment;
      for (size_t s = 0; s < expected.size(); ++s) {
        const uint64_t actual = Tier(kStarts[s], data, length);
        if (actual != expected[s][length]) {
          FAIL() << "alignment " << alignment << ", length " << length << ", start 0x" << std::hex
                 << kStarts[s] << ": 0x" << actual << " instead of 0x" << expected[s][length];
        }
      }
    }
  }
}

TEST_P(Crc64TierTest, NullPointerWithLengthZeroReturnsStart) {
  for (uint64_t start : kStarts) EXPECT_EQ(Tier(start, nullptr, 0), start);
}

// The published check values through the tier, with the 9 digits placed at
// the end of a longer run of zero bytes (zeros from 0 leave 0), so the tier's
// folding loops run and the tail is the only non-zero input.
TEST_P(Crc64TierTest, CheckValueAfterLeadingZeros) {
  for (uint32_t zeros : {0u, 7u, 16u, 63u, 64u, 127u, 128u, 255u, 256u, 1024u, 4096u, 4099u,
                         70000u}) {
    SCOPED_TRACE(zeros);
    std::vector<unsigned char> data(zeros, 0);
    const char* digits = "123456789";
    data.insert(data.end(), digits, digits + 9);
    EXPECT_EQ(Tier(0, data.data(), static_cast<uint32_t>(data.size())), 0x6C40DF5F0B497347ull);
  }
}

// Long buffers cut at random points and chained piece by piece, so every
// tier both starts and ends pieces at arbitrary offsets with arbitrary
// running values.
TEST_P(Crc64TierTest, LongBuffersSplitAtRandomPointsMatchOnePass) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 6; ++round) {
    const size_t size = 1 + rng() % (3 << 20);
    const std::vector<unsigned char> data = RandomBytes(size, rng);
    const uint64_t start = kStarts[round % 3];
    const uint64_t whole = Crc64AccumulateBytewise(start, data.data(), static_cast<uint32_t>(size));
    ASSERT_EQ(Tier(start, data.data(), static_cast<uint32_t>(size)), whole) << "size " << size;
    uint64_t crc = start;
    size_t at = 0;
    while (at < size) {
      // Mostly short pieces, now and then a long one.
      const size_t limit = (rng() % 8 == 0) ? (size_t{1} << 18) : 1200;
      const size_t piece = std::min(size - at, size_t{rng() % limit});
      crc = Tier(crc, data.data() + at, static_cast<uint32_t>(piece));
      at += piece;
    }
    EXPECT_EQ(crc, whole) << "size " << size;
  }
}

// A buffer that ends where an inaccessible page begins, and one that starts
// right after such a page: a read of one byte too many on either side faults.
TEST_P(Crc64TierTest, BuffersFlushAgainstGuardPagesAreReadInBoundsOnly) {
  std::mt19937 rng(99);
  GuardedBuffer buffer(64 * 1024);
  ASSERT_TRUE(buffer.ok());
  const std::vector<unsigned char> fill = RandomBytes(buffer.size(), rng);
  std::memcpy(buffer.begin(), fill.data(), fill.size());
  std::vector<uint32_t> lengths;
  for (uint32_t n = 0; n <= 1100; ++n) lengths.push_back(n);
  // 16896 bytes: where the 512-bit tier's prefetching loop begins.
  for (uint32_t n : {4095u, 4096u, 4097u, 16895u, 16896u, 16897u, 65535u, 65536u}) {
    lengths.push_back(n);
  }
  for (uint32_t length : lengths) {
    if (length > buffer.size()) continue;
    SCOPED_TRACE(length);
    const unsigned char* atEnd = buffer.end() - length;
    const unsigned char* atStart = buffer.begin();
    for (uint64_t start : kStarts) {
      ASSERT_EQ(Tier(start, atEnd, length), Crc64AccumulateBytewise(start, atEnd, length));
      ASSERT_EQ(Tier(start, atStart, length), Crc64AccumulateBytewise(start, atStart, length));
    }
  }
}

#if defined(__i386__)
// Hosts built by other compilers call with ESP aligned to 4 bytes only.
TEST_P(Crc64TierTest, RunsOnAStackAlignedToFourBytes) {
  std::mt19937 rng(5);
  const std::vector<unsigned char> data = RandomBytes(40000, rng);
  using Fn = uint64_t (*)(Crc64Tier, uint64_t, const void*, uint32_t);
  const Fn withTier = &Crc64AccumulateWithTier;
  for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
    for (uint32_t length :
         {0u, 5u, 16u, 17u, 64u, 100u, 128u, 150u, 200u, 256u, 300u, 1000u, 4096u, 40000u}) {
      SCOPED_TRACE(testing::Message() << "misalign " << misalign << ", length " << length);
      MisalignedCall c{};
      c.function = reinterpret_cast<const void*>(withTier);
      c.args[0] = static_cast<uint32_t>(GetParam());
      c.args[1] = static_cast<uint32_t>(kRandomStart);
      c.args[2] = static_cast<uint32_t>(kRandomStart >> 32);
      c.args[3] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data.data()));
      c.args[4] = length;
      c.misalign = misalign;
      CallWithMisalignedStack(&c);
      EXPECT_EQ((c.espAtCall + misalign) % 16, 0u);
      EXPECT_EQ(ResultOf(c), Crc64AccumulateBytewise(kRandomStart, data.data(), length));
    }
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(AllTiers, Crc64TierTest, ::testing::ValuesIn(checksum::kAllCrc64Tiers),
                         [](const ::testing::TestParamInfo<Crc64Tier>& param) {
                           return std::string(checksum::Crc64TierName(param.param));
                         });

// Crc64Accumulate can be switched to each tier in turn (so that the
// checksum's users can be tested with each) and back to the normal choice.
// A tier this processor lacks falls back to the byte table; the test says so.
TEST(Crc64Dispatch, EveryForcedTierAndTheRestoredChoiceGiveTheSameValue) {
  std::mt19937 rng(3);
  const std::vector<unsigned char> data = RandomBytes(1000, rng);
  const uint64_t expected = Crc64AccumulateBytewise(kRandomStart, data.data(), 1000);
  for (Crc64Tier tier : checksum::kAllCrc64Tiers) {
    SCOPED_TRACE(checksum::Crc64TierName(tier));
    if (!checksum::IsCrc64TierSupported(tier)) {
      std::cout << "[   NOTE   ] " << checksum::Crc64TierName(tier)
                << " is not supported here: forcing it runs the byte table\n";
    }
    checksum::ForceCrc64TierForTesting(tier);
    EXPECT_EQ(checksum::Crc64Accumulate(kRandomStart, data.data(), 1000), expected);
  }
  checksum::ForceCrc64TierForTesting(checksum::SelectedCrc64Tier());
  EXPECT_EQ(checksum::Crc64Accumulate(kRandomStart, data.data(), 1000), expected);
}

#if defined(__i386__) || defined(__x86_64__)
// The choice against the compiler runtime's own reading of CPUID and XCR0
// (__builtin_cpu_supports counts AVX and AVX-512 features only when the
// operating system saves their registers): the widest tier the processor and
// the system allow is the one chosen, the 512-bit one wherever AVX-512 with
// VPCLMULQDQ is enabled.
TEST(Crc64Dispatch, ChoosesTheWidestTierTheProcessorAndSystemAllow) {
  const bool clmul128 = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
                        __builtin_cpu_supports("sse4.1");
  const bool clmul256 =
      clmul128 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
  const bool clmul512 = clmul256 && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  EXPECT_EQ(checksum::IsCrc64TierSupported(Crc64Tier::kClmul128), clmul128);
  EXPECT_EQ(checksum::IsCrc64TierSupported(Crc64Tier::kClmul256), clmul256);
  EXPECT_EQ(checksum::IsCrc64TierSupported(Crc64Tier::kClmul512), clmul512);
  const Crc64Tier widest = clmul512   ? Crc64Tier::kClmul512
                           : clmul256 ? Crc64Tier::kClmul256
                           : clmul128 ? Crc64Tier::kClmul128
                                      : Crc64Tier::kSlicing8;
  EXPECT_EQ(checksum::SelectedCrc64Tier(), widest);
  std::cout << "[   NOTE   ] chosen tier: "
            << checksum::Crc64TierName(checksum::SelectedCrc64Tier()) << "\n";
}
#endif

}  // namespace
