// A buffer with an inaccessible page right after its end and another right
// before its start, so that a read one byte outside faults at once instead of
// going unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

class GuardedBuffer {
 public:
  // Room for `size` bytes, rounded up to whole pages.
  explicit GuardedBuffer(size_t size) {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    usable_ = (size + page_ - 1) / page_ * page_;
    if (usable_ == 0) usable_ = page_;
    const size_t total = usable_ + 2 * page_;
#ifdef _WIN32
    void* p = VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (p == nullptr) return;
    DWORD old = 0;
    if (!VirtualProtect(static_cast<char*>(p) + page_, usable_, PAGE_READWRITE, &old)) {
      VirtualFree(p, 0, MEM_RELEASE);
      return;
    }
#else
    void* p = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    if (mprotect(static_cast<char*>(p) + page_, usable_, PROT_READ | PROT_WRITE) != 0) {
      munmap(p, total);
      return;
    }
#endif
    base_ = static_cast<unsigned char*>(p);
  }

  ~GuardedBuffer() {
    if (base_ == nullptr) return;
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, usable_ + 2 * page_);
#endif
  }

  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  bool ok() const { return base_ != nullptr; }
  // The first usable byte: the page before it is inaccessible.
  unsigned char* begin() const { return base_ + page_; }
  // One past the last usable byte: the page from here on is inaccessible.
  unsigned char* end() const { return base_ + page_ + usable_; }
  size_t size() const { return usable_; }

 private:
  unsigned char* base_ = nullptr;
  size_t page_ = 0;
  size_t usable_ = 0;
};
