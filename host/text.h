// Text helpers of the host program: UTF-16 (the registry's and the library's
// text) to UTF-8 (redirected output, JSON, CSV) and back, decoding of input
// files, and ASCII case folding for path comparisons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The replacement character that stands for what cannot be converted.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// UTF-16 to UTF-8. A surrogate without its partner cannot be written in UTF-8
// and becomes U+FFFD: L"a\xD800b" => "a\xEF\xBF\xBD" "b".
std::string ToUtf8(std::wstring_view text);

// UTF-8 to UTF-16. Every byte that does not start a well-formed sequence (and
// overlong forms, encoded surrogates, code points above U+10FFFF) becomes one
// U+FFFD, so the rest of the text survives: "a\xFFb" => L"a\xFFFDb".
std::wstring FromUtf8(std::string_view bytes);

// The bytes of an input file or of standard input as text: UTF-16 LE or BE
// when they start with that byte-order mark, otherwise UTF-8 (a UTF-8
// byte-order mark is dropped). An odd trailing byte of UTF-16 becomes U+FFFD.
std::wstring DecodeInputBytes(std::string_view bytes);

// One text a line: lines end at LF, a CR before it is dropped, lines that are
// empty or only blanks carry no text and are left out.
std::vector<std::wstring> SplitInputLines(std::wstring_view text);

// For the plain-text output only: control characters are shown as escapes so
// that one value stays on one line ("a\tb" with a real tab => "a\\tb").
std::wstring EscapeControlChars(std::wstring_view text);

std::wstring ToLowerAscii(std::wstring_view text);

// The index of the first occurrence of `needle` in `text`, comparing ASCII
// letters without case, or npos.
size_t FindIgnoreCaseAscii(std::wstring_view text, std::wstring_view needle, size_t from = 0);

// Removes blanks and tabs at both ends.
std::wstring_view TrimBlanks(std::wstring_view text);

// "0x" and 16 upper-case hexadecimal digits.
std::wstring Hex64(unsigned long long value);

}  // namespace host
