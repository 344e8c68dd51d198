#include "support/memory_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace testing_support {

// Reads the opener's bytes as they are at each call, so a test can change the
// file between two openings.
class MemoryFile final : public platform::ReadOnlyFile {
 public:
  explicit MemoryFile(MemoryOpener& opener) : opener_(opener) {}
  ~MemoryFile() override {
    try {
      Close();
    } catch (const platform::FileError&) {
    }
  }

  uint64_t GetLength() override {
    Operation();
    return opener_.bytes_.size();
  }

  void Seek(int64_t offset) override {
    Operation();
    if (offset < 0) throw platform::FileError();
    position_ = static_cast<uint64_t>(offset);
  }

  uint32_t Read(void* destination, uint32_t count) override {
    Operation();
    const uint64_t size = opener_.bytes_.size();
    const uint64_t available = position_ < size ? size - position_ : 0;
    const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    if (got != 0) std::memcpy(destination, opener_.bytes_.data() + position_, got);
    position_ += got;
    opener_.stats_.bytesRead += got;
    return got;
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    Count();
    if (opener_.failClose) throw platform::FileError();
  }

 private:
  void Operation() {
    // Using a closed file is a fault of the caller: make it visible.
    if (closed_) throw platform::FileError();
    Count();
  }
  void Count() {
    const int64_t index = opener_.stats_.operations++;
    if (opener_.beforeOperation) opener_.beforeOperation(static_cast<uint32_t>(index), opener_.bytes_);
    if (index == opener_.failAtOperation) throw platform::FileError();
  }

  MemoryOpener& opener_;
  uint64_t position_ = 0;
  bool closed_ = false;
};

std::unique_ptr<platform::ReadOnlyFile> MemoryOpener::Open(const char16_t* name) noexcept {
  if (name == nullptr || refuseOpen) return nullptr;
  ++stats_.opens;
  return std::unique_ptr<platform::ReadOnlyFile>(new (std::nothrow) MemoryFile(*this));
}

}  // namespace testing_support
