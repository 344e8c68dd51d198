#include "baseline.h"

#include <vector>

#include "errors.h"
#include "input_texts.h"
#include "json_reader.h"
#include "report.h"

namespace host {
namespace {

std::wstring Joined(const FindingKey& finding) {
  std::wstring joined;
  for (const std::wstring* field : {&finding.place, &finding.key, &finding.valueName, &finding.view, &finding.text}) {
    joined += *field;
    joined += L'\0';
  }
  if (!finding.user.empty()) {
    joined += finding.user;
    joined += L'\0';
  }
  return joined;
}

bool IsFindingRow(const JsonValue& row) {
  const std::wstring verdict = row.TextOf("verdict");
  return verdict == L"missing" || verdict == L"class-not-registered";
}

}  // namespace

std::wstring FindingId(const FindingKey& finding) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (wchar_t unit : Joined(finding)) {
    // Each UTF-16 code unit as two bytes, low first, whatever wchar_t is.
    for (unsigned byte : {static_cast<unsigned>(unit) & 0xFF, (static_cast<unsigned>(unit) >> 8) & 0xFF}) {
      hash ^= byte;
      hash *= 0x100000001b3ull;
    }
  }
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring id(16, L'0');
  for (int i = 15; i >= 0; --i, hash >>= 4) id[i] = kHex[hash & 0xF];
  return id;
}

Baseline Baseline::FromReport(std::string_view bytes, const std::wstring& name) {
  std::vector<JsonValue> values;
  try {
    values = ParseJsonValues(bytes);
  } catch (const RuntimeError& e) {
    throw RuntimeError{L"baseline " + name + L" is " + e.message};
  }
  auto notScan = [&] {
    return RuntimeError{L"baseline " + name + L" is no JSON report of a scan (refcheck scan --json or --jsonl)"};
  };
  if (values.empty() || values.front().kind != JsonValue::Kind::Object) throw notScan();
  // One document, or JSON Lines: the head, then one line a row.
  std::vector<const JsonValue*> rows;
  const JsonValue& head = values.front();
  const bool lines = head.Member("record") != nullptr;
  if (head.TextOf("command") != L"scan") throw notScan();
  if (const JsonValue* version = head.Member("format_version")) {
    if (version->kind != JsonValue::Kind::Number || version->number > static_cast<double>(kReportFormatVersion)) {
      throw RuntimeError{L"baseline " + name + L" is of a later format than this program reads"};
    }
  }
  if (lines) {
    for (const JsonValue& line : values) {
      if (line.kind == JsonValue::Kind::Object && line.TextOf("record") == L"results") rows.push_back(&line);
    }
  } else {
    const JsonValue* results = head.Member("results");
    if (values.size() != 1 || !results || results->kind != JsonValue::Kind::Array) throw notScan();
    for (const JsonValue& row : results->items) rows.push_back(&row);
  }
  Baseline baseline;
  for (const JsonValue* row : rows) {
    if (row->kind != JsonValue::Kind::Object || !IsFindingRow(*row)) continue;
    baseline.findings_.insert(Joined({row->TextOf("place"), row->TextOf("key"), row->TextOf("value_name"),
                                      row->TextOf("view"), row->TextOf("text"), row->TextOf("user")}));
  }
  return baseline;
}

Baseline Baseline::Read(const std::wstring& path, InputFiles& files) {
  std::unique_ptr<FileBytes> file = files.OpenFile(path);
  std::string bytes;
  char buffer[64 * 1024];
  while (const size_t got = file->Read(buffer, sizeof buffer)) {
    bytes.append(buffer, got);
    if (bytes.size() > kMaxBaselineBytes) {
      throw RuntimeError{L"baseline " + path + L" is over " + std::to_wstring(kMaxBaselineBytes >> 20) +
                         L" MiB: no report of a scan is that large"};
    }
  }
  return FromReport(bytes, path);
}

bool Baseline::Holds(const FindingKey& finding) const { return findings_.count(Joined(finding)) > 0; }

}  // namespace host
