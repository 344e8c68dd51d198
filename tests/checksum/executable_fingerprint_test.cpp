// The executable fingerprint on synthetic images: which file regions it
// covers for each kind of image, each failure code, the fall-back to the
// entry-point fingerprint, the stale bytes of its working buffer, and the DOS
// entry walk.
#include "checksum/executable_fingerprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/fingerprint_helpers.h"
#include "support/image_catalog.h"

namespace {

using namespace testing_support;

constexpr uint32_t N = 0x80;  // the default e_lfanew

uint64_t LibraryExpected(const Bytes& image) {
  return CrcOfRegions(WithoutChecksum(image), {{0, 64},            // DOS header
                                               {64, N - 64},       // stub up to e_lfanew
                                               {N, 248},           // PE headers
                                               {N + 248, 80},      // two section headers
                                               {0x410, 512},       // entry code
                                               {0x900, 512},       // relocations
                                               {0xB00, 0x80},      // export directory
                                               {0xE00, 512}});     // overlay
}

TEST(ExecutableFingerprint, LibraryCoversItsStructure) {
  const Bytes image = BuildImage(LibraryLayout());
  EXPECT_EQ(ExecutableFingerprint(image), LibraryExpected(image));
}

TEST(ExecutableFingerprint, ZmIsExaminedLikeMz) {
  ImageLayout layout = LibraryLayout();
  layout.magic[0] = 'Z';
  layout.magic[1] = 'M';
  const Bytes image = BuildImage(layout);
  EXPECT_EQ(ExecutableFingerprint(image), LibraryExpected(image));
}

// One byte flipped inside each covered region changes the fingerprint; one
// flipped anywhere else, e_csum included, does not.
TEST(ExecutableFingerprint, CoveredAndUncoveredBytes) {
  const Bytes image = BuildImage(LibraryLayout());
  const uint64_t original = ExecutableFingerprint(image);
  struct Case {
    const char* name;
    uint32_t offset;
    bool covered;
  };
  const Case cases[] = {
      {"e_csum low byte", 18, false},
      {"e_csum high byte", 19, false},
      {"DOS header byte 2", 2, true},
      {"DOS header last byte", 63, true},
      {"stub first byte", 64, true},
      {"stub last byte", N - 1, true},
      {"last PE header byte", N + 247, true},
      {"last section header byte", N + 327, true},
      {"after the section table", N + 328, false},
      {"header padding", 0x3FF, false},
      {"code before the entry", 0x40F, false},
      {"entry first byte", 0x410, true},
      {"entry last byte", 0x60F, true},
      {"code after the entry block", 0x610, false},
      {"data before the relocations", 0x8FF, false},
      {"relocations last byte", 0xAFF, true},
      {"export first byte", 0xB00, true},
      {"export last byte", 0xB7F, true},
      {"after the exports", 0xB80, false},
      {"last section byte", 0xDFF, false},
      {"overlay first byte", 0xE00, true},
      {"overlay last byte", 0xFFF, true},
      {"after the overlay", 0x1000, false},
      {"last file byte", 0x2FFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes changed = image;
    changed[c.offset] ^= 0x01;
    if (c.covered) {
      EXPECT_NE(ExecutableFingerprint(changed), original);
    } else {
      EXPECT_EQ(ExecutableFingerprint(changed), original);
    }
  }
}

// Rows: an image and either a code or the regions the fingerprint covers.
struct Row {
  const char* name;
  std::function<void(ImageLayout&)> layout;
  std::function<void(Bytes&)> edit;
  uint64_t code;  // 0: `regions` give the expected fingerprint
  std::function<uint64_t(const Bytes&)> regions;
};

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ImageLayout layout;
    if (row.layout) row.layout(layout);
    Bytes image = BuildImage(layout);
    if (row.edit) row.edit(image);
    const uint64_t expected = row.code != 0 ? row.code : row.regions(WithoutChecksum(image));
    EXPECT_EQ(ExecutableFingerprint(image), expected);
  }
}

// The default image: one code section, entry block at 0x410, overlay at 0x600.
uint64_t DefaultPeRegions(const Bytes& b, uint32_t lfanew, uint32_t stubFrom, uint32_t stubSize) {
  return CrcOfRegions(b, {{0, 64}, {stubFrom, stubSize}, {lfanew, 248}, {lfanew + 248, 40}, {0x410, 512},
                          {0x600, 512}});
}

