#include "checksum/header_window.h"

namespace checksum {
namespace {

uint32_t SectionField(ByteView window, uint32_t index, uint32_t field) {
  return window.Load32(SectionTableOffset(window) + index * kSectionHeaderSize + field);
}

}  // namespace

uint32_t SectionTableOffset(ByteView window) {
  return kPeOptionalHeaderStart + window.Load16(kPeSizeOfOptionalHeaderOffset);
}

uint32_t SectionCount(ByteView window) {
  const uint32_t table = SectionTableOffset(window);
  if (table >= window.size) return 0;
  const uint32_t fitting = (window.size - table) / kSectionHeaderSize;
  const uint32_t declared = window.Load16(kPeNumberOfSectionsOffset);
  return declared < fitting ? declared : fitting;
}

uint32_t RvaToFileOffset(ByteView window, uint32_t rva) {
  if (rva < window.Load32(kPeSizeOfHeadersOffset)) return rva;
  const uint32_t count = SectionCount(window);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t virtualAddress = SectionField(window, i, kSectionVirtualAddressOffset);
    // uint32_t wrap: an rva below the section's start gives a huge difference
    // and does not match.
    if (rva - virtualAddress < SectionField(window, i, kSectionSizeOfRawDataOffset)) {
      return SectionField(window, i, kSectionPointerToRawDataOffset) - virtualAddress + rva;
    }
  }
  return 0;
}

uint32_t GetSectionsRawEnd(ByteView window) {
  uint32_t end = 0;
  const uint32_t count = SectionCount(window);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t sectionEnd = SectionField(window, i, kSectionPointerToRawDataOffset) +
                                SectionField(window, i, kSectionSizeOfRawDataOffset);
    if (sectionEnd > end) end = sectionEnd;
  }
  return end;
}

}  // namespace checksum
