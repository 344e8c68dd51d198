// The program's own file lookups (host/file_lookup.h) answered through the
// platform seam, that is by the offline installation the seam answers from:
// the files as a 32-bit process on it sees them (system32 redirected,
// Sysnative, its own %ProgramFiles%), its environment and system folders.
#pragma once

#include "file_lookup.h"

namespace image {

class SeamFileLookup : public host::FileLookup {
 public:
  host::PathKind Kind(const std::wstring& path) const override;
  // A drive the image does not map is answered as a network drive: what is
  // on it is not known, so a reference to it is not judged.
  bool IsNetworkDrive(const std::wstring& root) const override;
  std::wstring Expand(const std::wstring& text) const override;
  std::optional<std::wstring> Variable(const std::wstring& name) const override;
  std::wstring SystemFolder() const override;
  std::wstring WindowsFolder() const override;
};

}  // namespace image
