// The entry-point fingerprint on synthetic images: the sample it takes, each
// failure code, errors of the file layer, and what it reads.
#include "checksum/entry_point_fingerprint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/fingerprint_helpers.h"

namespace {

using namespace testing_support;

// The default image: e_lfanew 0x80, first section raw at 0x400 for VA 0x1000,
// entry point 0x1010, so the sample starts at 0x410.
constexpr uint32_t kLfanew = 0x80;

TEST(EntryPointFingerprint, SamplesTheEntryPointThroughTheFirstSection) {
  const Bytes image = BuildImage(ImageLayout{});
  EXPECT_EQ(EntryFingerprint(image), CrcOfRegions(image, {{0x410, 512}}));
}

// Each row builds an image, maybe edits its bytes, and expects a result: a
// code, or the CRC of one 512-byte sample at `sampleAt`.
struct Row {
  const char* name;
  std::function<void(ImageLayout&)> layout;
  std::function<void(Bytes&)> edit;
  uint64_t code;          // 0: a fingerprint is expected
  uint32_t sampleAt = 0;  // where the expected sample lies
};

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ImageLayout layout;
    if (row.layout) row.layout(layout);
    Bytes image = BuildImage(layout);
    if (row.edit) row.edit(image);
    const uint64_t expected = row.code != 0 ? row.code : CrcOfRegions(image, {{row.sampleAt, 512}});
    EXPECT_EQ(EntryFingerprint(image), expected);
  }
}

TEST(EntryPointFingerprint, FailureCodesAndTheirBoundaries) {
  const std::vector<Row> rows = {
      // Lengths: 8192 is the smallest length examined.
      {"empty file", [](ImageLayout& s) { s.fileSize = 0; }, nullptr, 2},
      {"8191 bytes", [](ImageLayout& s) { s.fileSize = 8191; }, nullptr, 2},
      {"8192 bytes", [](ImageLayout& s) { s.fileSize = 8192; }, nullptr, 0, 0x410},
      // Magic: only MZ.
      {"ZM is refused here", [](ImageLayout& s) { s.magic[0] = 'Z'; s.magic[1] = 'M'; }, nullptr, 3},
      {"Mz is refused", [](ImageLayout& s) { s.magic[1] = 'z'; }, nullptr, 3},
      // e_lfanew is signed.
      {"e_lfanew -1", [](ImageLayout& s) { s.lfanew = 0xFFFFFFFF; }, nullptr, 18},
      {"e_lfanew INT32_MIN", [](ImageLayout& s) { s.lfanew = 0x80000000; }, nullptr, 18},
      {"e_lfanew at the end", [](ImageLayout& s) { s.lfanew = s.fileSize; }, nullptr, 26},
      {"e_lfanew far past the end", [](ImageLayout& s) { s.lfanew = 0x7FFFFFFF; }, nullptr, 26},
      {"e_lfanew at the last 3 bytes", [](ImageLayout& s) { s.lfanew = s.fileSize - 3; }, nullptr, 26},
      {"e_lfanew 0: the signature read is MZ..", nullptr, [](Bytes& b) { Put32(b, 60, 0); }, 20},
      // Signature: exactly PE\0\0.
      {"NE signature", [](ImageLayout& s) { s.header = NewHeader::kNe; }, nullptr, 20},
      {"PE\\0\\1", nullptr, [](Bytes& b) { b[kLfanew + 3] = 1; }, 20},
      {"pe in lower case", nullptr, [](Bytes& b) { b[kLfanew] = 'p'; }, 20},
      // Short reads of each structure at the end of the file.
      {"signature in the last 4 bytes", [](ImageLayout& s) { s.lfanew = s.fileSize - 4; }, nullptr, 5},
      {"file header cut by one", [](ImageLayout& s) { s.lfanew = s.fileSize - 23; }, nullptr, 5},
      {"optional header cut by one", [](ImageLayout& s) { s.lfanew = s.fileSize - 247; }, nullptr, 22},
      {"section header cut by one", [](ImageLayout& s) { s.lfanew = s.fileSize - 287; }, nullptr, 23},
      // The sample's end against the file's length.
      {"sample ends at the end of the file",
       [](ImageLayout& s) { s.addressOfEntryPoint = 0x1000 + s.fileSize - 512 - 0x400; }, nullptr, 0,
       0x3000 - 512},
      {"sample ends one byte past the end",
       [](ImageLayout& s) { s.addressOfEntryPoint = 0x1000 + s.fileSize - 511 - 0x400; }, nullptr, 21},
      // S = 0 - 0x1000 + 0xF00 wraps to 0xFFFFFF00; S + 512 wraps to 0x100,
      // which passes the end check, and the read there comes back empty.
      {"sample offset wraps modulo 2^32",
       [](ImageLayout& s) { s.sections[0].pointerToRawData = 0; s.addressOfEntryPoint = 0xF00; }, nullptr, 25},
  };
  RunRows(rows);
}

