// The subkeys' names of an open key as the seam's RegEnumKeyEx gives them,
// for tests on any side of the seam: up to the first index that does not
// answer success.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace seam_test {

inline std::vector<std::u16string> SubkeyNames(platform::RegistryKey key) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0;; ++i) {
    char16_t name[platform::kKeyNameBufferLength];
    uint32_t length = platform::kKeyNameBufferLength;
    if (platform::RegEnumKeyEx(key, i, name, &length) != platform::kErrorSuccess) break;
    names.emplace_back(name, length);
  }
  return names;
}

}  // namespace seam_test
