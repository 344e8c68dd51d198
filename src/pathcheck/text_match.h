// The small questions the path checks ask of a working text, defined once.
// All are exact and case-sensitive: the callers fold the case first (lower
// for folder names and extensions, upper for drive roots and device names).
#pragma once

#include "base/wide_string.h"
#include "platform/windows_name_rules.h"

namespace pathcheck {

inline bool Contains(const CString& text, const char16_t* what) { return text.Find(what) >= 0; }

// Whether the first occurrence of `what` is at the start.
inline bool BeginsWith(const CString& text, const char16_t* what) { return text.Find(what) == 0; }

inline bool EndsWith(const CString& text, const char16_t* suffix) {
  int n = 0;
  while (suffix[n] != u'\0') ++n;
  const int length = text.GetLength();
  if (length < n) return false;
  const char16_t* tail = text.c_str() + (length - n);
  for (int i = 0; i < n; ++i) {
    if (tail[i] != suffix[i]) return false;
  }
  return true;
}

// The character at `index`, or NUL past the end: "is the next one a quote?"
// needs no length check of its own.
inline char16_t CharAt(const CString& text, int index) {
  return index < text.GetLength() ? text.GetAt(index) : u'\0';
}

using platform::IsAsciiLetter;
using platform::IsPathSeparator;

}  // namespace pathcheck
