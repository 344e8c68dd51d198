// Transaction logs made by the tests from the documented format, for a hive
// the tests wrote: the states of a hive before and after a change (whole
// files, as hivex writes them) become one log entry of the new format, whose
// dirty pages are the 4096-byte pages of the bins that differ, or the pages
// of an old-format log (a dirty vector of 512-byte pages). Nothing here reads
// a log Windows wrote.
//
//     std::vector<uint8_t> a = ReadBytes(path), b = Changed(path, ...);
//     std::vector<uint8_t> log = NewFormatLog(a, {NewFormatEntry(a, b, 7)});
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct hive_h hive_h;

namespace hives {

// The hive at `path` changed by `change` through hivex's write interface
// (which keeps the cells where they are and adds new ones at the end),
// written to `out`; its bytes, or empty when hivex refuses.
std::vector<uint8_t> Changed(const std::string& path, const std::string& out,
                             const std::function<bool(hive_h*)>& change);

// One new-format log entry (HvLE) that takes the hive from `before` to
// `after`: every 4096-byte page of after's bins that differs from before's
// (or lies beyond them), `sequence` its number, both hashes computed.
std::vector<uint8_t> NewFormatEntry(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                    uint32_t sequence);

// Computes both hashes of a new-format entry anew, after a test changed it.
void SealEntry(std::vector<uint8_t>& entry);

// A new-format log: the first sector of `hive`'s base block (file type 6,
// its checksum made anew), then the entries as they are.
std::vector<uint8_t> NewFormatLog(const std::vector<uint8_t>& hive, const std::vector<std::vector<uint8_t>>& entries);

// An old-format log that takes the hive from `before` to `after`: after's
// base block (file type 1, `sequence` both its numbers, before's timestamp),
// the dirty vector of the 512-byte pages that differ, those pages.
std::vector<uint8_t> OldFormatLog(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                  uint32_t sequence);

// The hive `bytes` marked as not closed cleanly: its primary sequence number
// `secondary + 1`, its secondary one `secondary`, the checksum fixed.
void MarkDirty(std::vector<uint8_t>& bytes, uint32_t secondary);

}  // namespace hives
