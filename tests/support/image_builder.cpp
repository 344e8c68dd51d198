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

void PutPeHeader(Bytes& bytes, const ImageSpec& spec) {
  const uint32_t w = spec.lfanew;
  Grow(bytes, w + 24);
  std::memcpy(&bytes[w], "PE\0\0", 4);
  Put16(bytes, w + 4, spec.machine);
  const int count = spec.numberOfSections < 0 ? static_cast<int>(spec.sections.size())
                                              : spec.numberOfSections;
  Put16(bytes, w + 6, static_cast<uint16_t>(count));
  Put16(bytes, w + 20, spec.sizeOfOptionalHeader);
  Put16(bytes, w + 24, spec.machine == 0x8664 ? 0x20B : 0x10B);
  Put32(bytes, w + 36, spec.sizeOfUninitializedData);
  Put32(bytes, w + 40, spec.addressOfEntryPoint);
  Put32(bytes, w + 84, spec.sizeOfHeaders);
  const uint32_t dirs = w + DataDirectoryOffset(spec);
  Put32(bytes, dirs + 0, spec.exportRva);
  Put32(bytes, dirs + 4, spec.exportSize);
  Put32(bytes, dirs + 40, spec.relocationRva);
  Put32(bytes, dirs + 44, spec.relocationSize);
  uint32_t at = w + 24 + spec.sizeOfOptionalHeader;
  for (const SectionSpec& s : spec.sections) {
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

uint32_t DataDirectoryOffset(const ImageSpec& spec) { return spec.machine == 0x8664 ? 136 : 120; }

Bytes BuildImage(const ImageSpec& spec) {
  Bytes bytes(spec.fileSize);
  Fill(bytes);
  Grow(bytes, 64);
  bytes[0] = spec.magic[0];
  bytes[1] = spec.magic[1];
  Put16(bytes, 8, spec.cparhdr);
  Put16(bytes, 18, spec.csum);
  Put16(bytes, 20, spec.ip);
  Put16(bytes, 22, spec.cs);
  Put16(bytes, 24, spec.lfarlc);
  Put32(bytes, 60, spec.lfanew);
  // A header that would start beyond the file is left out: e_lfanew then
  // points past the end, which is what such a test wants.
  const bool headerFits = uint64_t{spec.lfanew} + 2 <= spec.fileSize;
  switch (headerFits ? spec.header : NewHeader::kNone) {
    case NewHeader::kPe:
      PutPeHeader(bytes, spec);
      break;
    case NewHeader::kNe:
      Grow(bytes, spec.lfanew + 2);
      bytes[spec.lfanew] = 'N';
      bytes[spec.lfanew + 1] = 'E';
      break;
    case NewHeader::kNone:
      if (!headerFits) break;
      Grow(bytes, spec.lfanew + 2);
      bytes[spec.lfanew] = 'X';
      bytes[spec.lfanew + 1] = 'X';
      break;
  }
  // Fields written past fileSize (a test that places a header at the very
  // end) must not make the file longer than asked.
  bytes.resize(spec.fileSize);
  return bytes;
}

ImageSpec DosProgramSpec(uint16_t ip) {
  ImageSpec spec;
  spec.lfarlc = 0;
  spec.ip = ip;
  spec.header = NewHeader::kNone;
  return spec;
}

void PutNearJump(Bytes& bytes, uint32_t offset, uint32_t target, unsigned char opcode) {
  Grow(bytes, offset + 3);
  bytes[offset] = opcode;
  Put16(bytes, offset + 1, static_cast<uint16_t>(target - (offset + 3)));
}

}  // namespace testing_support
