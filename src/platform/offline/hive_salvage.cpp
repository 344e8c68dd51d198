#include "platform/offline/hive_salvage.h"

#include <cstring>

#include "platform/offline/hive_format.h"

namespace offline {

using namespace hive_format;

namespace {

// The end of the last whole cell of the bin at `bin` (of `binSize` bytes)
// within the first `present` bytes of the file: cells are walked from the
// bin's header, each size a multiple of 8 (negative for a used cell), and
// the walk stops at the first cell that does not end before the cut.
size_t EndOfWholeCells(const uint8_t* file, size_t bin, size_t binSize, size_t present) {
  size_t cell = bin + kBinHeaderSize;
  while (cell + 4 <= present) {
    const int32_t raw = static_cast<int32_t>(Load32(file + cell));
    const uint64_t size = raw < 0 ? uint64_t(-int64_t(raw)) : uint64_t(raw);
    if (size < kCellAlignment || size % kCellAlignment != 0 || cell + size > bin + binSize ||
        cell + size > present) {
      break;
    }
    cell += static_cast<size_t>(size);
  }
  return cell;
}

}  // namespace

bool SalvageCutHive(const uint8_t* file, size_t length, SalvagedHive& out) {
  out = SalvagedHive{};
  if (length < kBaseBlockSize) return false;
  const uint64_t announced = kBaseBlockSize + static_cast<uint64_t>(Load32(file + kHiveBinsSizeOffset));
  const size_t present = static_cast<size_t>(announced < length ? announced : length);

  size_t end = kBaseBlockSize;  // where the bins kept end
  size_t cellsEnd = 0;          // in a bin cut in the middle: where its whole cells end
  for (size_t bin = kBaseBlockSize; bin + kBinHeaderSize <= present;) {
    if (std::memcmp(file + bin, "hbin", 4) != 0 || Load32(file + bin + kBinOffsetField) != bin - kBaseBlockSize) {
      break;
    }
    const uint64_t size = Load32(file + bin + kBinSizeField);
    if (size < kBinAlignment || size % kBinAlignment != 0 || bin + size > announced) break;
    if (bin + size <= present) {
      bin += static_cast<size_t>(size);
      end = bin;
      ++out.binsKept;
      continue;
    }
    cellsEnd = EndOfWholeCells(file, bin, static_cast<size_t>(size), present);
    if (cellsEnd > bin + kBinHeaderSize) {
      end = bin + static_cast<size_t>(size);
      ++out.binsKept;
      out.binCutInTheMiddle = true;
    }
    break;
  }
  if (out.binsKept == 0) return false;

  out.bytes.assign(end, 0);
  const size_t copied = out.binCutInTheMiddle ? cellsEnd : end;
  std::memcpy(out.bytes.data(), file, copied);
  if (out.binCutInTheMiddle) Store32(out.bytes.data() + cellsEnd, static_cast<uint32_t>(end - cellsEnd));
  Store32(out.bytes.data() + kHiveBinsSizeOffset, static_cast<uint32_t>(end - kBaseBlockSize));
  Store32(out.bytes.data() + kChecksumOffset, BaseBlockChecksum(out.bytes.data()));
  return true;
}

}  // namespace offline
