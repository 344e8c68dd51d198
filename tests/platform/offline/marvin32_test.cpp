// Marvin32 against published test vectors of its 64-bit form.
#include "platform/offline/marvin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the 64-bit hash over inputs of zero to seven bytes under three seeds. The table holds
// each input as hex text, which Hex turns into bytes just before hashing. Each pair of digits
// gives one byte, so "e70f" becomes E7 0F, and a last digit without a partner would be dropped.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(Marvin32, GivesThePublishedHashes) {
  constexpr uint64_t kSeed1 = 0x004FB61A001BDBCCull;
  constexpr uint64_t kSeed2 = 0x804FB61A001BDBCCull;
  constexpr uint64_t kSeed3 = 0x804FB61A801BDBCCull;
  struct Vector {
    uint64_t seed;
    const char* data;
    uint64_t hash;
  };
  const Vector vectors[] = {
      {kSeed1, "", 0x30ED35C100CD3C7Dull},
      {kSeed1, "af", 0x48E73FC77D75DDC1ull},
      {kSeed1, "e70f", 0xB5F6E1FC485DBFF8ull},
      {kSeed1, "37f495", 0xF0B07C789B8CF7E8ull},
      {kSeed1, "8642dc59", 0x7008F2E87E9CF556ull},
      {kSeed1, "153fb79826", 0xE6C08C6DA2AFA997ull},
      {kSeed1, "0932e6246c47", 0x6F04BF1A5EA24060ull},
      {kSeed1, "ab427ea8d10fc7", 0xE11847E4F0678C41ull},
      {kSeed2, "", 0x10A9D5D3996FD65Dull},
      {kSeed2, "ab427ea8d10fc7", 0xE203987DBA252FB3ull},
      {kSeed3, "00", 0xA37FB0DA2ECAE06Cull},
      {kSeed3, "FF", 0xFECEF370701AE054ull},
      {kSeed3, "00FF00FF", 0x24EAA279D9A529CAull},
      {kSeed3, "FF00FF00FF", 0x920B62BBCA3E0B72ull},
      {kSeed3, "00FF00FF00FF00", 0x71876F2EFB1B0EE8ull},
  };
  for (const Vector& v : vectors) {
    // Names the input in a failure; the empty input shows as an empty trace.
    SCOPED_TRACE(v.data);
    // For "" the vector is empty, so the hash gets length 0 and a pointer that may be null.
    const std::vector<uint8_t> data = Hex(v.data);
    EXPECT_EQ(offline::Marvin32(data.data(), data.size(), v.seed), v.hash);
  }
}

}  // namespace
