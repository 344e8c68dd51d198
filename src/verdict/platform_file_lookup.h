// The verdict rules' file lookups (file_lookup.h) answered through the
// platform seam: by Windows in the DLL, by the offline installation in the
// programs that read an image, by the test platform in the unit tests. What
// a 32-bit process sees: system32 redirected under WOW64, Sysnative, its own
// %ProgramFiles%, its environment and system folders.
#pragma once

#include "verdict/file_lookup.h"

namespace verdict {

class PlatformFileLookup : public FileLookup {
 public:
  PathKind Kind(const std::wstring& path) const override;
  bool IsNetworkDrive(const std::wstring& root) const override;
  std::wstring Expand(const std::wstring& text) const override;
  std::optional<std::wstring> Variable(const std::wstring& name) const override;
  std::wstring SystemFolder() const override;
  std::wstring WindowsFolder() const override;
};

// Texts cross the seam as UTF-16 code units, one per wchar_t on the verdict's
// side (wchar_t is wider on Linux; the units are copied as they are).
std::u16string ToSeamText(std::wstring_view text);
std::wstring FromSeamText(std::u16string_view text);

}  // namespace verdict