TEST(ExecutableFingerprint, FailureCodes) {
  const std::vector<Row> rows = {
      {"empty", [](ImageLayout& s) { s.fileSize = 0; }, nullptr, 2, nullptr},
      {"8191 bytes", [](ImageLayout& s) { s.fileSize = 8191; }, nullptr, 2, nullptr},
      {"neither MZ nor ZM", [](ImageLayout& s) { s.magic[1] = 'X'; }, nullptr, 3, nullptr},
      {"e_lfanew above 2048, fewer than 4096 bytes after it",
       [](ImageLayout& s) { s.lfanew = s.fileSize - 4095; }, nullptr, 5, nullptr},
      {"e_lfanew 0xFFFFFFFF", [](ImageLayout& s) { s.lfanew = 0xFFFFFFFF; }, nullptr, 5, nullptr},
      {"e_lfanew 0x80000000", [](ImageLayout& s) { s.lfanew = 0x80000000; }, nullptr, 5, nullptr},
      {"Machine 0x01C0", [](ImageLayout& s) { s.machine = 0x01C0; }, nullptr, 6, nullptr},
      {"Machine 0x0200", [](ImageLayout& s) { s.machine = 0x0200; }, nullptr, 6, nullptr},
      {"unknown Machine wins over a cut section header",
       [](ImageLayout& s) { s.machine = 0; s.sizeOfOptionalHeader = 0xFFFF; s.sections.clear(); }, nullptr, 6,
       nullptr},
      // W = 4096 - 0x80 = 3968: T + 40 must not exceed it.
      {"first section header one byte past the window",
       [](ImageLayout& s) { s.sizeOfOptionalHeader = 3968 - 24 - 40 + 1; s.sections.clear(); }, nullptr, 7,
       nullptr},
      {"first section writable", [](ImageLayout& s) { s.sections[0].characteristics |= 0x80000000; }, nullptr,
       9, nullptr},
      {"writable wins over an entry point outside",
       [](ImageLayout& s) { s.sections[0].characteristics = 0x80000000; s.addressOfEntryPoint = 0x5000; },
       nullptr, 9, nullptr},
      {"entry point below the first section", [](ImageLayout& s) { s.addressOfEntryPoint = 0xFFF; }, nullptr,
       10, nullptr},
      {"entry point at the section's end", [](ImageLayout& s) { s.addressOfEntryPoint = 0x1200; }, nullptr, 10,
       nullptr},
      {"entry point in the second section",
       [](ImageLayout& s) {
         s.sections.push_back({0x200, 0x2000, 0x200, 0x600, 0x60000020});
         s.addressOfEntryPoint = 0x2010;
       },
       nullptr, 10, nullptr},
      // VirtualAddress + VirtualSize wraps to 0x1000: every entry point at or
      // above it is outside.
      {"section end wraps modulo 2^32",
       [](ImageLayout& s) {
         s.sections[0] = {0x2000, 0xFFFFF000, 0x2000, 0x400, 0x60000020};
         s.addressOfEntryPoint = 0xFFFFF010;
       },
       nullptr, 10, nullptr},
      {"raw data smaller than the virtual size", [](ImageLayout& s) { s.sections[0].sizeOfRawData = 0x1FF; },
       nullptr, 11, nullptr},
  };
  RunRows(rows);
}

