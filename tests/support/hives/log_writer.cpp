#include "support/hives/log_writer.h"

#include <hivex.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/offline/hive_logs.h"
#include "platform/offline/marvin32.h"
#include "support/hives/hive_writer.h"

namespace hives {
namespace {

constexpr size_t kBase = 4096;
constexpr size_t kSector = 512;
constexpr size_t kPage = 4096;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

size_t BinsSize(const std::vector<uint8_t>& hive) { return Get32(hive, 40); }

// Whether after's bins differ from before's in [at, at + size).
bool Differs(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, size_t at, size_t size) {
  const size_t beforeEnd = kBase + BinsSize(before);
  if (at + size > beforeEnd || at + size > before.size()) return true;
  return std::memcmp(before.data() + at, after.data() + at, size) != 0;
}

// The first sector of a base block, as a log keeps it.
std::vector<uint8_t> LogBaseBlock(const std::vector<uint8_t>& hive, uint32_t fileType) {
  std::vector<uint8_t> block(hive.begin(), hive.begin() + kSector);
  Put32(block, 28, fileType);
  uint32_t sum = 0;
  for (size_t i = 0; i < 508; i += 4) sum ^= Get32(block, i);
  if (sum == 0xFFFFFFFFu) sum = 0xFFFFFFFEu;
  if (sum == 0) sum = 1;
  Put32(block, 508, sum);
  return block;
}

}  // namespace

std::vector<uint8_t> Changed(const std::string& path, const std::string& out,
                             const std::function<bool(hive_h*)>& change) {
  hive_h* h = hivex_open(path.c_str(), HIVEX_OPEN_WRITE);
  if (h == nullptr) return {};
  const bool ok = change(h) && hivex_commit(h, out.c_str(), 0) == 0;
  hivex_close(h);
  return ok ? ReadBytes(out) : std::vector<uint8_t>();
}

std::vector<uint8_t> NewFormatEntry(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                    uint32_t sequence) {
  const size_t binsSize = BinsSize(after);
  std::vector<uint32_t> pages;
  for (size_t offset = 0; offset < binsSize; offset += kPage) {
    if (Differs(before, after, kBase + offset, kPage)) pages.push_back(static_cast<uint32_t>(offset));
  }
  const size_t header = 40 + 8 * pages.size();
  size_t size = header + kPage * pages.size();
  size = (size + kSector - 1) / kSector * kSector;
  std::vector<uint8_t> entry(size, 0);
  std::memcpy(entry.data(), "HvLE", 4);
  Put32(entry, 4, static_cast<uint32_t>(size));
  Put32(entry, 8, Get32(after, 144));
  Put32(entry, 12, sequence);
  Put32(entry, 16, static_cast<uint32_t>(binsSize));
  Put32(entry, 20, static_cast<uint32_t>(pages.size()));
  for (size_t i = 0; i < pages.size(); ++i) {
    Put32(entry, 40 + 8 * i, pages[i]);
    Put32(entry, 44 + 8 * i, kPage);
    std::memcpy(entry.data() + header + kPage * i, after.data() + kBase + pages[i], kPage);
  }
  SealEntry(entry);
  return entry;
}

void SealEntry(std::vector<uint8_t>& entry) {
  Put64(entry, 24, offline::Marvin32(entry.data() + 40, entry.size() - 40, offline::kLogEntryHashSeed));
  Put64(entry, 32, offline::Marvin32(entry.data(), 32, offline::kLogEntryHashSeed));
}

std::vector<uint8_t> NewFormatLog(const std::vector<uint8_t>& hive, const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> log = LogBaseBlock(hive, 6);
  for (const std::vector<uint8_t>& entry : entries) log.insert(log.end(), entry.begin(), entry.end());
  return log;
}

std::vector<uint8_t> OldFormatLog(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                  uint32_t sequence) {
  std::vector<uint8_t> base(after.begin(), after.begin() + kBase);
  Put32(base, 4, sequence);
  Put32(base, 8, sequence);
  std::memcpy(base.data() + 12, before.data() + 12, 8);  // written at the primary file's time
  std::vector<uint8_t> log = LogBaseBlock(base, 1);
  const size_t binsSize = BinsSize(after);
  const size_t pages = binsSize / kSector;
  std::vector<uint8_t> vector(4 + (pages + 7) / 8, 0);
  std::memcpy(vector.data(), "DIRT", 4);
  std::vector<uint8_t> data;
  for (size_t page = 0; page < pages; ++page) {
    if (!Differs(before, after, kBase + page * kSector, kSector)) continue;
    vector[4 + page / 8] = static_cast<uint8_t>(vector[4 + page / 8] | 1u << (page % 8));
    data.insert(data.end(), after.begin() + static_cast<long>(kBase + page * kSector),
                after.begin() + static_cast<long>(kBase + (page + 1) * kSector));
  }
  vector.resize((vector.size() + kSector - 1) / kSector * kSector, 0);
  log.insert(log.end(), vector.begin(), vector.end());
  log.insert(log.end(), data.begin(), data.end());
  return log;
}

void MarkDirty(std::vector<uint8_t>& bytes, uint32_t secondary) {
  Put32(bytes, 4, secondary + 1);
  Put32(bytes, 8, secondary);
  FixHeaderChecksum(bytes);
}

}  // namespace hives
