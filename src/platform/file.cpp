#include "platform/file.h"

namespace platform {

// Defined once per platform (file_win.cpp, file_posix.cpp): the platform's own
// open, for a name already known to be non-null and short enough.
std::unique_ptr<ReadOnlyFile> OpenPlatformFile(const char16_t* name) noexcept;

namespace {

// True when `name` has fewer than `limit` characters; reads at most `limit`
// of them, so an unterminated or huge name costs nothing.
bool IsShorterThan(const char16_t* name, uint32_t limit) {
  for (uint32_t i = 0; i < limit; ++i) {
    if (name[i] == u'\0') return true;
  }
  return false;
}

class FileSystemOpenerImpl final : public FileOpener {
 public:
  std::unique_ptr<ReadOnlyFile> Open(const char16_t* name) noexcept override {
    return OpenFileForReading(name);
  }
};

}  // namespace

std::unique_ptr<ReadOnlyFile> OpenFileForReading(const char16_t* name) noexcept {
  if (name == nullptr || !IsShorterThan(name, kMaxPath)) return nullptr;
  return OpenPlatformFile(name);
}

namespace {
// Not a static of the function: see g_systemDirectory (system_folders.cpp).
FileSystemOpenerImpl g_fileSystemOpener;
}  // namespace

FileOpener& FileSystemOpener() { return g_fileSystemOpener; }

}  // namespace platform
