#include "support/image_builder.h"

#include <cstring>

namespace testing_support {
namespace {

void Grow(Bytes& bytes, uint32_t end) {
  if (bytes.size() < end) bytes.resize(end, 0);
}

void Fill(Bytes& bytes) {
  for (uint32_t i = 0; i < bytes.size(); ++i) {
    // Multiplicative hashing of the offset, folded below 0xE0: no byte is a
    // near jump or call by accident.
    bytes[i] = static_cast<unsigned char>(((i + 1) * 2654435761u >> 13) % 0xE0);
  }
}

void PutPeHeader(Bytes& bytes, const ImageLayout& layout) {
  const uint32_t w = layout.lfanew;
  Grow(bytes, w + 24);
  std::memcpy(&bytes[w], "PE\0\0", 4);
  Put16(bytes, w + 4, layout.machine);
  const int count = layout.numberOfSections < 0 ? static_cast<int>(layout.sections.size())
                                              : layout.numberOfSections;
  Put16(bytes, w + 6, static_cast<uint16_t>(count));
  Put16(bytes, w + 20, layout.sizeOfOptionalHeader);
  Put16(bytes, w + 24, layout.machine == 0x8664 ? 0x20B : 0x10B);
  Put32(bytes, w + 36, layout.sizeOfUninitializedData);
  Put32(bytes, w + 40, layout.addressOfEntryPoint);
  Put32(bytes, w + 84, layout.sizeOfHeaders);
  const uint32_t dirs = w + DataDirectoryOffset(layout);
  Put32(bytes, dirs + 0, layout.exportRva);
  Put32(bytes, dirs + 4, layout.exportSize);
  Put32(bytes, dirs + 40, layout.relocationRva);
  Put32(bytes, dirs + 44, layout.relocationSize);
  uint32_t at = w + 24 + layout.sizeOfOptionalHeader;
  for (const SectionLayout& s : layout.sections) {
    Grow(bytes, at + 40);
    std::memcpy(&bytes[at], ".sect\0\0\0", 8);
    Put32(bytes, at + 8, s.virtualSize);
    Put32(bytes, at + 12, s.virtualAddress);
    Put32(bytes, at + 16, s.sizeOfRawData);
    Put32(bytes, at + 20, s.pointerToRawData);
    Put32(bytes, at + 36, s.characteristics);
    at += 40;
  }
}

}  // namespace

void Put16(Bytes& bytes, uint32_t offset, uint16_t value) {
  Grow(bytes, offset + 2);
  bytes[offset] = static_cast<unsigned char>(value);
  bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

void Put32(Bytes& bytes, uint32_t offset, uint32_t value) {
  Put16(bytes, offset, static_cast<uint16_t>(value));
  Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

uint32_t DataDirectoryOffset(const ImageLayout& layout) { return layout.machine == 0x8664 ? 136 : 120; }

Bytes BuildImage(const ImageLayout& layout) {
  Bytes bytes(layout.fileSize);
  Fill(bytes);
  Grow(bytes, 64);
  bytes[0] = layout.magic[0];
  bytes[1] = layout.magic[1];
  Put16(bytes, 8, layout.cparhdr);
  Put16(bytes, 18, layout.csum);
  Put16(bytes, 20, layout.ip);
  Put16(bytes, 22, layout.cs);
  Put16(bytes, 24, layout.lfarlc);
  Put32(bytes, 60, layout.lfanew);
  // A header that would start beyond the file is left out: e_lfanew then
  // points past the end, which is what such a test wants.
  const bool headerFits = uint64_t{layout.lfanew} + 2 <= layout.fileSize;
  switch (headerFits ? layout.header : NewHeader::kNone) {
    case NewHeader::kPe:
      PutPeHeader(bytes, layout);
      break;
    case NewHeader::kNe:
      Grow(bytes, layout.lfanew + 2);
      bytes[layout.lfanew] = 'N';
      bytes[layout.lfanew + 1] = 'E';
      break;
    case NewHeader::kNone:
      if (!headerFits) break;
      Grow(bytes, layout.lfanew + 2);
      bytes[layout.lfanew] = 'X';
      bytes[layout.lfanew + 1] = 'X';
      break;
  }
  // Fields written past fileSize (a test that places a header at the very
  // end) must not make the file longer than asked.
  bytes.resize(layout.fileSize);
  return bytes;
}

ImageLayout DosProgramLayout(uint16_t ip) {
  ImageLayout layout;
  layout.lfarlc = 0;
  layout.ip = ip;
  layout.header = NewHeader::kNone;
  return layout;
}

void PutNearJump(Bytes& bytes, uint32_t offset, uint32_t target, unsigned char opcode) {
  Grow(bytes, offset + 3);
  bytes[offset] = opcode;
  Put16(bytes, offset + 1, static_cast<uint16_t>(target - (offset + 3)));
}

}  // namespace testing_support