TEST(ExecutableFingerprint, HeaderWindowAndStub) {
  const std::vector<Row> rows = {
      {"first section header ends exactly at the window's end",
       [](ImageLayout& s) { s.sizeOfOptionalHeader = 3968 - 24 - 40; s.sections[0].characteristics = 0x20; },
       nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 3968 - 40, 40}, {0x410, 512},
                                 {0x600, 512}});
       }},
      {"e_lfanew 2048: the window is the buffer's", [](ImageLayout& s) { s.lfanew = 2048; }, nullptr, 0,
       [](const Bytes& b) { return DefaultPeRegions(b, 2048, 64, 2048 - 64); }},
      // With the window in the buffer W is 2048, read again it is 4096.
      {"e_lfanew 2048: a section header past 2048 bytes is cut off",
       [](ImageLayout& s) { s.lfanew = 2048; s.sizeOfOptionalHeader = 2048 - 24 - 40 + 1; s.sections.clear(); },
       nullptr, 7, nullptr},
      {"e_lfanew 2049: the same section header lies in the window",
       [](ImageLayout& s) { s.lfanew = 2049; s.sizeOfOptionalHeader = 2048 - 24 - 40 + 1; }, nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, 2049 - 64}, {2049, 248}, {2049 + 2048 - 40 + 1, 40}, {0x410, 512},
                                 {0x600, 512}});
       }},
      {"e_lfanew 2049: the header is read again", [](ImageLayout& s) { s.lfanew = 2049; }, nullptr, 0,
       [](const Bytes& b) { return DefaultPeRegions(b, 2049, 64, 2049 - 64); }},
      // The second read lands where the window was: the entry and relocation
      // offsets must have been taken from it before.
      {"e_lfanew 0x1000: no stub, relocations found after the entry read",
       [](ImageLayout& s) {
         s.lfanew = 0x1000;
         s.relocationRva = 0x1100;
         s.relocationSize = 8;
       },
       nullptr, 0,
       // Not a stub (e_lfanew is not below 4096): the walk follows, from the
       // DOS entry at 64, after the buffer's start was overwritten.
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {0x1000, 248}, {0x1000 + 248, 40}, {0x410, 512}, {0x500, 512},
                                 {0x600, 512}, {64, 512}, {0x1000 + 512, 4096 - 512}});
       }},
      {"DOS entry after e_lfanew: 512 stub bytes at the entry",
       [](ImageLayout& s) { s.ip = 0x200 - 64; }, nullptr, 0,
       [](const Bytes& b) { return DefaultPeRegions(b, N, 0x200, 512); }},
      // 4096 - 0x1800 wraps to a huge room: still a stub.
      {"DOS entry above 4096", [](ImageLayout& s) { s.ip = 0x1800 - 64; }, nullptr, 0,
       [](const Bytes& b) { return DefaultPeRegions(b, N, 0x1800, 512); }},
      {"DOS entry at 8191: the stub hash reads the buffer's zeros",
       [](ImageLayout& s) { s.ip = 8191 - 64; }, nullptr, 0,
       [](const Bytes& b) {
         Bytes withZeros(b.begin(), b.begin() + 8192);
         withZeros.resize(8192 + 511, 0);
         const uint64_t upToStub = CrcOfRegions(withZeros, {{0, 64}, {8191, 512}});
         uint64_t crc = upToStub;
         for (Region r : std::initializer_list<Region>{{N, 248}, {N + 248, 40}, {0x410, 512}, {0x600, 512}}) {
           crc = checksum::Crc64Accumulate(crc, b.data() + r.offset, r.size);
         }
         return crc;
       }},
      {"DOS entry at 8192: stub flag set, nothing hashed for it",
       [](ImageLayout& s) { s.ip = 8192 - 64; }, nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {N, 248}, {N + 248, 40}, {0x410, 512}, {0x600, 512}});
       }},
      // Room 4096 - 3600 = 496: no stub, so the walk runs at 3600 and hashes
      // W = 4096 - 0x80 bytes of the buffer: the 512 just read, then the
      // first read's bytes from 512 on.
      {"no room for a stub: the walk ends a PE image",
       [](ImageLayout& s) { s.ip = 3600 - 64; }, nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {N, 248}, {N + 248, 40}, {0x410, 512}, {0x600, 512}, {3600, 512},
                                 {512, 3968 - 512}});
       }},
      {"room of exactly 512 bytes is no stub", [](ImageLayout& s) { s.ip = 3584 - 64; }, nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {N, 248}, {N + 248, 40}, {0x410, 512}, {0x600, 512}, {3584, 512},
                                 {512, 3968 - 512}});
       }},
      // Only a new-format image (e_lfarlc 0x40) has its header read.
      {"DOS program with e_lfanew near the end: no header read",
       [](ImageLayout& s) { s = DosProgramLayout(); s.lfanew = s.fileSize - 4095; }, nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, 512}, {512, 3584}}); }},
      {"NE image: 66 bytes of its header",
       [](ImageLayout& s) { s.header = NewHeader::kNe; }, nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 66}}); }},
      {"NE image read again above 2048", [](ImageLayout& s) { s.header = NewHeader::kNe; s.lfanew = 0x900; },
       nullptr, 0, [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, 0x900 - 64}, {0x900, 66}}); }},
      {"unknown header: DOS header and stub",
       [](ImageLayout& s) { s.header = NewHeader::kNone; }, nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}}); }},
      {"e_lfanew 0 sees MZ: DOS header and 512 stub bytes", nullptr,
       [](Bytes& b) { Put32(b, 60, 0); }, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, 512}}); }},
      // "PE" followed by anything is taken as PE.
      {"PE signature with junk after it", nullptr, [](Bytes& b) { b[N + 2] = 'x'; b[N + 3] = 'y'; }, 0,
       [](const Bytes& b) { return DefaultPeRegions(b, N, 64, N - 64); }},
      {"64-bit image: data directories at 136",
       [](ImageLayout& s) {
         s.machine = 0x8664;
         s.sizeOfOptionalHeader = 240;
         s.relocationRva = 0x1100;
         s.relocationSize = 8;
       },
       nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 264, 40}, {0x410, 512}, {0x500, 512},
                                 {0x600, 512}});
       }},
      // The count is bounded by the window: with 200 declared sections only
      // the 93 whose headers fit in 3968 - 248 bytes are hashed. The
      // pattern bytes taken as headers end far past the file, so there is no
      // overlay.
      {"section count bounded by the window",
       [](ImageLayout& s) { s.numberOfSections = 200; }, nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 93 * 40}, {0x410, 512}});
       }},
  };
  RunRows(rows);
}