TEST(EntryPointFingerprint, SampleOffsetArithmetic) {
  const std::vector<Row> rows = {
      {"no optional header: the first 512 bytes", [](ImageLayout& s) { s.sizeOfOptionalHeader = 0; },
       nullptr, 0, 0},
      // The uninitialised-data size is subtracted as well.
      {"0x200 bytes of uninitialised data",
       [](ImageLayout& s) { s.sizeOfUninitializedData = 0x200; }, nullptr, 0, 0x210},
      {"entry point 0 maps below the section",
       [](ImageLayout& s) { s.addressOfEntryPoint = 0x1000; s.sections[0].pointerToRawData = 0x1200; },
       nullptr, 0, 0x1200},
      // SizeOfOptionalHeader other than 0 is not used: the section header is
      // always read right after 224 bytes of optional header.
      {"SizeOfOptionalHeader 1",
       [](ImageLayout& s) {
         s.sizeOfOptionalHeader = 1;
         s.sections.clear();
       },
       [](Bytes& b) {
         Put32(b, kLfanew + 248 + 12, 0x1000);
         Put32(b, kLfanew + 248 + 20, 0x800);
       },
       0, 0x810},
      // A 64-bit image: 240 bytes of optional header, so the 40 bytes taken
      // for the section header are its last 16 and the real section header's
      // first 24. VirtualAddress comes from the optional header's bytes
      // (window 260), PointerToRawData from the section's name (window 268).
      {"64-bit image reads across its optional header",
       [](ImageLayout& s) {
         s.machine = 0x8664;
         s.sizeOfOptionalHeader = 240;
       },
       [](Bytes& b) {
         Put32(b, kLfanew + 260, 0x1000);
         Put32(b, kLfanew + 268, 0x600);
       },
       0, 0x610},
  };
  RunRows(rows);
}

TEST(EntryPointFingerprint, LengthLimits) {
  // The largest accepted length is examined; one byte more is refused from
  // the length alone.
  const Bytes image = BuildImage(ImageLayout{});
  Bytes big(0x9000000, 0);
  std::memcpy(big.data(), image.data(), image.size());
  {
    MemoryOpener opener(big);
    EXPECT_EQ(checksum::GetEntryPointFingerprint(opener, u"big.exe"), CrcOfRegions(image, {{0x410, 512}}));
  }
  big.push_back(0);
  MemoryOpener opener(std::move(big));
  EXPECT_EQ(checksum::GetEntryPointFingerprint(opener, u"big.exe"), 1u);
  EXPECT_EQ(opener.Stats().bytesRead, 0u);
}

TEST(EntryPointFingerprint, ReadsAtMost864BytesAndOpensOnce) {
  MemoryOpener opener(BuildImage(ImageLayout{}));
  checksum::GetEntryPointFingerprint(opener, u"image.exe");
  EXPECT_EQ(opener.Stats().bytesRead, 864u);
  EXPECT_EQ(opener.Stats().opens, 1u);
}

TEST(EntryPointFingerprint, OnlyTheSampleCounts) {
  const Bytes image = BuildImage(ImageLayout{});
  const uint64_t original = EntryFingerprint(image);
  // Outside the sample: the stub, the section's bytes after the sample, the
  // overlay.
  for (uint32_t offset : {0x40u, 0x40Fu, 0x610u, 0x2FFFu}) {
    SCOPED_TRACE(offset);
    Bytes changed = image;
    changed[offset] ^= 0x01;
    EXPECT_EQ(EntryFingerprint(changed), original);
  }
  for (uint32_t offset : {0x410u, 0x60Fu}) {
    SCOPED_TRACE(offset);
    Bytes changed = image;
    changed[offset] ^= 0x01;
    EXPECT_NE(EntryFingerprint(changed), original);
  }
}

TEST(EntryPointFingerprint, FileLayerErrorsGive18AndCloseErrorsAreIgnored) {
  const Bytes image = BuildImage(ImageLayout{});
  const uint64_t clean = EntryFingerprint(image);
  // Operations of a clean run: length, read, seek, read x4 (signature, file,
  // optional and section header), seek, read, close.
  MemoryOpener counter(image);
  checksum::GetEntryPointFingerprint(counter, u"image.exe");
  const uint32_t operations = counter.Stats().operations;
  ASSERT_EQ(operations, 10u);
  for (uint32_t k = 0; k < operations; ++k) {
    SCOPED_TRACE(k);
    MemoryOpener opener(image);
    opener.failAtOperation = k;
    const bool isClose = k == operations - 1;
    EXPECT_EQ(checksum::GetEntryPointFingerprint(opener, u"image.exe"), isClose ? clean : 18u);
  }
  MemoryOpener failingClose(image);
  failingClose.failClose = true;
  EXPECT_EQ(checksum::GetEntryPointFingerprint(failingClose, u"image.exe"), clean);
}

TEST(EntryPointFingerprint, CannotOpenGives19) {
  MemoryOpener refusing(BuildImage(ImageLayout{}));
  refusing.refuseOpen = true;
  EXPECT_EQ(checksum::GetEntryPointFingerprint(refusing, u"image.exe"), 19u);
  MemoryOpener opener(BuildImage(ImageLayout{}));
  EXPECT_EQ(checksum::GetEntryPointFingerprint(opener, nullptr), 19u);
}

// Another process may shrink the file while it is read: the short reads give
// their codes.
TEST(EntryPointFingerprint, FileShrinkingDuringTheCall) {
  struct Case {
    const char* name;
    uint32_t operation;  // before which the file shrinks
    uint32_t newLength;
    uint64_t expected;
  };
  const Case cases[] = {
      {"before the DOS header", 1, 63, 4},
      {"before the signature", 3, kLfanew + 3, 26},
      {"before the file header", 4, kLfanew + 4 + 19, 5},
      {"before the optional header", 5, kLfanew + 24 + 223, 22},
      {"before the section header", 6, kLfanew + 248 + 39, 23},
      {"before the sample", 8, 0x410 + 511, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryOpener opener(BuildImage(ImageLayout{}));
    opener.beforeOperation = [&c](uint32_t op, Bytes& bytes) {
      if (op == c.operation) bytes.resize(c.newLength);
    };
    EXPECT_EQ(checksum::GetEntryPointFingerprint(opener, u"image.exe"), c.expected);
  }
}

}  // namespace
