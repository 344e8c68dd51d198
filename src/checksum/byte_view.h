// Bounds-checked little-endian loads from bytes read out of a file.
#pragma once

#include <cstdint>
#include <cstring>

namespace checksum {

// A read-only span of bytes. A load that would reach past `size` gives 0
// instead of reading outside: callers check their offsets first, so this only
// keeps a slip from turning into a read beyond the buffer.
struct ByteView {
  const unsigned char* data;
  uint32_t size;

  bool Holds(uint32_t offset, uint32_t count) const {
    return offset <= size && count <= size - offset;
  }
  uint16_t Load16(uint32_t offset) const {
    if (!Holds(offset, 2)) return 0;
    return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
  }
  uint32_t Load32(uint32_t offset) const {
    if (!Holds(offset, 4)) return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | data[offset + i];
    return value;
  }
};

}  // namespace checksum
