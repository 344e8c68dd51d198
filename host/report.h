// The report writer every command writes through: one document in the format
// the user chose, made of the same parts for every command.
//
//   part      JSON                           JSON Lines (one object a line)    plain text      CSV
//   head      {"command":NAME, the version   {"record":"head", the same}       its lines       -
//             members, the head fields
//   rows      "results":[ one object a row ] {"record":"results", the row}     each row's      a header, one
//                                                                              lines           record a row
//   failure   a row with the failure's fields                                  "refcheck: ..." on standard error
//   summary   "summary":{ its fields }       {"record":"summary", the fields}  its lines       its lines, on
//                                                                                              standard error
//   end       }                              -                                 -               -
//
// The head's version members are "format_version" (kReportFormatVersion),
// "program" and "program_version". A command says once what a row holds (its
// fields, in JSON order) and how its line reads; the format decides the rest.
// CSV keeps standard output to its records, so its summary goes to standard
// error; --quiet drops the summary's lines (never the JSON summary) and the
// progress line. JSON goes out in pieces of about 64 KiB as it grows, so a
// long document is never held whole; JSON Lines goes out a line at a time,
// as each row is made, for a reader at the other end of a pipe.
//
//   Report report(ReportFormat::Json, options, io, "crc");
//   report.Head({});
//   report.BeginRows("results");
//   report.Row({{"file", Value::Text(name)}, {"crc64", Value::Text(hex)}}, [&] { return hex + L"\n"; });
//   report.End();
//   => {"command":"crc","format_version":1,"program":"refcheck","program_version":"1.4.0",
//       "results":[{"file":"a.bin","crc64":"0x..."}]}
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "json_writer.h"
#include "options.h"
#include "output.h"
#include "progress_line.h"

namespace host {

enum class ReportFormat { Text, Csv, Json, JsonLines };

// The version of the JSON and JSON Lines forms, in every head. It grows when
// a member changes its meaning or goes; a new member leaves it as it is.
inline constexpr uint64_t kReportFormatVersion = 1;

struct Field;

// What one field holds. It refers to the text, list or fields it was made
// from, which must live as long as the call it is passed to (a row is
// written at once).
class Value {
 public:
  static Value Text(std::wstring_view text) { return Value(Kind::Text, text); }
  static Value Bool(bool b) {
    Value v(Kind::Bool);
    v.bool_ = b;
    return v;
  }
  static Value Count(uint64_t n) {
    Value v(Kind::Count);
    v.count_ = n;
    return v;
  }
  static Value Real(double x) {
    Value v(Kind::Real);
    v.real_ = x;
    return v;
  }
  static Value Null() { return Value(Kind::Null); }
  static Value Texts(const std::vector<std::wstring>& list) {
    Value v(Kind::Texts);
    v.list_ = &list;
    return v;
  }
  static Value Object(std::initializer_list<Field> fields);
  static Value Object(const std::vector<Field>& fields);

  enum class Kind { Text, Bool, Count, Real, Null, Texts, Object };
  Kind Which() const { return kind_; }
  std::wstring_view AsText() const { return text_; }
  bool AsBool() const { return bool_; }
  uint64_t AsCount() const { return count_; }
  double AsReal() const { return real_; }
  const std::vector<std::wstring>& AsTexts() const { return *list_; }
  // An object's fields.
  const Field* begin() const;
  const Field* end() const;

 private:
  explicit Value(Kind kind, std::wstring_view text = {}) : kind_(kind), text_(text) {}

  Kind kind_;
  std::wstring_view text_;
  bool bool_ = false;
  uint64_t count_ = 0;
  double real_ = 0;
  const std::vector<std::wstring>* list_ = nullptr;
  const Field* fields_ = nullptr;
  size_t fieldCount_ = 0;
};

// One member of a JSON object, and the cell of the CSV column of that name.
struct Field {
  std::string_view name;
  Value value;
};

// The fields of one row, the head or the summary: a list written in place,
// or a vector where some fields are there only at times (a scan names its
// users' rows only when it reads several). A view: what it refers to must
// outlive the call it is passed to.
class Fields {
 public:
  // Set in the body: the list's array lives until the end of the call the
  // Fields is made for, which is all a view needs.
  Fields(std::initializer_list<Field> fields) {
    begin_ = fields.begin();
    end_ = fields.end();
  }
  Fields(const std::vector<Field>& fields) : begin_(fields.data()), end_(fields.data() + fields.size()) {}
  const Field* begin() const { return begin_; }
  const Field* end() const { return end_; }

 private:
  const Field* begin_ = nullptr;
  const Field* end_ = nullptr;
};

inline const Field* Value::begin() const { return fields_; }
inline const Field* Value::end() const { return fields_ + fieldCount_; }

inline Value Value::Object(std::initializer_list<Field> fields) {
  Value v(Kind::Object);
  v.fields_ = fields.begin();
  v.fieldCount_ = fields.size();
  return v;
}

inline Value Value::Object(const std::vector<Field>& fields) {
  Value v(Kind::Object);
  v.fields_ = fields.data();
  v.fieldCount_ = fields.size();
  return v;
}

class Report {
 public:
  // Nothing is written until Head. From `options`: --quiet, and the
  // program's name and version for the head.
  Report(ReportFormat format, const Options& options, Io& io, std::string_view command);
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  ReportFormat Format() const { return format_; }

  // Opens the document: in JSON {"command":..., the version members, then
  // the fields; in plain text the lines of `text`.
  void Head(Fields fields, std::wstring_view text = {});

  // Opens the list of rows: in JSON "name":[, in CSV the header of the
  // columns (the names of the fields each record holds, in its order).
  void BeginRows(std::string_view name, std::vector<std::string_view> csvColumns = {});

  // One row. `text` is asked for only in plain text: it gives the row's
  // lines, ending in a newline, or nothing to leave the row out there.
  template <typename TextOf>
  void Row(Fields fields, TextOf&& text) {
    if (format_ == ReportFormat::Text) {
      WriteText(text());
    } else {
      WriteRow(fields);
    }
  }

  // A row for something that could not be done (a file that cannot be
  // read): in JSON a row like the others; in plain text the message on
  // standard error as "refcheck: MESSAGE", after what standard output holds.
  void Failure(Fields fields, std::wstring_view message);

  // Ends the rows: in JSON "summary":{fields}; the lines of `text` (unless
  // quiet) in plain text, and in CSV on standard error.
  void Summary(Fields fields, std::wstring_view text);

  // Closes the document and writes what is left of it.
  void End();

  // The progress line (shown only on a console, and not when quiet).
  void Progress(const std::wstring& text) { io_.progress.Update(text); }

 private:
  void WriteText(std::wstring_view text);
  void WriteRow(Fields fields);
  void EndRows();
  void WriteJsonPieces(bool all);
  void BeginJsonLine(std::string_view record);
  void EndJsonLine();

  ReportFormat format_;
  bool quiet_;
  Io& io_;
  std::string command_;
  std::wstring program_;
  std::wstring programVersion_;
  std::string rowsName_;
  JsonWriter json_;
  std::vector<std::string> csvColumns_;
  bool rowsOpen_ = false;
};

}  // namespace host
