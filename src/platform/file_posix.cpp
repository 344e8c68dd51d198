// The file layer over POSIX, for the native build and its tests. It behaves
// as the Windows one does where the fingerprints can tell: directories do not
// open, negative positions are refused, reads come back short only at the end.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <utility>

#include "platform/file.h"

namespace platform {
namespace {

// UTF-16 to UTF-8; false for an unpaired surrogate, which no file name on
// this side can hold.
bool ToUtf8(const char16_t* name, std::string* out) {
  for (const char16_t* p = name; *p != u'\0'; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF) {
      const uint32_t low = p[1];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

// Owns a file descriptor; -1 is "none".
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&&) = delete;

  int Get() const { return fd_; }
  bool IsValid() const { return fd_ >= 0; }

  // Closes the descriptor and says whether close succeeded.
  bool Reset() {
    if (!IsValid()) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

class PosixFile final : public ReadOnlyFile {
 public:
  explicit PosixFile(UniqueFd fd) : fd_(std::move(fd)) {}

  uint64_t GetLength() override {
    struct stat info;
    if (!fd_.IsValid() || ::fstat(fd_.Get(), &info) != 0) throw FileError();
    return static_cast<uint64_t>(info.st_size);
  }

  void Seek(int64_t offset) override {
    if (!fd_.IsValid() || offset < 0 || ::lseek(fd_.Get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
      throw FileError();
    }
  }

  uint32_t Read(void* destination, uint32_t count) override {
    if (!fd_.IsValid()) throw FileError();
    auto* out = static_cast<unsigned char*>(destination);
    uint32_t total = 0;
    while (total < count) {
      const ssize_t got = ::read(fd_.Get(), out + total, count - total);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw FileError();
      }
      if (got == 0) break;
      total += static_cast<uint32_t>(got);
    }
    return total;
  }

  void Close() override {
    if (!fd_.Reset()) throw FileError();
  }

 private:
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<ReadOnlyFile> OpenPlatformFile(const char16_t* name) noexcept {
  std::string path;
  try {
    if (!ToUtf8(name, &path) || path.empty()) return nullptr;
  } catch (...) {
    return nullptr;
  }
  // O_NONBLOCK only so that opening a FIFO cannot wait for a writer; it is
  // cleared again, and anything but a regular file is refused below.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.IsValid()) return nullptr;
  struct stat info;
  // A directory opens for reading here but not on Windows, where the caller
  // gets 19 for it; devices and pipes are no executables either.
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
  return std::unique_ptr<ReadOnlyFile>(new (std::nothrow) PosixFile(std::move(fd)));
}

}  // namespace platform
