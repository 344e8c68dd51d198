// The scan's registry (host/registry.h) answered through the platform seam
// (platform/platform.h): in refcheck-image that is the offline
// installation's registry, so the host's walk reads the hives exactly as
// refcheck.exe's walk reads the Win32 registry. Keys are opened with
// KEY_READ and the view's WOW64 flag, as on Windows.
//
// The host holds UTF-16 code units one per wchar_t (also where wchar_t is
// 32 bits wide); the seam takes char16_t. Each text is converted unit by
// unit at this boundary, so a lone surrogate survives as it is.
#pragma once

#include <string>

#include "registry.h"
#include "verdict/platform_file_lookup.h"

namespace image {

// Texts cross the seam as UTF-16 code units (platform_file_lookup.h).
using verdict::FromSeamText;
using verdict::ToSeamText;

class SeamRegistry : public host::Registry {
 public:
  host::KeyHandle Root(host::RootKey root) override;
  host::OpenStatus Open(host::KeyHandle parent, const std::wstring& subkey, host::ViewKind view,
                        host::KeyHandle& key) override;
  void Close(host::KeyHandle key) override;
  std::vector<std::wstring> SubkeyNames(host::KeyHandle key, host::ReadProblems& problems) override;
  std::vector<host::StringValue> StringValues(host::KeyHandle key, host::ReadProblems& problems) override;
  std::vector<std::wstring> ValueNames(host::KeyHandle key, host::ReadProblems& problems) override;
  host::ReadStatus ReadString(host::KeyHandle key, const std::wstring& name, std::wstring& text) override;
  host::ReadStatus ReadMultiString(host::KeyHandle key, const std::wstring& name,
                                   std::vector<std::wstring>& items) override;
  std::wstring Identity(host::KeyHandle key) override;
};

}  // namespace image
