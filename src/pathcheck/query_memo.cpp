#include "pathcheck/query_memo.h"

#include <cstdint>
#include <new>
#include <utility>

#include "platform/platform.h"
#include "platform/windows_name_rules.h"

namespace pathcheck {
namespace {

constexpr size_t kMostKeptCharacters = size_t{1} << 17;

// SearchPath is told one character less than the buffer holds, so whatever it
// writes stays terminated; the found path itself is never read.
constexpr uint32_t kSearchBufferLength = platform::kPathSearchBufferLength;
constexpr uint32_t kSearchPathAnnouncedLength = kSearchBufferLength - 1;

// Keeps `value` under `key` while the bound on kept characters allows it and
// memory lasts.
template <typename Map, typename Value>
void Keep(QueryMemo& memo, Map& map, std::u16string&& key, Value&& value) {
  if (memo.keptCharacters + key.size() > kMostKeptCharacters) return;
  try {
    const size_t size = key.size();
    map.insert_or_assign(std::move(key), std::forward<Value>(value));
    memo.keptCharacters += size;
  } catch (const std::bad_alloc&) {
  }
}

// The memo's key for a text, or false when there is no memory for it.
bool MakeKey(const char16_t* text, std::u16string& key) {
  try {
    key.assign(text);  // up to the first NUL, as the platform reads it
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The drive letter a text begins with, as an index from 0, or -1.
int LeadingDrive(const char16_t* text) {
  if (text[0] == u'\0' || !platform::BeginsWithDrive(std::u16string_view(text, 2))) return -1;
  return platform::AsciiUpper(text[0]) - u'A';
}

}  // namespace

FileAnswer AskFileAttributes(QueryMemo& memo, const char16_t* path) {
  std::u16string key;
  const bool keyed = MakeKey(path, key);
  if (keyed) {
    const auto known = memo.files.find(key);
    if (known != memo.files.end()) {
      const QueryMemo::FileEntry& entry = known->second;
      if (entry.attributesKnown) return FileAnswer{entry.attributes, entry.error};
      if (!entry.exists) return FileAnswer{platform::kInvalidFileAttributes, kUnknownError};
    }
  }
  long error = 0;
  const uint32_t attributes = platform::GetFileAttributes(path, &error);
  if (keyed) {
    const bool exists = attributes != platform::kInvalidFileAttributes;
    Keep(memo, memo.files, std::move(key), QueryMemo::FileEntry{exists, true, attributes, error});
  }
  return FileAnswer{attributes, error};
}

bool AskFileExists(QueryMemo& memo, const char16_t* path) {
  if (memo.files.empty()) {
    const bool exists = platform::PathFileExists(path);
    std::u16string key;
    if (!exists && MakeKey(path, key)) {
      Keep(memo, memo.files, std::move(key), QueryMemo::FileEntry{false, false, 0, 0});
    }
    return exists;
  }
  std::u16string key;
  if (!MakeKey(path, key)) return platform::PathFileExists(path);
  const auto known = memo.files.find(key);
  if (known != memo.files.end()) return known->second.exists;
  const bool exists = platform::PathFileExists(path);
  Keep(memo, memo.files, std::move(key), QueryMemo::FileEntry{exists, false, 0, 0});
  return exists;
}

bool AskIsProtectedFile(QueryMemo& memo, const char16_t* path) {
  std::u16string key;
  if (!MakeKey(path, key)) return platform::SfcIsFileProtected(path);
  const auto known = memo.protectedFiles.find(key);
  if (known != memo.protectedFiles.end()) return known->second;
  const bool listed = platform::SfcIsFileProtected(path);
  Keep(memo, memo.protectedFiles, std::move(key), listed);
  return listed;
}

bool AskIsNetworkPath(QueryMemo& memo, const char16_t* text) {
  const int drive = LeadingDrive(text);
  if (drive < 0) return platform::PathIsNetworkPath(text);
  uint8_t& known = memo.networkDrive[drive];
  if (known == 0) known = platform::PathIsNetworkPath(text) ? 2 : 1;
  return known == 2;
}

bool AskFindOnPath(QueryMemo& memo, char16_t* buffer) {
  std::u16string key;
  if (!MakeKey(buffer, key)) return platform::PathFindOnPath(buffer);
  const auto known = memo.onPath.find(key);
  if (known != memo.onPath.end()) {
    if (!known->second.found) return false;
    const std::u16string& path = known->second.path;
    for (size_t i = 0; i < path.size(); ++i) buffer[i] = path[i];
    buffer[path.size()] = u'\0';
    return true;
  }
  const bool found = platform::PathFindOnPath(buffer);
  std::u16string path;
  if (found && !MakeKey(buffer, path)) return found;
  Keep(memo, memo.onPath, std::move(key), QueryMemo::SearchEntry{found, std::move(path)});
  return found;
}

bool AskSearchPath(QueryMemo& memo, const char16_t* fileName, const char16_t* defaultExtension) {
  char16_t found[kSearchBufferLength];
  std::u16string key;
  std::u16string extension;
  if (!MakeKey(fileName, key) || !MakeKey(defaultExtension, extension)) {
    return platform::SearchPath(fileName, defaultExtension, kSearchPathAnnouncedLength, found) != 0;
  }
  // A name holds no NUL, so one between name and extension keeps the pairs apart.
  try {
    key += u'\0';
    key += extension;
  } catch (const std::bad_alloc&) {
    return platform::SearchPath(fileName, defaultExtension, kSearchPathAnnouncedLength, found) != 0;
  }
  const auto known = memo.searchPath.find(key);
  if (known != memo.searchPath.end()) return known->second;
  const bool any =
      platform::SearchPath(fileName, defaultExtension, kSearchPathAnnouncedLength, found) != 0;
  Keep(memo, memo.searchPath, std::move(key), any);
  return any;
}

}  // namespace pathcheck
