// A hive's transaction logs replayed into a copy of it, as Windows replays
// them when it loads a hive that was not closed cleanly (its sequence
// numbers differ): Windows writes each change to NAME.LOG1 or NAME.LOG2
// first and to the hive later, so after a crash or a power loss the newest
// state is in the logs. Only the copy in memory changes; no file is written.
//
// Logs of the new format (Windows 8.1 and later: a base block, then log
// entries "HvLE") are read from LOG1, then LOG2; each entry must be whole
// (its size within the file, its pages within it) and pass both its
// Marvin32 hashes, and a log's entries are read up to the first that does
// not. Starting with the hive's secondary sequence number, the entry of each
// next number is applied: the hive grows to the entry's size, each dirty page
// is written at its offset, the base block takes the entry's sequence number,
// size and flags. The replay stops at the first number no sound entry has.
//
// A log of the old format (Windows XP to 8: a base block, the dirty vector
// "DIRT" with a bit for each 512-byte page of the bins, then those pages) is
// applied when its base block is sound, closed (its sequence numbers equal)
// and written at the hive's own time (the "last written" timestamp); its
// pages must make whole bins, or nothing of it is applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace offline {

struct LogFile {
  std::string name;            // as reported: "SYSTEM.LOG1"
  std::vector<uint8_t> bytes;  // the whole file
};

struct Replayed {
  bool applied = false;       // some log changed the hive
  uint32_t sequence = 0;      // the hive's sequence number after the replay
  std::vector<std::string> used;  // "SYSTEM.LOG1 (sequence numbers 6 to 7)", "SYSTEM.LOG (old format, 24 pages)"
  // Why the replay stopped where it did, or why nothing could be applied:
  // "SYSTEM.LOG2: the entry for sequence number 9 is torn (a hash does not match)".
  std::vector<std::string> notes;
};

// `hive` holds the primary file's bytes (its base block sound, its sequence
// numbers different); on return, the hive as the logs leave it.
Replayed ReplayLogs(std::vector<uint8_t>& hive, const std::vector<LogFile>& logs);

// The log seed of the entries' hashes.
inline constexpr uint64_t kLogEntryHashSeed = 0x82EF4D887A4E55C5ull;

}  // namespace offline
