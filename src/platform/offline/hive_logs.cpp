#include "platform/offline/hive_logs.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/offline/hive_format.h"
#include "platform/offline/marvin32.h"

namespace offline {

using namespace hive_format;

namespace {

constexpr size_t kSector = 512;
constexpr size_t kLastWrittenOffset = 12;  // 8 bytes, FILETIME
constexpr size_t kFlagsOffset = 144;
constexpr uint32_t kNewFormatLog = 6;

// A log entry's header, from its start.
constexpr size_t kEntrySize = 4;
constexpr size_t kEntryFlags = 8;
constexpr size_t kEntrySequence = 12;
constexpr size_t kEntryBinsSize = 16;
constexpr size_t kEntryPageCount = 20;
constexpr size_t kEntryHash1 = 24;
constexpr size_t kEntryHash2 = 32;
constexpr size_t kEntryHeader = 40;

uint64_t Load64(const uint8_t* bytes) { return Load32(bytes) | static_cast<uint64_t>(Load32(bytes + 4)) << 32; }

std::string Number(uint64_t n) { return std::to_string(n); }

// The first sector of a log: a copy of the hive's base block as it was in
// memory, with its own file type.
bool SoundLogBaseBlock(const std::vector<uint8_t>& log) {
  return log.size() >= kSector && std::memcmp(log.data(), "regf", 4) == 0 &&
         BaseBlockChecksum(log.data()) == Load32(log.data() + kChecksumOffset);
}

struct Page {
  uint32_t offset;  // from the first bin
  const uint8_t* data;
  uint32_t size;
};

struct Entry {
  uint32_t sequence;
  uint32_t flags;
  uint32_t binsSize;
  std::vector<Page> pages;
  uint64_t pageBytes;
};

// A hive grows only by bins whose pages a log carries: a size beyond that
// is no change Windows wrote (and would have the copy grow without bound).
bool GrowsBeyondItsPages(const std::vector<uint8_t>& hive, uint64_t binsSize, uint64_t pageBytes) {
  return binsSize > Load32(hive.data() + kHiveBinsSizeOffset) + pageBytes;
}

// The sound entries of a new-format log, in file order, up to the first
// that is not; `why` says what ended them early.
std::vector<Entry> SoundEntries(const std::vector<uint8_t>& log, std::string& why, uint32_t& brokenSequence) {
  std::vector<Entry> entries;
  brokenSequence = 0;
  for (size_t at = kSector; at + kEntryHeader <= log.size(); ) {
    const uint8_t* e = log.data() + at;
    if (std::memcmp(e, "HvLE", 4) != 0) break;  // the entries end here (what follows is no entry)
    const uint64_t size = Load32(e + kEntrySize);
    const uint32_t sequence = Load32(e + kEntrySequence);
    const uint32_t binsSize = Load32(e + kEntryBinsSize);
    const uint64_t pageCount = Load32(e + kEntryPageCount);
    auto broken = [&](const std::string& what) {
      why = "the entry for sequence number " + Number(sequence) + " " + what;
      brokenSequence = sequence;
      return entries;
    };
    if (size < kEntryHeader || size % kSector != 0 || size > log.size() - at) return broken("is cut short");
    if (binsSize == 0 || binsSize % kBinAlignment != 0) return broken("names no size of bins");
    if (Marvin32(e + kEntryHeader, static_cast<size_t>(size - kEntryHeader), kLogEntryHashSeed) !=
            Load64(e + kEntryHash1) ||
        Marvin32(e, kEntryHash1 + 8, kLogEntryHashSeed) != Load64(e + kEntryHash2)) {
      return broken("is torn (a hash does not match)");
    }
    if (kEntryHeader + pageCount * 8 > size) return broken("lists more pages than it holds");
    Entry entry{sequence, Load32(e + kEntryFlags), binsSize, {}, 0};
    uint64_t data = kEntryHeader + pageCount * 8;
    for (uint64_t i = 0; i < pageCount; ++i) {
      const uint32_t offset = Load32(e + kEntryHeader + 8 * i);
      const uint32_t pageSize = Load32(e + kEntryHeader + 8 * i + 4);
      if (data + pageSize > size || uint64_t(offset) + pageSize > binsSize) return broken("holds a page out of bounds");
      entry.pages.push_back(Page{offset, e + data, pageSize});
      entry.pageBytes += pageSize;
      data += pageSize;
    }
    entries.push_back(std::move(entry));
    at += static_cast<size_t>(size);
  }
  return entries;
}

void Apply(std::vector<uint8_t>& hive, const Entry& entry) {
  const size_t length = kBaseBlockSize + entry.binsSize;
  if (hive.size() < length) hive.resize(length, 0);
  for (const Page& page : entry.pages) std::memcpy(hive.data() + kBaseBlockSize + page.offset, page.data, page.size);
  Store32(hive.data() + kPrimarySequenceOffset, entry.sequence);
  Store32(hive.data() + kSecondarySequenceOffset, entry.sequence);
  Store32(hive.data() + kHiveBinsSizeOffset, entry.binsSize);
  Store32(hive.data() + kFlagsOffset, entry.flags);
  Store32(hive.data() + kChecksumOffset, BaseBlockChecksum(hive.data()));
}

// Whether the bins from the first to `binsSize` are a chain of sound bin
// headers, each at its own offset.
bool WholeBins(const std::vector<uint8_t>& hive, uint64_t binsSize) {
  const uint64_t end = kBaseBlockSize + binsSize;
  if (end > hive.size()) return false;
  for (uint64_t bin = kBaseBlockSize; bin < end;) {
    const uint8_t* b = hive.data() + bin;
    const uint32_t size = Load32(b + kBinSizeField);
    if (bin + kBinHeaderSize > end || std::memcmp(b, "hbin", 4) != 0 || Load32(b + kBinOffsetField) != bin - kBaseBlockSize ||
        size < kBinAlignment || size % kBinAlignment != 0 || bin + size > end) {
      return false;
    }
    bin += size;
  }
  return true;
}

// An old-format log applied to a copy of the hive: true and the copy in
// `hive` when it applies and makes whole bins.
bool ApplyOldFormat(std::vector<uint8_t>& hive, const LogFile& log, Replayed& out) {
  const std::vector<uint8_t>& b = log.bytes;
  const uint32_t primary = Load32(b.data() + kPrimarySequenceOffset);
  if (primary != Load32(b.data() + kSecondarySequenceOffset)) {
    out.notes.push_back(log.name + ": not closed itself (its sequence numbers differ)");
    return false;
  }
  if (std::memcmp(b.data() + kLastWrittenOffset, hive.data() + kLastWrittenOffset, 8) != 0) {
    out.notes.push_back(log.name + ": written at another time than the hive");
    return false;
  }
  const uint64_t binsSize = Load32(b.data() + kHiveBinsSizeOffset);
  const uint64_t pages = binsSize / kSector;
  const uint64_t bitmapBytes = (pages + 7) / 8;
  const uint64_t vector = kSector;
  const uint64_t firstPage = vector + (4 + bitmapBytes + kSector - 1) / kSector * kSector;
  if (binsSize % kBinAlignment != 0 || b.size() < vector + 4 + bitmapBytes || std::memcmp(b.data() + vector, "DIRT", 4) != 0) {
    out.notes.push_back(log.name + ": no dirty vector");
    return false;
  }
  uint64_t dirty = 0;
  for (uint64_t page = 0; page < pages; ++page) dirty += b[vector + 4 + page / 8] >> (page % 8) & 1;
  if (GrowsBeyondItsPages(hive, binsSize, dirty * kSector)) {
    out.notes.push_back(log.name + ": it grows the hive beyond the pages it holds");
    return false;
  }
  std::vector<uint8_t> copy = hive;
  if (copy.size() < kBaseBlockSize + binsSize) copy.resize(kBaseBlockSize + binsSize, 0);
  uint64_t written = 0;
  for (uint64_t page = 0; page < pages; ++page) {
    if ((b[vector + 4 + page / 8] >> (page % 8) & 1) == 0) continue;
    const uint64_t from = firstPage + written * kSector;
    if (from + kSector > b.size()) {
      out.notes.push_back(log.name + ": cut short before its last dirty page");
      return false;
    }
    std::memcpy(copy.data() + kBaseBlockSize + page * kSector, b.data() + from, kSector);
    ++written;
  }
  std::memcpy(copy.data(), b.data(), kSector);  // the base block as the log keeps it
  Store32(copy.data() + kFileTypeOffset, 0);
  Store32(copy.data() + kChecksumOffset, BaseBlockChecksum(copy.data()));
  if (!WholeBins(copy, binsSize)) {
    out.notes.push_back(log.name + ": its pages do not make whole bins");
    return false;
  }
  hive = std::move(copy);
  out.applied = true;
  out.sequence = primary;
  out.used.push_back(log.name + " (old format, " + Number(written) + (written == 1 ? " page" : " pages") + ")");
  return true;
}

}  // namespace

Replayed ReplayLogs(std::vector<uint8_t>& hive, const std::vector<LogFile>& logs) {
  Replayed out;
  out.sequence = Load32(hive.data() + kSecondarySequenceOffset);
  // The entries of each new-format log, and the number each log's sound
  // entries ended before.
  struct NewLog {
    const LogFile* file;
    std::vector<Entry> entries;
    std::string why;
    uint32_t brokenSequence;
  };
  std::vector<NewLog> newLogs;
  std::vector<const LogFile*> oldLogs;
  for (const LogFile& log : logs) {
    if (log.bytes.empty()) continue;  // an empty .LOG beside the new format's two
    if (!SoundLogBaseBlock(log.bytes)) {
      out.notes.push_back(log.name + ": no transaction log (its header is not sound)");
      continue;
    }
    if (Load32(log.bytes.data() + kFileTypeOffset) == kNewFormatLog) {
      NewLog entry{&log, {}, {}, 0};
      entry.entries = SoundEntries(log.bytes, entry.why, entry.brokenSequence);
      newLogs.push_back(std::move(entry));
    } else {
      oldLogs.push_back(&log);
    }
  }

  if (!newLogs.empty()) {
    // Sequence number by sequence number, from the hive's, each from the
    // first log (LOG1 before LOG2) that has it.
    std::map<std::string, std::pair<uint32_t, uint32_t>> range;  // log name -> first, last applied
    std::vector<std::string> order;
    uint32_t next = Load32(hive.data() + kSecondarySequenceOffset);
    for (;;) {
      const Entry* found = nullptr;
      const NewLog* from = nullptr;
      for (const NewLog& log : newLogs) {
        for (const Entry& entry : log.entries) {
          if (entry.sequence == next) {
            found = &entry;
            from = &log;
            break;
          }
        }
        if (found != nullptr) break;
      }
      if (found == nullptr) break;
      if (GrowsBeyondItsPages(hive, found->binsSize, found->pageBytes)) {
        out.notes.push_back(from->file->name + ": the entry for sequence number " + Number(next) +
                            " grows the hive beyond the pages it holds");
        break;
      }
      Apply(hive, *found);
      out.applied = true;
      out.sequence = next;
      auto [it, added] = range.emplace(from->file->name, std::make_pair(next, next));
      if (added) order.push_back(from->file->name);
      it->second.second = next;
      ++next;
    }
    for (const std::string& name : order) {
      const auto& [first, last] = range[name];
      out.used.push_back(name + (first == last ? " (sequence number " + Number(first) + ")"
                                               : " (sequence numbers " + Number(first) + " to " + Number(last) + ")"));
    }
    // What ended the replay: an entry for the next number that is broken.
    for (const NewLog& log : newLogs) {
      if (!log.why.empty() && log.brokenSequence == next) out.notes.push_back(log.file->name + ": " + log.why);
    }
    if (!out.applied && out.notes.empty()) {
      out.notes.push_back("no log holds an entry for sequence number " + Number(next));
    }
    return out;
  }
  // The old format: the first log written at the hive's time that applies.
  for (const LogFile* log : oldLogs) {
    if (ApplyOldFormat(hive, *log, out)) break;
  }
  return out;
}

}  // namespace offline
