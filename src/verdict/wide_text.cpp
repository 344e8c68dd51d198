#include "verdict/wide_text.h"

namespace verdict {

size_t FindIgnoreCaseAscii(std::wstring_view text, std::wstring_view needle, size_t from) {
  if (needle.size() > text.size()) return std::wstring_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && AsciiLower(text[i + k]) == AsciiLower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::wstring_view::npos;
}

std::wstring_view TrimBlanks(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace verdict