// Exports and overlay: what ends at or before the end of the file.
TEST(ExecutableFingerprint, ExportAndOverlayBoundaries) {
  // The data section runs to the end of the file; its last 0x80 bytes hold
  // the export directory.
  auto exportsAtEnd = [](uint32_t exportSize) {
    return [exportSize](ImageLayout& s) {
      s.sections.push_back({0x400, 0x3000, 0x400, 0x2C00, 0x40000040});
      s.exportRva = 0x3380;
      s.exportSize = exportSize;
    };
  };
  // A code section whose raw data ends at 0x1E00, for overlays at the end.
  auto codeEndingAt0x1E00 = [](uint32_t fileSize) {
    return [fileSize](ImageLayout& s) {
      s.fileSize = fileSize;
      s.sections[0].pointerToRawData = 0x1C00;
    };
  };
  const std::vector<Row> rows = {
      {"export directory ending at the end of the file is left out", exportsAtEnd(0x80), nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 80}, {0x410, 512}}); }},
      {"export directory ending one byte before is hashed", exportsAtEnd(0x7F), nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 80}, {0x410, 512}, {0x2F80, 0x7F}});
       }},
      // Read in several pieces, hashed as one region.
      {"export directory of 40000 bytes",
       [](ImageLayout& s) {
         s.fileSize = 0x10000;
         s.sections.push_back({0xE000, 0x2000, 0xE000, 0x1000, 0x40000040});
         s.exportRva = 0x3000;
         s.exportSize = 40000;
       },
       nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 80}, {0x410, 512}, {0x2000, 40000},
                                 {0xF000, 512}});
       }},
      {"export directory inside the headers maps to itself",
       [](ImageLayout& s) { s.exportRva = 0x300; s.exportSize = 0x20; }, nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 40}, {0x410, 512}, {0x300, 0x20},
                                 {0x600, 512}});
       }},
      {"export directory outside every section is left out",
       [](ImageLayout& s) { s.exportRva = 0x8000; s.exportSize = 0x20; }, nullptr, 0,
       [](const Bytes& b) { return DefaultPeRegions(b, N, 64, N - 64); }},
      {"overlay of exactly 512 bytes is not hashed", codeEndingAt0x1E00(0x2000), nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 40}, {0x1C10, 512}}); }},
      {"overlay of 513 bytes has its first 512 hashed", codeEndingAt0x1E00(0x2001), nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 40}, {0x1C10, 512}, {0x1E00, 512}});
       }},
      {"sections ending past the file: no overlay",
       [](ImageLayout& s) { s.sections[0].sizeOfRawData = 0x10000; }, nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 40}, {0x410, 512}}); }},
      // R = 0xFFFFFF80 lies past the file and counts as 0; kept, R + 512
      // would wrap below the length and ask for a region that is not there.
      {"sections ending near 2^32: no overlay",
       [](ImageLayout& s) { s.sections.push_back({0x80, 0x2000, 0x80, 0xFFFFFF00, 0x40000040}); }, nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 80}, {0x410, 512}}); }},
      {"entry block ending at the end of the file",
       [](ImageLayout& s) { s.sections[0].pointerToRawData = 0x2E00; s.addressOfEntryPoint = 0x1000; }, nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 40}, {0x2E00, 512}}); }},
      {"entry point 0: no entry block", [](ImageLayout& s) { s.addressOfEntryPoint = 0; }, nullptr, 0,
       [](const Bytes& b) { return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 40}, {0x600, 512}}); }},
      {"entry point inside the headers is sampled there",
       [](ImageLayout& s) { s.sizeOfHeaders = 0x1100; }, nullptr, 0,
       [](const Bytes& b) {
         return CrcOfRegions(b, {{0, 64}, {64, N - 64}, {N, 248}, {N + 248, 40}, {0x1010, 512}, {0x600, 512}});
       }},
  };
  RunRows(rows);
}

