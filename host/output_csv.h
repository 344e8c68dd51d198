// CSV as RFC 4180 describes it: fields separated by commas, records ended by
// CRLF, a field in double quotes when it holds a comma, a double quote, CR or
// LF (or starts or ends with a blank), a double quote inside written twice.
// The text is UTF-8, without a byte-order mark.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// One field: a"b,c => "a""b,c".
std::string CsvField(std::wstring_view text);

// One record, CRLF included.
std::string CsvRecord(const std::vector<std::wstring>& fields);

}  // namespace host
