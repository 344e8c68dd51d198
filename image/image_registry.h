// The scan's registry (host/registry.h) answered by the offline
// installation's registry (platform/offline/offline_registry.h) itself, so
// that the host's walk reads the hives as refcheck.exe's walk reads the Win32
// registry: keys opened with KEY_READ and the view's WOW64 flag, each list,
// value and identity taken whole from the hives.
//
// The host holds UTF-16 code units one per wchar_t (also where wchar_t is
// 32 bits wide); the hives hold char16_t. Each text is converted unit by
// unit at this boundary, so a lone surrogate survives as it is.
#pragma once

#include <memory>
#include <string>

#include "platform/offline/offline_image.h"
#include "registry.h"
#include "verdict/platform_file_lookup.h"

namespace image {

// Texts cross the seam as UTF-16 code units (platform_file_lookup.h).
using verdict::FromSeamText;
using verdict::ToSeamText;

class ImageRegistry : public host::Registry {
 public:
  // The installation whose registry answers from now on; null for none
  // (then no key opens and the roots list nothing). A key opened in one
  // installation's registry is no key of another's.
  void Use(std::shared_ptr<offline::Image> image) { image_ = std::move(image); }

  host::KeyHandle Root(host::RootKey root) override;
  host::OpenStatus Open(host::KeyHandle parent, const std::wstring& subkey, host::ViewKind view,
                        host::KeyHandle& key) override;
  void Close(host::KeyHandle key) override;
  // A key the registry does not know (a root its hives do not hold) is one
  // unreadable entry and a cut enumeration; so is the rest of a list a
  // damaged hive lost entries of, after the names that could be read.
  std::vector<std::wstring> SubkeyNames(host::KeyHandle key, host::ReadProblems& problems) override;
  std::vector<host::StringValue> StringValues(host::KeyHandle key, host::ReadProblems& problems) override;
  std::vector<std::wstring> ValueNames(host::KeyHandle key, host::ReadProblems& problems) override;
  host::ReadStatus ReadString(host::KeyHandle key, const std::wstring& name, std::wstring& text) override;
  host::ReadStatus ReadMultiString(host::KeyHandle key, const std::wstring& name,
                                   std::vector<std::wstring>& items) override;
  std::wstring Identity(host::KeyHandle key) override;

 private:
  std::shared_ptr<offline::Image> image_;
};

}  // namespace image
