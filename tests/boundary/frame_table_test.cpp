// The frame table against .eh_frame sections written byte by byte: each FDE
// is found for every address of its function and for none outside, in each
// pointer encoding a CIE may name, as GCC's unwinder reads them; and what
// that unwinder leaves out (a removed function, records past the end, a
// record that would run past the section) is left out here too.
#include "boundary/frame_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using boundary::FindFrame;
using boundary::FrameTable;

constexpr unsigned kAbsolutePointer = 0x00;
constexpr unsigned kUleb128 = 0x01;
constexpr unsigned kUdata2 = 0x02;
constexpr unsigned kUdata4 = 0x03;
constexpr unsigned kUdata8 = 0x04;
constexpr unsigned kSleb128 = 0x09;
constexpr unsigned kSdata4 = 0x0B;
constexpr unsigned kSdata8 = 0x0C;
constexpr unsigned kPcRelative = 0x10;
constexpr unsigned kIndirect = 0x80;

// An .eh_frame section under construction, at an address that never moves
// (the capacity is fixed up front), so that a pc-relative value can be
// written where it will be read.
class EhFrame {
 public:
  EhFrame() { bytes_.reserve(kCapacity); }

  const unsigned char* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  uintptr_t address() const { return reinterpret_cast<uintptr_t>(bytes_.data()); }

  // A CIE with the "z" augmentations `augmentation` and their data; returns
  // its offset.
  size_t Cie(const std::string& augmentation, const std::vector<uint8_t>& data, uint8_t version = 1) {
    const size_t start = Begin();
    Word(0);  // CIE id
    Byte(version);
    for (char c : augmentation) Byte(static_cast<uint8_t>(c));
    Byte(0);
    if (version >= 4) {
      Byte(sizeof(void*));
      Byte(0);
    }
    Byte(1);     // code alignment
    Byte(0x7C);  // data alignment, -4
    if (version == 1) {
      Byte(8);  // return address column
    } else {
      Byte(8);  // as a ULEB128
    }
    if (!augmentation.empty() && augmentation[0] == 'z') {
      Byte(static_cast<uint8_t>(data.size()));
      for (uint8_t b : data) Byte(b);
    }
    Finish(start);
    return start;
  }

  // A CIE "zR" whose FDEs use `encoding`.
  size_t Cie(unsigned encoding) { return Cie("zR", {static_cast<uint8_t>(encoding)}); }

  // An FDE of the CIE at `cie` for [begin, begin + length), its two values in
  // `encoding`; returns its offset.
  size_t Fde(size_t cie, uintptr_t begin, uintptr_t length, unsigned encoding, bool augmented = true) {
    const size_t start = Begin();
    Word(static_cast<uint32_t>(bytes_.size() - cie));
    Value(begin, encoding);
    Value(length, encoding & 0x0F);
    if (augmented) Byte(0);  // no augmentation data
    Byte(0);                 // DW_CFA_nop
    Finish(start);
    return start;
  }

  void End() { Word(0); }

  // The value as `encoding` writes it here.
  void Value(uintptr_t value, unsigned encoding) {
    if ((encoding & 0x70) == kPcRelative) value -= address() + bytes_.size();
    switch (encoding & 0x0F) {
      case kAbsolutePointer: Raw(&value, sizeof value); break;
      case kUleb128:
      case kSleb128: Leb128(value, (encoding & 0x0F) == kSleb128); break;
      case kUdata2: Raw16(static_cast<uint16_t>(value)); break;
      case kUdata4:
      case kSdata4: Word(static_cast<uint32_t>(value)); break;
      case kUdata8:
      case kSdata8: {
        const uint64_t wide = static_cast<uint64_t>(static_cast<intptr_t>(value));
        Raw(&wide, sizeof wide);
        break;
      }
    }
  }

  void Byte(uint8_t b) { Raw(&b, 1); }
  void Word(uint32_t w) { Raw(&w, sizeof w); }

 private:
  static constexpr size_t kCapacity = 4096;

