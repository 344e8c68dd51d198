#include "report.h"

#include "csv.h"

namespace host {
namespace {

// JSON goes out in pieces of about this size.
constexpr size_t kJsonPiece = 64 * 1024;

void WriteJson(JsonWriter& json, const Value& value) {
  switch (value.Which()) {
    case Value::Kind::Text: json.String(value.AsText()); break;
    case Value::Kind::Bool: json.Bool(value.AsBool()); break;
    case Value::Kind::Count: json.Number(value.AsCount()); break;
    case Value::Kind::Real: json.Number(value.AsReal()); break;
    case Value::Kind::Null: json.Null(); break;
    case Value::Kind::Texts:
      json.BeginArray();
      for (const std::wstring& text : value.AsTexts()) json.String(text);
      json.EndArray();
      break;
    case Value::Kind::Object:
      json.BeginObject();
      for (const Field& field : value) {
        json.Key(field.name);
        WriteJson(json, field.value);
      }
      json.EndObject();
      break;
  }
}

void WriteMembers(JsonWriter& json, Fields fields) {
  for (const Field& field : fields) {
    json.Key(field.name);
    WriteJson(json, field.value);
  }
}

// A CSV cell: the text of a text field, empty for anything else (no CSV
// column holds one).
std::wstring_view CellOf(Fields fields, std::string_view column) {
  for (const Field& field : fields) {
    if (field.name == column && field.value.Which() == Value::Kind::Text) return field.value.AsText();
  }
  return {};
}

bool IsJson(ReportFormat format) { return format == ReportFormat::Json || format == ReportFormat::JsonLines; }

}  // namespace

Report::Report(ReportFormat format, const Options& options, Io& io, std::string_view command)
    : format_(format),
      quiet_(options.quiet),
      io_(io),
      command_(command),
      program_(options.program),
      programVersion_(options.programVersion) {}

void Report::BeginJsonLine(std::string_view record) {
  json_.BeginObject();
  json_.Key("record").StringUtf8(record);
}

// A line goes out whole and at once: the reader of a pipe may act on it
// before the next is made.
void Report::EndJsonLine() {
  json_.EndObject();
  io_.progress.Clear();
  io_.out.WriteUtf8(json_.TakeText());
  io_.out.Flush();
}

void Report::WriteText(std::wstring_view text) {
  if (text.empty()) return;
  io_.progress.Clear();
  io_.out.Write(text);
}

void Report::WriteJsonPieces(bool all) {
  if (json_.Text().empty() || (!all && json_.Text().size() < kJsonPiece)) return;
  io_.progress.Clear();
  io_.out.WriteUtf8(json_.TakeText());
}

void Report::Head(Fields fields, std::wstring_view text) {
  if (IsJson(format_)) {
    if (format_ == ReportFormat::JsonLines) {
      BeginJsonLine("head");
    } else {
      json_.BeginObject();
    }
    json_.Key("command").StringUtf8(command_);
    json_.Key("format_version").Number(kReportFormatVersion);
    json_.Key("program").String(program_);
    json_.Key("program_version").String(programVersion_);
    WriteMembers(json_, fields);
    if (format_ == ReportFormat::JsonLines) EndJsonLine();
  } else if (format_ == ReportFormat::Text) {
    WriteText(text);
  }
}

void Report::BeginRows(std::string_view name, std::vector<std::string_view> csvColumns) {
  rowsOpen_ = true;
  rowsName_ = std::string(name);
  if (format_ == ReportFormat::Json) {
    json_.Key(name).BeginArray();
  } else if (format_ == ReportFormat::Csv) {
    std::vector<std::wstring> header;
    for (std::string_view column : csvColumns) {
      csvColumns_.emplace_back(column);
      header.emplace_back(column.begin(), column.end());
    }
    io_.progress.Clear();
    io_.out.WriteUtf8(CsvRecord(header));
  }
}

void Report::WriteRow(Fields fields) {
  if (format_ == ReportFormat::JsonLines) {
    BeginJsonLine(rowsName_);
    WriteMembers(json_, fields);
    EndJsonLine();
    return;
  }
  if (format_ == ReportFormat::Json) {
    json_.BeginObject();
    WriteMembers(json_, fields);
    json_.EndObject();
    WriteJsonPieces(false);
    return;
  }
  std::vector<std::wstring> cells;
  cells.reserve(csvColumns_.size());
  for (const std::string& column : csvColumns_) cells.emplace_back(CellOf(fields, column));
  io_.progress.Clear();
  io_.out.WriteUtf8(CsvRecord(cells));
}

void Report::Failure(Fields fields, std::wstring_view message) {
  if (format_ != ReportFormat::Text) {
    WriteRow(fields);
    return;
  }
  // As checksum tools do: the failure on standard error, what came before it
  // already on standard output.
  io_.progress.Clear();
  io_.out.Flush();
  io_.err.Write(L"refcheck: " + std::wstring(message) + L"\n");
  io_.err.Flush();
}

void Report::EndRows() {
  if (!rowsOpen_) return;
  rowsOpen_ = false;
  if (format_ == ReportFormat::Json) json_.EndArray();
}

void Report::Summary(Fields fields, std::wstring_view text) {
  EndRows();
  if (format_ == ReportFormat::JsonLines) {
    BeginJsonLine("summary");
    WriteMembers(json_, fields);
    EndJsonLine();
    return;
  }
  if (format_ == ReportFormat::Json) {
    json_.Key("summary").BeginObject();
    WriteMembers(json_, fields);
    json_.EndObject();
    return;
  }
  if (quiet_ || text.empty()) return;
  if (format_ == ReportFormat::Text) {
    WriteText(text);
  } else {
    io_.progress.Clear();
    io_.err.Write(text);
  }
}

void Report::End() {
  EndRows();
  if (format_ != ReportFormat::Json) return;
  json_.EndObject();
  WriteJsonPieces(true);
}

}  // namespace host
