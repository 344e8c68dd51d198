// The new-format (PE) header as the executable fingerprint sees it: a window
// of the working buffer that starts at the signature. Only section headers
// that lie wholly inside the window are ever looked at.
#pragma once

#include <cstdint>

#include "checksum/byte_view.h"
#include "checksum/pe_format.h"

namespace checksum {

// The window's offsets are the kPe... ones of pe_format.h.

// T: the section table's offset in the window, 24 + SizeOfOptionalHeader.
uint32_t SectionTableOffset(ByteView window);

// n: the smaller of NumberOfSections and the count of 40-byte headers that fit
// between T and the window's end (0 when T lies beyond the end).
uint32_t SectionCount(ByteView window);

// The file offset of the relative virtual address `rva`, 0 meaning none:
// `rva` itself below SizeOfHeaders; otherwise through the first of the n
// sections whose raw data holds it (the test uses SizeOfRawData, not
// VirtualSize), PointerToRawData - VirtualAddress + rva, modulo 2^32.
//
//   SizeOfHeaders 0x400, rva 0x200                          => 0x200
//   section VA 0x1000, raw 0x200 bytes at 0x400, rva 0x1010 => 0x410
//   rva 0x1200 in that section (past its raw data)          => 0
uint32_t RvaToFileOffset(ByteView window, uint32_t rva);

// R: the largest PointerToRawData + SizeOfRawData (each sum modulo 2^32) of
// the n sections; 0 when n is 0.
uint32_t GetSectionsRawEnd(ByteView window);

}  // namespace checksum
