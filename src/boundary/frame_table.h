// An index of the call frame records in an .eh_frame section, by the code
// they describe: what the unwinder asks for each frame of an exception on
// its way up (which record describes the function that holds this address,
// and where does that function start).
//
// refcheck.dll answers that question itself instead of through the C++
// runtime's registry of frame tables. That registry creates a semaphore the
// first time it is used and never closes it, which would leave one behind
// for every load of the DLL; and it takes that semaphore for every frame of
// every exception. This table is built once, while the DLL loads, and is only read
// afterwards: no lock, and nothing left behind once it is released.
//
// The records are read as GCC's unwinder reads them (DWARF call frame
// information with the "z" augmentations): an FDE's pc_begin and pc_range
// in the pointer encoding its CIE names, pc_begin relative to nothing but its
// own address (DW_EH_PE_pcrel) or to zero, and an FDE whose function the
// linker removed (pc_begin zero) left out.
//
//     FrameTable table;
//     BuildFrameTable(table, section, sectionSize, 0);
//     uintptr_t start = 0;
//     const unsigned char* fde = FindFrame(table, pc, &start);
//     ...
//     ReleaseFrameTable(table);
#pragma once

#include <cstddef>
#include <cstdint>

namespace boundary {

// The code one FDE describes: [begin, begin + length).
struct FrameRange {
  uintptr_t begin;
  uintptr_t length;
  const unsigned char* record;  // the FDE
};

struct FrameTable {
  const unsigned char* section = nullptr;
  size_t size = 0;   // bytes of the section that may be read
  size_t first = 0;  // offset of the first record indexed
  // Sorted by begin. Null when no memory could be had for the index: then
  // every question walks the section's records.
  FrameRange* ranges = nullptr;
  size_t count = 0;
};

// Indexes the records from `first` bytes into `section` up to the record of
// length zero that ends them, or to `size` bytes. A CIE may lie anywhere in
// the section, also before `first`. Nothing is read past `size`. Uses
// malloc; never throws.
void BuildFrameTable(FrameTable& table, const void* section, size_t size, size_t first) noexcept;

// Frees the index; the table then describes nothing.
void ReleaseFrameTable(FrameTable& table) noexcept;

// The FDE of the function that holds `pc`, or null; `*functionStart` is then
// that function's first address.
const unsigned char* FindFrame(const FrameTable& table, uintptr_t pc, uintptr_t* functionStart) noexcept;

}  // namespace boundary
