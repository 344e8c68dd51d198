// UTF-8 (Linux file names, hivex's names, the program's output) to UTF-16
// (Windows' names and the seam's text) and back.
#pragma once

#include <string>
#include <string_view>

namespace offline {

// Every byte that does not start a well-formed sequence (and overlong forms,
// encoded surrogates, code points above U+10FFFF) becomes one U+FFFD, so the
// rest survives: "a\xFFb" => u"a\uFFFDb".
std::u16string Utf8ToUtf16(std::string_view bytes);

// Like Utf8ToUtf16, but false for bytes that are not well-formed UTF-8: a
// file name that no Windows name can be equal to.
bool Utf8ToUtf16Exactly(std::string_view bytes, std::u16string& text);

// A surrogate without its partner cannot be written in UTF-8 and becomes
// U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace offline
