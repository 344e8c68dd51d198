// The "%" escapes of a file URL's path, decoded.
#pragma once

#include "base/wide_string.h"

namespace pathcheck {

// `text` with every "%" followed by two hex digits replaced by what it
// encodes, as in the path of a file URL: "c:/program%20files/a.htm" =>
// "c:/program files/a.htm". Escapes that together form UTF-8 give the
// character they encode ("%c3%a9" => U+00E9); an escaped byte that is not
// part of valid UTF-8 gives the character of that number. A "%" not followed
// by two hex digits stays, and so does "%00", which would end the path.
CString DecodePercentEscapes(const CString& text);

}  // namespace pathcheck
