// Crc64Update as hosts reach it: refcheck.dll loaded at run time, the export
// found by its ordinal, called from many threads at once on a fresh load and
// from a stack aligned to 4 bytes only.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "checksum/crc64.h"
#include "checksum/misaligned_stack_call.h"
#include "refcheck.h"

namespace {

using checksum::Crc64AccumulateBytewise;

// Loads a fresh copy of the DLL for one test and unloads it afterwards, so
// that the first call a test makes really is the library's first call.
class LoadedDll {
 public:
  LoadedDll() : module_(LoadLibraryW(L"refcheck.dll")) {}
  ~LoadedDll() {
    if (module_) FreeLibrary(module_);
  }
  LoadedDll(const LoadedDll&) = delete;
  LoadedDll& operator=(const LoadedDll&) = delete;

  RefcheckCrc64UpdateFn Crc64Update() const {
    if (!module_) return nullptr;
    return reinterpret_cast<RefcheckCrc64UpdateFn>(reinterpret_cast<void*>(
        GetProcAddress(module_, MAKEINTRESOURCEA(REFCHECK_ORDINAL_CRC64_UPDATE))));
  }

 private:
  HMODULE module_;
};

std::vector<unsigned char> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(rng());
  return v;
}

// The DLL's own copy of the chosen tier, at every length up to 1100 and at
// every offset within a cache line.
TEST(Crc64Export, EveryShortLengthAtEveryAlignmentMatchesBytewise) {
  LoadedDll dll;
  const RefcheckCrc64UpdateFn update = dll.Crc64Update();
  ASSERT_NE(update, nullptr);
  constexpr uint32_t kMaxLength = 1100;
  const std::vector<unsigned char> source = RandomBytes(kMaxLength + 64, 11);
  for (uint32_t alignment = 0; alignment < 64; ++alignment) {
    const unsigned char* data = source.data() + alignment;
    uint64_t expected = 0;  // the byte table's CRC of data[0, length)
    for (uint32_t length = 0; length <= kMaxLength; ++length) {
      ASSERT_EQ(update(data, length), expected)
          << "alignment " << alignment << ", length " << length;
      expected = Crc64AccumulateBytewise(expected, data + length, 1);
    }
  }
  EXPECT_EQ(update(nullptr, 0), 0u);
}

// Many threads make the library's first call together: the choice of tier
// made on the way must not disturb any of them.
TEST(Crc64Export, FirstCallsFromManyThreadsAtOnceAllAgree) {
  LoadedDll dll;
  const RefcheckCrc64UpdateFn update = dll.Crc64Update();
  ASSERT_NE(update, nullptr);
  const std::vector<unsigned char> data = RandomBytes(100000, 12);
  constexpr int kThreads = 8;
  std::vector<uint32_t> lengths;
  for (int i = 0; i < kThreads; ++i) lengths.push_back(static_cast<uint32_t>(7 + i * 9973));
  std::vector<uint64_t> results(kThreads, 0);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      results[i] = update(data.data(), lengths[i]);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], Crc64AccumulateBytewise(0, data.data(), lengths[i])) << "thread " << i;
  }
}

// Hosts built by other compilers call with ESP aligned to 4 bytes only; the
// lengths reach every tier's loops and tails.
TEST(Crc64Export, RunsOnAStackAlignedToFourBytes) {
  LoadedDll dll;
  const RefcheckCrc64UpdateFn update = dll.Crc64Update();
  ASSERT_NE(update, nullptr);
  const std::vector<unsigned char> data = RandomBytes(70000, 13);
  for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
    for (uint32_t length : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 100u, 127u, 128u, 129u, 200u,
                            256u, 300u, 1000u, 4096u, 65536u + 7u}) {
      SCOPED_TRACE(testing::Message() << "misalign " << misalign << ", length " << length);
      MisalignedCall c{};
      c.function = reinterpret_cast<const void*>(update);
      c.args[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data.data()));
      c.args[1] = length;
      c.misalign = misalign;
      CallWithMisalignedStack(&c);
      EXPECT_EQ((c.espAtCall + misalign) % 16, 0u);
      EXPECT_EQ(ResultOf(c), Crc64AccumulateBytewise(0, data.data(), length));
    }
  }
}

}  // namespace
