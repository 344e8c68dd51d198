// The texts of `check` in refcheck-image (host/text_source.h): the operands,
// or one a line of standard input or of a file. The input's rules are
// refcheck.exe's: UTF-16 (little- or big-endian) with its byte-order mark,
// otherwise UTF-8 (a UTF-8 byte-order mark is dropped); lines end at LF, a
// CR before it is dropped, lines empty or only blanks carry no text. Input
// that is not valid UTF-8, or that holds a NUL (what UTF-16 without a
// byte-order mark looks like), is refused whole with a RuntimeError before
// anything is judged: no text is judged after a silent replacement.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text_source.h"

namespace image {

// The lines of `bytes`, decoded; `source` names the input in messages
// ("standard input", "list.txt"). Throws host::RuntimeError.
std::vector<std::wstring> InputTexts(std::string_view bytes, const std::string& source);

std::unique_ptr<host::TextSource> TextsOf(std::vector<std::wstring> texts);

}  // namespace image