// Any block past the end or unreadable ends in the entry-point fingerprint of
// the same file, fingerprint or code, and never in a code of its own.
TEST(ExecutableFingerprint, FallsBackToTheEntryPointFingerprint) {
  struct Case {
    const char* name;
    std::function<void(ImageLayout&)> layout;
    uint64_t entryResult;  // 0: a fingerprint of the 512 bytes at 0x410
  };
  const Case cases[] = {
      // The sample is at 0x2F10 as well, so the fall-back itself gives 21.
      {"entry block past the end",
       [](ImageLayout& s) { s.sections[0].pointerToRawData = 0x2F00; }, 21},
      {"relocation block past the end",
       [](ImageLayout& s) {
         s.sections.push_back({0x400, 0x2000, 0x400, 0x2C00, 0x40000040});
         s.relocationRva = 0x2300;
         s.relocationSize = 8;
       },
       0},
      // Xo + X wraps to 0x100, below the length, so the region is asked for:
      // almost 4 GiB that the file does not hold.
      {"export directory of almost 4 GiB",
       [](ImageLayout& s) { s.exportRva = 0x200; s.exportSize = 0xFFFFFF00; }, 0},
      {"relocation offset wrapping past 2^32",
       [](ImageLayout& s) {
         s.sections.push_back({0x400, 0x2000, 0x400, 0xFFFFFF00, 0x40000040});
         s.relocationRva = 0x2000;
         s.relocationSize = 8;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLayout layout;
    c.layout(layout);
    const Bytes image = BuildImage(layout);
    const uint64_t entry = EntryFingerprint(image);
    EXPECT_EQ(entry, c.entryResult != 0 ? c.entryResult : CrcOfRegions(image, {{0x410, 512}}));
    MemoryOpener opener(image);
    EXPECT_EQ(checksum::GetExecutableFingerprint(opener, u"image.exe"), entry);
    EXPECT_EQ(opener.Stats().opens, 2u);
  }
}

// Errors of the file layer: outside the block reads they give 18, inside
// them a fall-back; a failing close is ignored, except before a fall-back.
TEST(ExecutableFingerprint, FileLayerErrors) {
  const Bytes image = BuildImage(ImageLayout{});
  const uint64_t clean = ExecutableFingerprint(image);
  const uint64_t entry = EntryFingerprint(image);
  ASSERT_NE(clean, entry);
  // The default image's operations: length, the first read, the entry block
  // (length, seek, read), the overlay (length, seek, read), close.
  struct Case {
    uint32_t operation;
    uint64_t expected;
  };
  const Case cases[] = {{0, 18}, {1, 18}, {2, entry}, {3, entry}, {4, entry},
                        {5, entry}, {6, entry}, {7, entry}, {8, clean}};
  MemoryOpener counter(image);
  checksum::GetExecutableFingerprint(counter, u"image.exe");
  ASSERT_EQ(counter.Stats().operations, 9u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    MemoryOpener opener(image);
    opener.failAtOperation = c.operation;
    EXPECT_EQ(checksum::GetExecutableFingerprint(opener, u"image.exe"), c.expected);
  }

  // A DOS program: length, first read, the walk's block (length, seek,
  // read), close. The fall-back's answer for it is 20 (no PE signature).
  const Bytes dos = BuildImage(DosProgramLayout());
  const uint64_t dosClean = ExecutableFingerprint(dos);
  const Case dosCases[] = {{0, 18}, {1, 18}, {2, 20}, {3, 20}, {4, 20}, {5, dosClean}};
  for (const Case& c : dosCases) {
    SCOPED_TRACE(c.operation);
    MemoryOpener opener(dos);
    opener.failAtOperation = c.operation;
    EXPECT_EQ(checksum::GetExecutableFingerprint(opener, u"dos.exe"), c.expected);
  }

  MemoryOpener closeFails(image);
  closeFails.failClose = true;
  EXPECT_EQ(checksum::GetExecutableFingerprint(closeFails, u"image.exe"), clean);

  ImageLayout fallingBack;
  fallingBack.sections[0].pointerToRawData = 0x2F00;
  MemoryOpener closeFailsBeforeFallBack(BuildImage(fallingBack));
  closeFailsBeforeFallBack.failClose = true;
  EXPECT_EQ(checksum::GetExecutableFingerprint(closeFailsBeforeFallBack, u"image.exe"), 18u);
  EXPECT_EQ(closeFailsBeforeFallBack.Stats().opens, 1u);

  MemoryOpener refusing(image);
  refusing.refuseOpen = true;
  EXPECT_EQ(checksum::GetExecutableFingerprint(refusing, u"image.exe"), 19u);
  EXPECT_EQ(checksum::GetExecutableFingerprint(refusing, nullptr), 19u);
}

TEST(ExecutableFingerprint, LengthLimitsAndShrinking) {
  const Bytes image = BuildImage(ImageLayout{});
  Bytes big(0x9000000, 0);
  std::copy(image.begin(), image.end(), big.begin());
  {
    MemoryOpener opener(big);
    // The file is larger, so the overlay is the same but the fingerprint is
    // examined, not refused.
    EXPECT_EQ(checksum::GetExecutableFingerprint(opener, u"big.exe"), ExecutableFingerprint(image));
  }
  big.push_back(0);
  MemoryOpener tooBig(std::move(big));
  EXPECT_EQ(checksum::GetExecutableFingerprint(tooBig, u"big.exe"), 1u);
  EXPECT_EQ(tooBig.Stats().bytesRead, 0u);

  // Shrunk between the length query and the first read.
  MemoryOpener shrinking(image);
  shrinking.beforeOperation = [](uint32_t op, Bytes& bytes) {
    if (op == 1) bytes.resize(8191);
  };
  EXPECT_EQ(checksum::GetExecutableFingerprint(shrinking, u"image.exe"), 4u);
}

// The DOS entry walk of programs without a new-format header (e_lfarlc not
// 0x40): up to two jumps or calls are followed, then the 512 bytes read last
// and the buffer's bytes 512 to 4095, which still hold the first read's.
TEST(ExecutableFingerprint, DosEntryWalk) {
  struct Case {
    const char* name;
    uint16_t cs, ip;
    std::function<void(Bytes&)> edit;
    std::vector<Region> regions;  // after the DOS header
  };
  const uint32_t kEnd = 0x3000;
  const Case cases[] = {
      {"no jump", 0, 0, nullptr, {{64, 512}, {512, 3584}}},
      {"two jumps are followed",
       0, 0,
       [](Bytes& b) {
         PutNearJump(b, 64, 0x300);
         PutNearJump(b, 0x300, 0x700, 0xE8);
       },
       {{0x700, 512}, {512, 3584}}},
      {"a third jump is not taken",
       0, 0,
       [](Bytes& b) {
         PutNearJump(b, 64, 0x300);
         PutNearJump(b, 0x300, 0x700);
         PutNearJump(b, 0x700, 0x900);
       },
       {{0x700, 512}, {512, 3584}}},
      {"a jump to itself ends the walk", 0, 0, [](Bytes& b) { PutNearJump(b, 64, 64); }, {{64, 512}, {512, 3584}}},
      {"a zero displacement is no jump", 0, 0, [](Bytes& b) { b[64] = 0xE9; b[65] = 0; b[66] = 0; },
       {{64, 512}, {512, 3584}}},
      {"the target wraps modulo 65536", 0, 0,
       [](Bytes& b) { b[64] = 0xE9; Put16(b, 65, 0xFFF0); }, {{51, 512}, {512, 3584}}},
      {"jump into the last 512 bytes ends the walk with nothing hashed", 0, 0,
       [](Bytes& b) { b[64] = 0xE9; Put16(b, 65, static_cast<uint16_t>(0x3000 - 512 - 67)); }, {}},
      {"entry point 512 bytes before the end", 0, kEnd - 512 - 64, nullptr, {}},
      {"entry point 513 bytes before the end", 0, kEnd - 513 - 64, nullptr, {{kEnd - 513, 512}, {512, 3584}}},
      {"entry point at the end of the file stays there", 0, kEnd - 64, nullptr, {}},
      // cs:ip 0xF000:0 puts the entry at 0xF0040, past the file: taken as 64.
      {"entry point past the file is taken as 64", 0xF000, 0, nullptr, {{64, 512}, {512, 3584}}},
      // 0xFFFF0 + 0x20 leaves 20 bits as 0x10; the header adds 64.
      {"cs:ip keeps 20 bits", 0xFFFF, 0x20, nullptr, {{80, 512}, {512, 3584}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageLayout layout = DosProgramLayout(c.ip);
    layout.cs = c.cs;
    Bytes image = BuildImage(layout);
    if (c.edit) c.edit(image);
    const Bytes counted = WithoutChecksum(image);
    uint64_t expected = CrcOfRegions(counted, {{0, 64}});
    for (const Region& r : c.regions) expected = checksum::Crc64Accumulate(expected, counted.data() + r.offset, r.size);
    EXPECT_EQ(ExecutableFingerprint(image), expected);
  }
}

// Every prefix of a valid image: each length gives an answer, lengths below
// 8192 give 2, and whenever the fingerprint falls back (it opens the file a
// second time) its answer is the entry-point fingerprint's.
TEST(ExecutableFingerprint, EveryTruncation) {
  const Bytes image = BuildImage(LibraryLayout());
  for (uint32_t length = 0; length <= image.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes cut(image.begin(), image.begin() + length);
    MemoryOpener opener(cut);
    const uint64_t exe = checksum::GetExecutableFingerprint(opener, u"cut.exe");
    const uint64_t entry = EntryFingerprint(cut);
    if (length < 8192) {
      ASSERT_EQ(exe, 2u);
      ASSERT_EQ(entry, 2u);
    } else if (opener.Stats().opens == 2) {
      ASSERT_EQ(exe, entry);
    }
    if (length == image.size()) EXPECT_EQ(exe, LibraryExpected(image));
  }
}

// Random changes to the header bytes (and the fields the fingerprints read)
// under the sanitizers: an answer every time, the same answer twice, a
// fall-back answer equal to the entry-point fingerprint, and reads bounded.
TEST(ExecutableFingerprint, HeaderMutations) {
  const Bytes image = BuildImage(LibraryLayout());
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    Bytes mutated = image;
    const int changes = 1 + next() % 8;
    for (int i = 0; i < changes; ++i) {
      // Mostly the DOS and PE headers and the section table, sometimes
      // anywhere.
      const uint32_t offset = next() % 4 == 0 ? next() % mutated.size() : next() % (N + 328);
      mutated[offset] = static_cast<unsigned char>(next());
    }
    MemoryOpener opener(mutated);
    const uint64_t exe = checksum::GetExecutableFingerprint(opener, u"m.exe");
    ASSERT_EQ(ExecutableFingerprint(mutated), exe);
    MemoryOpener entryOpener(mutated);
    const uint64_t entry = checksum::GetEntryPointFingerprint(entryOpener, u"m.exe");
    ASSERT_LE(entryOpener.Stats().bytesRead, 864u);
    if (opener.Stats().opens == 2) ASSERT_EQ(exe, entry);
    // 8192 + 4096 at the start, entry and relocation blocks, exports (at most
    // the file), overlay, three walk blocks, and a fall-back's 864.
    ASSERT_LE(opener.Stats().bytesRead, 8192u + 4096 + 1024 + mutated.size() + 512 + 1536 + 864);
  }
}

}  // namespace
