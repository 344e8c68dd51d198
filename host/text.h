// Text helpers of the host program: UTF-16 (the registry's and the library's
// text) to UTF-8 (redirected output, JSON, CSV) and back, the escape of the
// plain and CSV output, and ASCII case folding for path comparisons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "verdict/wide_text.h"

namespace host {

// The replacement character that stands for what cannot be converted.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// UTF-16 to UTF-8. A surrogate without its partner cannot be written in UTF-8
// and becomes U+FFFD: L"a\xD800b" => "a\xEF\xBF\xBD" "b".
std::string ToUtf8(std::wstring_view text);

// UTF-8 to UTF-16. Every byte that does not start a well-formed sequence (and
// overlong forms, encoded surrogates, code points above U+10FFFF) becomes one
// U+FFFD, so the rest of the text survives: "a\xFFb" => L"a\xFFFDb". For text
// this program wrote itself; input is checked with IsValidUtf8 first.
std::wstring FromUtf8(std::string_view bytes);

// Whether the bytes are UTF-8 as the standard defines it: no overlong forms,
// no encoded surrogates, nothing above U+10FFFF, no sequence cut short. On
// failure `badOffset` is the offset of the first byte that is not.
bool IsValidUtf8(std::string_view bytes, size_t& badOffset);

// The escape of the plain-text and CSV output, which must keep each value on
// one line and show exactly which UTF-16 code units it holds. Every code unit
// that would not show as itself is written \x{HHHH} (four upper-case hex
// digits): the control characters U+0000-U+001F, U+007F-U+009F, and half of a
// surrogate pair without its partner. A backslash that stands before "x{" is
// written \x{005C}, so that every "\x{" in the output starts an escape and a
// path such as C:\tools is shown as it is.
//   L"a\tb"        => L"a\x{0009}b"      (a real tab)
//   L"C:\x{1}"     => L"C:\x{005C}x{1}"
//   L"a\xD800"     => L"a\x{D800}"       (a lone surrogate)
std::wstring EscapeControlChars(std::wstring_view text);

// The ASCII case folding and trimming the verdict rules use (wide_text.h).
using verdict::FindIgnoreCaseAscii;
using verdict::ToLowerAscii;
using verdict::TrimBlanks;

// "0x" and 16 upper-case hexadecimal digits.
std::wstring Hex64(unsigned long long value);

}  // namespace host
