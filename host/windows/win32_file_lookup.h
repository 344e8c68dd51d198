// The file lookups of the program's own checks (file_lookup.h) answered by
// the Win32 calls of this 32-bit process, which sees the file system as
// WOW64 shows it (system32 redirected, its own %ProgramFiles%).
#pragma once

#include "verdict.h"

namespace host {

class Win32FileLookup : public FileLookup {
 public:
  PathKind Kind(const std::wstring& path) const override;
  bool IsNetworkDrive(const std::wstring& root) const override;
  std::wstring Expand(const std::wstring& text) const override;
  std::optional<std::wstring> Variable(const std::wstring& name) const override;
  std::wstring SystemFolder() const override;
  std::wstring WindowsFolder() const override;
  // The WOW64 system folder (C:\Windows\SysWOW64); empty on 32-bit Windows,
  // which has none.
  std::wstring Wow64SystemFolder() const;
};

}  // namespace host
