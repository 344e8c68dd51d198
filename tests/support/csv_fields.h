// The fields of one CSV record as refcheck.exe writes them (RFC 4180: a
// field in quotes may hold commas and doubled quotes), for the tests that
// read its CSV output back. `record` is one record without its CRLF.
#pragma once

#include <string>
#include <vector>

namespace test_support {

inline std::vector<std::string> CsvFields(const std::string& record) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace test_support
