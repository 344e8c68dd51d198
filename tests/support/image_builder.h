// Synthetic executables for the fingerprint tests: MZ files with an optional
// PE or NE header at e_lfanew, each field chosen by the test. Everything the
// builder does not set is filled with a fixed pseudo-random pattern, so any
// region hashed by mistake changes a result, and the pattern never holds the
// opcodes 0xE8 or 0xE9, so a DOS entry walk only jumps where a test put a jump.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

using Bytes = std::vector<unsigned char>;

// Little-endian stores; the vector grows when the field lies past its end.
void Put16(Bytes& bytes, uint32_t offset, uint16_t value);
void Put32(Bytes& bytes, uint32_t offset, uint32_t value);

struct SectionLayout {
  uint32_t virtualSize = 0x200;
  uint32_t virtualAddress = 0x1000;
  uint32_t sizeOfRawData = 0x200;
  uint32_t pointerToRawData = 0x400;
  uint32_t characteristics = 0x60000020;  // code, readable, executable
};

enum class NewHeader { kPe, kNe, kNone };

// Defaults: a 12 KiB 32-bit PE library with a DOS stub (entry at 64) and one
// code section at file offset 0x400, entry point 0x1010 (file offset 0x410).
struct ImageLayout {
  uint32_t fileSize = 0x3000;

  // DOS header.
  unsigned char magic[2] = {'M', 'Z'};
  uint16_t cparhdr = 4;  // 64 bytes of header paragraphs: DOS entry = 64 + cs:ip
  uint16_t csum = 0;
  uint16_t ip = 0;
  uint16_t cs = 0;
  uint16_t lfarlc = 0x40;
  uint32_t lfanew = 0x80;

  // What lies at e_lfanew: "PE\0\0" with the fields below, "NE", or "XX".
  NewHeader header = NewHeader::kPe;
  uint16_t machine = 0x014C;
  int numberOfSections = -1;  // -1: the size of `sections`
  uint16_t sizeOfOptionalHeader = 224;
  uint32_t sizeOfUninitializedData = 0;
  uint32_t addressOfEntryPoint = 0x1010;
  uint32_t sizeOfHeaders = 0x400;
  uint32_t exportRva = 0;
  uint32_t exportSize = 0;
  uint32_t relocationRva = 0;
  uint32_t relocationSize = 0;
  // One default section. Made by count, not from a braced list: GCC 12
  // warns that the list's temporary array "may be used uninitialized" where
  // the constructor is inlined (-Wmaybe-uninitialized, a false alarm).
  std::vector<SectionLayout> sections = std::vector<SectionLayout>(1);
};

// Window offsets of the data directories (export = entry 0, base relocations
// = entry 5) for the machine in `layout`.
uint32_t DataDirectoryOffset(const ImageLayout& layout);

Bytes BuildImage(const ImageLayout& layout);

// A DOS program (e_lfarlc 0) of `fileSize` pattern bytes whose entry point is
// at file offset 64 + ip.
ImageLayout DosProgramLayout(uint16_t ip = 0);

// Writes a near jump (0xE9) or call (0xE8) at `offset` whose 16-bit
// displacement leads from offset + 3 to `target` (modulo 65536).
void PutNearJump(Bytes& bytes, uint32_t offset, uint32_t target, unsigned char opcode = 0xE9);

}  // namespace testing_support
