// NUL-terminated UTF-16 texts as the seam's functions take and fill them,
// for the sides of the seam that answer without Windows (the offline
// installation and the tests' platform).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The characters of `text` before its NUL; an empty text for null.
inline std::u16string TextOf(const char16_t* text) {
  if (text == nullptr) return std::u16string();
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return std::u16string(text, n);
}

// Copies `text` and its NUL into `buffer` of `size` characters when it fits;
// false, and nothing written, when it does not.
inline bool CopyOut(const std::u16string& text, char16_t* buffer, uint32_t size) {
  if (buffer == nullptr || text.size() + 1 > size) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return true;
}

}  // namespace platform