  size_t Begin() {
    const size_t start = bytes_.size();
    Word(0);  // length, filled in by Finish
    return start;
  }
  void Finish(size_t start) {
    const uint32_t length = static_cast<uint32_t>(bytes_.size() - start - 4);
    std::memcpy(&bytes_[start], &length, sizeof length);
  }
  void Raw16(uint16_t v) { Raw(&v, sizeof v); }
  void Raw(const void* p, size_t n) {
    ASSERT_LE(bytes_.size() + n, kCapacity);
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Leb128(uintptr_t value, bool isSigned) {
    auto v = static_cast<int64_t>(static_cast<intptr_t>(value));
    uint64_t u = value;
    for (;;) {
      uint8_t b = (isSigned ? static_cast<uint64_t>(v) : u) & 0x7F;
      bool more;
      if (isSigned) {
        v >>= 7;
        more = !((v == 0 && (b & 0x40) == 0) || (v == -1 && (b & 0x40) != 0));
      } else {
        u >>= 7;
        more = u != 0;
      }
      Byte(static_cast<uint8_t>(more ? b | 0x80 : b));
      if (!more) break;
    }
  }

  std::vector<uint8_t> bytes_;
};

// The FDE found for `pc` (its offset), or -1; and the function start it gave.
long Found(const FrameTable& table, const EhFrame& section, uintptr_t pc, uintptr_t* start = nullptr) {
  uintptr_t function = 0;
  const unsigned char* fde = FindFrame(table, pc, &function);
  if (start != nullptr) *start = function;
  return fde == nullptr ? -1 : static_cast<long>(fde - section.data());
}

struct Function {
  uintptr_t begin;
  uintptr_t length;
};

// Three functions out of address order, with a gap between two of them,
// and a removed one (pc_begin zero), in every pointer encoding a CIE may
// name; each is found by its FDE from its first to its last address, also
// by the walk that stands in when there was no memory for the index.
TEST(FrameTable, FindsEachFunctionInEveryEncoding) {
  struct Row {
    const char* name;
    unsigned encoding;
  };
  const Row rows[] = {
      {"pc-relative sdata4 (what GCC writes for i686)", kPcRelative | kSdata4},
      {"absolute pointer", kAbsolutePointer},
      {"udata2", kUdata2},
      {"udata4", kUdata4},
      {"udata8", kUdata8},
      {"sdata4", kSdata4},
      {"sdata8", kSdata8},
      {"uleb128", kUleb128},
      {"sleb128", kSleb128},
      {"pc-relative uleb128", kPcRelative | kUleb128},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EhFrame section;
    // Near the section for pc-relative values (the distance fits 32 bits),
    // below 64 KiB for the two-byte ones.
    const uintptr_t code = (row.encoding & 0x70) == kPcRelative ? section.address() + 0x100000 : 0x4000;
    const Function functions[] = {{code + 0x300, 0x40}, {code + 0x100, 0x80}, {code + 0x180, 0x10}};
    const size_t cie = section.Cie(row.encoding);
    size_t fdes[3];
    for (int i = 0; i < 3; ++i) fdes[i] = section.Fde(cie, functions[i].begin, functions[i].length, row.encoding);
    if ((row.encoding & 0x70) != kPcRelative) section.Fde(cie, 0, 0x1000, row.encoding);
    section.End();

    FrameTable table;
    boundary::BuildFrameTable(table, section.data(), section.size(), 0);
    ASSERT_EQ(table.count, 3u);
    FrameTable walked{section.data(), section.size(), 0, nullptr, 0};
    for (const FrameTable* t : {&table, &walked}) {
      SCOPED_TRACE(t == &table ? "index" : "walk");
      for (int i = 0; i < 3; ++i) {
        const Function& f = functions[i];
        uintptr_t start = 0;
        EXPECT_EQ(Found(*t, section, f.begin, &start), static_cast<long>(fdes[i]));
        EXPECT_EQ(start, f.begin);
        EXPECT_EQ(Found(*t, section, f.begin + f.length - 1), static_cast<long>(fdes[i]));
      }
      EXPECT_EQ(Found(*t, section, code + 0x100 - 1), -1);  // before the first
      EXPECT_EQ(Found(*t, section, code + 0x190), -1);      // between two
      EXPECT_EQ(Found(*t, section, code + 0x340), -1);      // right after the last
      EXPECT_EQ(Found(*t, section, 0x10), -1);              // inside the removed one
    }
    boundary::ReleaseFrameTable(table);
    EXPECT_EQ(FindFrame(table, code + 0x100, nullptr), nullptr);
  }
}

// A CIE's other augmentations come before the FDE encoding ('R') and must be
// read past: a personality routine in its own encoding ('P'), the LSDA's
// encoding ('L'); an augmentation the unwinder does not know, or none at
// all, means absolute pointers. Later CIE versions carry the return address
// column as a ULEB128 and, from version 4, the address and segment sizes.
TEST(FrameTable, ReadsTheFdeEncodingPastTheOtherAugmentations) {
  struct Row {
    const char* name;
    std::string augmentation;
    std::vector<uint8_t> data;
    uint8_t version;
    unsigned fdeEncoding;  // what the FDEs are written in
  };
  const std::vector<uint8_t> personality4 = {kPcRelative | kSdata4 | kIndirect, 0x10, 0x00, 0x00, 0x00};
  std::vector<uint8_t> zPLR = personality4;
  zPLR.push_back(kPcRelative | kSdata4);  // LSDA encoding
  zPLR.push_back(kPcRelative | kSdata4);  // FDE encoding
  std::vector<uint8_t> zPLRuleb = {kUleb128, 0x80, 0x80, 0x01, kUdata4, kUdata4};
  const Row rows[] = {
      {"zPLR as GCC writes it for C++", "zPLR", zPLR, 1, kPcRelative | kSdata4},
      {"zPLR, a ULEB128 personality", "zPLR", zPLRuleb, 1, kUdata4},
      {"zLR", "zLR", {kUdata4, kUdata2}, 1, kUdata2},
      {"zR in version 3", "zR", {kUdata4}, 3, kUdata4},
      {"zR in version 4", "zR", {kUdata4}, 4, kUdata4},
      {"no augmentation", "", {}, 1, kAbsolutePointer},
      {"an unknown augmentation before R", "zXR", {kUdata4}, 1, kAbsolutePointer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EhFrame section;
    const uintptr_t code = (row.fdeEncoding & 0x70) == kPcRelative ? section.address() + 0x2000 : 0x4000;
    const size_t cie = section.Cie(row.augmentation, row.data, row.version);
    const bool augmented = !row.augmentation.empty();
    const size_t fde = section.Fde(cie, code, 0x20, row.fdeEncoding, augmented);
    section.End();
    FrameTable table;
    boundary::BuildFrameTable(table, section.data(), section.size(), 0);
    EXPECT_EQ(Found(table, section, code + 0x1F), static_cast<long>(fde));
    EXPECT_EQ(Found(table, section, code + 0x20), -1);
    boundary::ReleaseFrameTable(table);
  }
}

// The records indexed begin at `first` (refcheck.dll's own start marker;
// the C runtime's records before it stay out) and end at the record of
// length zero, or where the section ends; a CIE may lie before `first`. A
// record that would run past the section ends the walk, an FDE whose CIE
// pointer leads out of the section is passed over, and so is one in a
// version-4 CIE for another pointer size.
TEST(FrameTable, IndexesFromTheFirstRecordToTheEnd) {
  EhFrame section;
  const unsigned encoding = kUdata4;
  const size_t cie = section.Cie(encoding);
  const size_t before = section.Fde(cie, 0x1000, 0x10, encoding);
  const size_t first = section.size();
  const size_t inside = section.Fde(cie, 0x2000, 0x10, encoding);
  // An FDE whose CIE pointer points before the section.
  {
    const size_t start = section.size();
    section.Word(14);
    section.Word(static_cast<uint32_t>(start + 4 + 100));
    section.Value(0x2800, encoding);
    section.Value(0x10, encoding);
    section.Byte(0);  // augmentation data length
    section.Byte(0);  // DW_CFA_nop
  }
  const size_t otherSize = section.Cie("zR", {encoding}, 4);
  // Rewrite its address size to one the table cannot read.
  const_cast<unsigned char*>(section.data())[otherSize + 4 + 4 + 1 + 3] = sizeof(void*) == 8 ? 4 : 8;
  section.Fde(otherSize, 0x2900, 0x10, encoding);
  const size_t last = section.Fde(cie, 0x3000, 0x10, encoding);
  const size_t endOfRecords = section.size();
  section.End();
  section.Fde(cie, 0x4000, 0x10, encoding);  // past the end
  section.End();

  FrameTable table;
  boundary::BuildFrameTable(table, section.data(), section.size(), first);
  EXPECT_EQ(Found(table, section, 0x1000), -1);
  EXPECT_EQ(Found(table, section, 0x2000), static_cast<long>(inside));
  EXPECT_EQ(Found(table, section, 0x2800), -1);
  EXPECT_EQ(Found(table, section, 0x2900), -1);
  EXPECT_EQ(Found(table, section, 0x3000), static_cast<long>(last));
  EXPECT_EQ(Found(table, section, 0x4000), -1);
  boundary::ReleaseFrameTable(table);
  (void)before;

  // The section ends inside the last FDE: it is left out, the others stay.
  boundary::BuildFrameTable(table, section.data(), endOfRecords - 1, first);
  EXPECT_EQ(Found(table, section, 0x2000), static_cast<long>(inside));
  EXPECT_EQ(Found(table, section, 0x3000), -1);
  boundary::ReleaseFrameTable(table);

  // No section, or nothing in it: nothing is found.
  boundary::BuildFrameTable(table, nullptr, 100, 0);
  EXPECT_EQ(Found(table, section, 0x2000), -1);
  boundary::BuildFrameTable(table, section.data(), 0, 0);
  EXPECT_EQ(Found(table, section, 0x2000), -1);
}

}  // namespace
