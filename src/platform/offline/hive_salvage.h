// What a hive file cut short still holds, made into a hive hivex can read.
//
// A copy from a failing disk often ends early: its header announces more
// bins than the file holds, and the last bin it does hold may be cut in the
// middle. hivex refuses such a file whole ("extends beyond end of file"), so
// the copy made here keeps every whole bin, and of a bin cut in the middle
// every whole cell before the cut, the rest of that bin made one free cell;
// the header then announces just those bins, its checksum recomputed. Keys
// and values whose cells lay beyond the cut are then simply not there, and
// what refers to them fails to read, which the hive's reader counts.
//
// Only the copy changes; the file itself is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace offline {

struct SalvagedHive {
  std::vector<uint8_t> bytes;  // a hive: the header, then the bins kept
  size_t binsKept = 0;         // whole bins, and the one cut in the middle when kept
  bool binCutInTheMiddle = false;  // the last bin kept lost its cells from the cut on
};

// `file` holds the file's `length` bytes, its header (4096 bytes) sound.
// False when no bin survives the cut: there is nothing to read.
bool SalvageCutHive(const uint8_t* file, size_t length, SalvagedHive& out);

}  // namespace offline
