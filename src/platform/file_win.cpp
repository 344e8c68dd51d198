// The file layer over the Windows kernel's file functions.
#include <windows.h>

#include <new>
#include <utility>

#include "platform/file.h"

static_assert(sizeof(wchar_t) == 2, "Windows wide characters are UTF-16 units");

namespace platform {
namespace {

// Owns a file handle; INVALID_HANDLE_VALUE is "no handle".
class UniqueFileHandle {
 public:
  explicit UniqueFileHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueFileHandle() { Reset(); }
  UniqueFileHandle(UniqueFileHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  UniqueFileHandle(const UniqueFileHandle&) = delete;
  UniqueFileHandle& operator=(const UniqueFileHandle&) = delete;
  UniqueFileHandle& operator=(UniqueFileHandle&&) = delete;

  HANDLE Get() const { return handle_; }
  bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Closes the handle and says whether CloseHandle succeeded.
  bool Reset() {
    if (!IsValid()) return true;
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != FALSE;
  }

 private:
  HANDLE handle_;
};

class WindowsFile final : public ReadOnlyFile {
 public:
  explicit WindowsFile(UniqueFileHandle handle) : handle_(std::move(handle)) {}

  uint64_t GetLength() override {
    LARGE_INTEGER size;
    if (!handle_.IsValid() || !GetFileSizeEx(handle_.Get(), &size)) throw FileError();
    return static_cast<uint64_t>(size.QuadPart);
  }

  // SetFilePointerEx refuses a negative position (ERROR_NEGATIVE_SEEK) and
  // accepts any position beyond the end.
  void Seek(int64_t offset) override {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (!handle_.IsValid() || !SetFilePointerEx(handle_.Get(), distance, nullptr, FILE_BEGIN)) {
      throw FileError();
    }
  }

  // One ReadFile normally returns everything up to the end of the file; the
  // loop only guards against a file system that hands out less. A read of 0
  // bytes with success is the end of the file.
  uint32_t Read(void* destination, uint32_t count) override {
    if (!handle_.IsValid()) throw FileError();
    auto* out = static_cast<unsigned char*>(destination);
    uint32_t total = 0;
    while (total < count) {
      DWORD got = 0;
      if (!ReadFile(handle_.Get(), out + total, count - total, &got, nullptr)) throw FileError();
      if (got == 0) break;
      total += got;
    }
    return total;
  }

  void Close() override {
    if (!handle_.Reset()) throw FileError();
  }

 private:
  UniqueFileHandle handle_;
};

}  // namespace

std::unique_ptr<ReadOnlyFile> OpenPlatformFile(const char16_t* name) noexcept {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened, so it
  // fails here like a missing file.
  UniqueFileHandle handle(CreateFileW(reinterpret_cast<const wchar_t*>(name), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.IsValid()) return nullptr;
  // Should the allocation fail, nothing is moved and `handle` closes the file.
  return std::unique_ptr<ReadOnlyFile>(new (std::nothrow) WindowsFile(std::move(handle)));
}

}  // namespace platform
