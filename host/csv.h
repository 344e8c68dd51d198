// CSV as RFC 4180 describes it: fields separated by commas, records ended by
// CRLF, a field in double quotes when it holds a comma or a double quote (or
// starts or ends with a blank), a double quote inside written twice. The text
// is UTF-8, without a byte-order mark. Control characters and unpaired
// surrogates are written with the escape of the plain output
// (EscapeControlChars in text.h), so a record is always one line, no NUL is
// ever written and every field says exactly which code units it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// One field: a"b,c => "a""b,c"; a<TAB>b => a\x{0009}b.
std::string CsvField(std::wstring_view text);

// One record, CRLF included.
std::string CsvRecord(const std::vector<std::wstring>& fields);

}  // namespace host
