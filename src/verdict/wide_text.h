// ASCII-only text questions on UTF-16 text held in std::wstring (one code unit
// a wchar_t on every build), for the verdict rules and the programs that
// read places. Only A-Z and a-z fold: Windows compares file names with its
// own upper-case table, which the rules here never guess at.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace verdict {

inline bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

using base::AsciiLower;
using base::IsAsciiLetter;
using base::ToLowerAscii;

// The index of the first occurrence of `needle` in `text`, comparing ASCII
// letters without case, or npos.
size_t FindIgnoreCaseAscii(std::wstring_view text, std::wstring_view needle, size_t from = 0);

// Removes blanks and tabs at both ends.
std::wstring_view TrimBlanks(std::wstring_view text);

}  // namespace verdict
