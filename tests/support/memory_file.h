// Files held in memory behind the fingerprints' file layer, for the unit
// tests, the fuzzer and the benchmark: the bytes of one file, a count of what
// was read, and error injection at the n-th operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/file.h"

namespace testing_support {

// What the files of one MemoryOpener did, summed over every file it opened.
struct MemoryFileStats {
  uint32_t opens = 0;
  uint32_t operations = 0;  // length queries, positionings, reads and closes
  uint64_t bytesRead = 0;
};

// Opens every name as the same bytes (a null name fails like a missing file).
// With `failAtOperation` set to k, the k-th operation (counting from 0 over
// all files it opened) throws platform::FileError; with `failClose`, every close
// does. `beforeOperation`, when set, runs before each operation with its
// index and may change the bytes, as another process changing the file would.
class MemoryOpener final : public platform::FileOpener {
 public:
  explicit MemoryOpener(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  std::unique_ptr<platform::ReadOnlyFile> Open(const char16_t* name) noexcept override;

  std::vector<unsigned char>& Bytes() { return bytes_; }
  const MemoryFileStats& Stats() const { return stats_; }

  int64_t failAtOperation = -1;
  bool failClose = false;
  bool refuseOpen = false;
  std::function<void(uint32_t operation, std::vector<unsigned char>& bytes)> beforeOperation;

 private:
  friend class MemoryFile;
  std::vector<unsigned char> bytes_;
  MemoryFileStats stats_;
};

}  // namespace testing_support
