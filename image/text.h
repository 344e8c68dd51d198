// Text helpers of refcheck-image: input decoding, the plain-text, CSV and
// JSON forms of a text, ASCII case folding. The same rules as refcheck.exe's
// (host/text.h), for UTF-16 in char16_t.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace image {

// UTF-16 LE or BE when the bytes start with that byte-order mark, otherwise
// UTF-8 (a UTF-8 byte-order mark is dropped); what cannot be decoded becomes
// U+FFFD.
std::u16string DecodeInputBytes(std::string_view bytes);

// One text a line: lines end at LF, a CR before it is dropped, lines that are
// empty or only blanks are left out.
std::vector<std::u16string> SplitInputLines(std::u16string_view text);

// Control characters as escapes, so one text stays on one line.
std::u16string EscapeControlChars(std::u16string_view text);

std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view utf8);

std::u16string ToLowerAscii(std::u16string_view text);
size_t FindIgnoreCaseAscii(std::u16string_view text, std::u16string_view needle, size_t from = 0);
std::u16string_view TrimBlanks(std::u16string_view text);

// RFC 4180: one record, CRLF at its end.
std::string CsvRecord(const std::vector<std::u16string>& fields);
// A JSON string, quoted and escaped.
std::string JsonString(std::u16string_view text);

}  // namespace image
