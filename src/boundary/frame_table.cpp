#include "boundary/frame_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace boundary {
namespace {

// Pointer encodings (DW_EH_PE_*): the value's format in the low four bits,
// what it is relative to in the next three, and an indirection bit.
constexpr unsigned kEncodingOmit = 0xFF;
constexpr unsigned kFormatMask = 0x0F;
constexpr unsigned kAbsolutePointer = 0x00;
constexpr unsigned kUleb128 = 0x01;
constexpr unsigned kUdata2 = 0x02;
constexpr unsigned kUdata4 = 0x03;
constexpr unsigned kUdata8 = 0x04;
constexpr unsigned kSleb128 = 0x09;
constexpr unsigned kSdata2 = 0x0A;
constexpr unsigned kSdata4 = 0x0B;
constexpr unsigned kSdata8 = 0x0C;
constexpr unsigned kRelationMask = 0x70;
constexpr unsigned kPcRelative = 0x10;
constexpr unsigned kTextRelative = 0x20;
constexpr unsigned kDataRelative = 0x30;
constexpr unsigned kAligned = 0x50;
constexpr unsigned kIndirect = 0x80;

// The bytes [at, end) of the section, read front to back. A read that would
// leave them fails and leaves the reader failed.
struct Reader {
  const unsigned char* section;
  size_t at;
  size_t end;
  bool ok = true;

  bool Take(void* out, size_t n) {
    if (!ok || n > end - at) return ok = false;
    std::memcpy(out, section + at, n);
    at += n;
    return true;
  }
  unsigned Byte() {
    unsigned char b = 0;
    Take(&b, 1);
    return b;
  }
  uint32_t Word() {
    uint32_t w = 0;
    Take(&w, sizeof w);
    return w;
  }
  uint64_t Uleb128() {
    uint64_t value = 0;
    for (unsigned shift = 0; ok; shift += 7) {
      const unsigned b = Byte();
      if (shift < 64) value |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    return value;
  }
  int64_t Sleb128() {
    uint64_t value = 0;
    unsigned shift = 0;
    unsigned b = 0;
    do {
      b = Byte();
      if (shift < 64) value |= static_cast<uint64_t>(b & 0x7F) << shift;
      shift += 7;
    } while (ok && (b & 0x80) != 0);
    if (shift < 64 && (b & 0x40) != 0) value |= ~uint64_t{0} << shift;
    return static_cast<int64_t>(value);
  }
  // A NUL-terminated string; null when it runs past the end.
  const char* String() {
    const auto* start = reinterpret_cast<const char*>(section + at);
    const void* nul = ok ? std::memchr(start, 0, end - at) : nullptr;
    if (nul == nullptr) {
      ok = false;
      return nullptr;
    }
    at += static_cast<size_t>(static_cast<const char*>(nul) - start) + 1;
    return start;
  }
};

template <typename T>
uint64_t TakeAs(Reader& r) {
  T value{};
  r.Take(&value, sizeof value);
  return static_cast<uint64_t>(value);
}

// A value in `encoding` at the reader, as GCC's unwinder reads it
// (read_encoded_value_with_base) with the text and data bases of a table
// registered without them, zero. An indirect value is refused: no pc_begin
// is one, and following it would read memory outside the section.
bool ReadEncoded(Reader& r, unsigned encoding, uintptr_t* value) {
  if (encoding == kAligned) {
    const size_t mis = (reinterpret_cast<uintptr_t>(r.section) + r.at) % sizeof(uintptr_t);
    if (mis != 0) {
      unsigned char skip[sizeof(uintptr_t)];
      r.Take(skip, sizeof(uintptr_t) - mis);
    }
    *value = static_cast<uintptr_t>(TakeAs<uintptr_t>(r));
    return r.ok;
  }
  const uintptr_t fieldAddress = reinterpret_cast<uintptr_t>(r.section) + r.at;
  uint64_t raw = 0;
  switch (encoding & kFormatMask) {
    case kAbsolutePointer: raw = TakeAs<uintptr_t>(r); break;
    case kUleb128: raw = r.Uleb128(); break;
    case kUdata2: raw = TakeAs<uint16_t>(r); break;
    case kUdata4: raw = TakeAs<uint32_t>(r); break;
    case kUdata8: raw = TakeAs<uint64_t>(r); break;
    case kSleb128: raw = static_cast<uint64_t>(r.Sleb128()); break;
    case kSdata2: raw = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(TakeAs<uint16_t>(r)))); break;
    case kSdata4: raw = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(TakeAs<uint32_t>(r)))); break;
    case kSdata8: raw = TakeAs<uint64_t>(r); break;
    default: return false;
  }
  if (!r.ok || (encoding & kIndirect) != 0) return false;
  uintptr_t result = static_cast<uintptr_t>(raw);
  const unsigned relation = encoding & kRelationMask;
  if (relation == kPcRelative) {
    if (result != 0) result += fieldAddress;
  } else if (relation != kAbsolutePointer && relation != kTextRelative && relation != kDataRelative) {
    return false;  // relative to the function, or unknown: the unwinder has no base for it
  }
  *value = result;
  return true;
}

// Bytes a value of `encoding` takes when it is not a LEB128 (the unwinder's
// size_of_encoded_value), for the test of a removed function's zero.
size_t EncodedSize(unsigned encoding) {
  switch (encoding & 0x07) {
    case kUdata2: return 2;
    case kUdata4: return 4;
    case kUdata8: return 8;
    default: return sizeof(uintptr_t);
  }
}

// The pointer encoding of the FDEs of the CIE at `offset` (get_cie_encoding),
// or kEncodingOmit when the CIE cannot be read.
unsigned CieEncoding(const unsigned char* section, size_t size, size_t offset) {
  Reader header{section, offset, size};
  const uint32_t length = header.Word();
  const uint32_t id = header.Word();
  if (!header.ok || id != 0 || length < 4 || length - 4 > size - header.at) return kEncodingOmit;
  Reader r{section, header.at, header.at + (length - 4)};
  const unsigned version = r.Byte();
  const char* augmentation = r.String();
  if (augmentation == nullptr) return kEncodingOmit;
  if (version >= 4) {
    const unsigned addressSize = r.Byte();
    const unsigned segmentSize = r.Byte();
    if (addressSize != sizeof(void*) || segmentSize != 0) return kEncodingOmit;
  }
  if (augmentation[0] != 'z') return kAbsolutePointer;
  r.Uleb128();  // code alignment
  r.Sleb128();  // data alignment
  if (version == 1) {
    r.Byte();  // return address column
  } else {
    r.Uleb128();
  }
  r.Uleb128();  // augmentation data length
  for (const char* a = augmentation + 1; r.ok; ++a) {
    if (*a == 'R') {
      const unsigned encoding = r.Byte();
      return r.ok ? encoding : kEncodingOmit;
    }
    if (*a == 'P') {
      uintptr_t personality = 0;
      const unsigned encoding = r.Byte() & 0x7F;  // the pointer itself is not followed
      if (!ReadEncoded(r, encoding, &personality)) return kEncodingOmit;
    } else if (*a == 'L' || *a == 'B') {
      r.Byte();
    } else {
      return kAbsolutePointer;  // the end of the string, or one the unwinder does not know
    }
  }
  return kEncodingOmit;
}

// Calls visit(range) for each FDE from table.first on that describes code;
// stops early when visit returns false.
template <typename Visit>
void ForEachFde(const FrameTable& table, Visit&& visit) {
  const unsigned char* section = table.section;
  const size_t size = table.size;
  size_t cieOffset = SIZE_MAX;
  unsigned encoding = kEncodingOmit;
  for (size_t at = table.first; at < size;) {
    const size_t recordStart = at;
    Reader r{section, at, size};
    const uint32_t length = r.Word();
    // Zero ends the records; 0xFFFFFFFF would announce a 64-bit length,
    // which GCC's unwinder does not read either.
    if (!r.ok || length == 0 || length == 0xFFFFFFFFu || length > size - r.at) return;
    const size_t recordEnd = r.at + length;
    const size_t idOffset = r.at;
    const uint32_t id = r.Word();
    at = recordEnd;
    if (!r.ok || id == 0) continue;  // a CIE
    if (id > idOffset) continue;     // its CIE would lie before the section
    const size_t cie = idOffset - id;
    if (cie != cieOffset) {
      cieOffset = cie;
      encoding = CieEncoding(section, size, cie);
    }
    if (encoding == kEncodingOmit) continue;
    Reader fields{section, r.at, recordEnd};
    uintptr_t begin = 0;
    uintptr_t span = 0;
    if (!ReadEncoded(fields, encoding, &begin) || !ReadEncoded(fields, encoding & kFormatMask, &span)) {
      continue;
    }
    // A function the linker removed keeps its FDE with pc_begin zero; in an
    // encoding narrower than a pointer, zero in the bits it has.
    const size_t bytes = EncodedSize(encoding);
    const uintptr_t mask = bytes < sizeof(uintptr_t) ? (uintptr_t{1} << (bytes * 8)) - 1 : ~uintptr_t{0};
    if ((begin & mask) == 0) continue;
    if (!visit(FrameRange{begin, span, section + recordStart})) return;
  }
}

}  // namespace

void BuildFrameTable(FrameTable& table, const void* section, size_t size, size_t first) noexcept {
  table = FrameTable{};
  table.section = static_cast<const unsigned char*>(section);
  table.size = section != nullptr ? size : 0;
  table.first = first;
  size_t count = 0;
  ForEachFde(table, [&](const FrameRange&) {
    ++count;
    return true;
  });
  if (count == 0) return;
  auto* ranges = static_cast<FrameRange*>(std::malloc(count * sizeof(FrameRange)));
  if (ranges == nullptr) return;  // FindFrame walks the records instead
  size_t filled = 0;
  ForEachFde(table, [&](const FrameRange& range) {
    ranges[filled++] = range;
    return filled < count;
  });
  std::sort(ranges, ranges + filled,
            [](const FrameRange& a, const FrameRange& b) { return a.begin < b.begin; });
  table.ranges = ranges;
  table.count = filled;
}

void ReleaseFrameTable(FrameTable& table) noexcept {
  std::free(table.ranges);
  table = FrameTable{};
}

const unsigned char* FindFrame(const FrameTable& table, uintptr_t pc, uintptr_t* functionStart) noexcept {
  FrameRange match{};
  if (table.ranges != nullptr) {
    const FrameRange* after =
        std::upper_bound(table.ranges, table.ranges + table.count, pc,
                         [](uintptr_t value, const FrameRange& range) { return value < range.begin; });
    if (after != table.ranges && pc - after[-1].begin < after[-1].length) match = after[-1];
  } else {
    ForEachFde(table, [&](const FrameRange& range) {
      if (pc - range.begin >= range.length) return true;
      match = range;
      return false;
    });
  }
  if (match.record == nullptr) return nullptr;
  *functionStart = match.begin;
  return match.record;
}

}  // namespace boundary
