// The report writer: one document of the same parts (head, rows, failures,
// summary) in each format, with what goes to standard output and what to
// standard error, exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/string_output.h"
#include "report.h"
#include "text.h"

namespace host {
namespace {

struct Streams {
  StringOutput out;
  StringOutput err;
  ProgressLine progress{err, true};  // standard error is no console: never shown
  Io io{out, err, progress};
};

Options Plain() {
  Options options;
  options.program = L"prog";
  options.programVersion = L"1.2.3";
  return options;
}

Options Quiet() {
  Options options = Plain();
  options.quiet = true;
  return options;
}

// A small document of every part: two rows, one failure, a summary.
void WriteDocument(Report& report) {
  const std::vector<std::wstring> views = {L"32", L"64"};
  report.Head({{"wow64", Value::Bool(true)}, {"views", Value::Texts(views)}}, L"head line\n");
  report.BeginRows("results", {"name", "size"});
  report.Row({{"size", Value::Text(L"1 KB")}, {"name", Value::Text(L"a,\"b\"")}, {"count", Value::Count(7)}},
             [] { return std::wstring(L"row a\n"); });
  report.Row({{"name", Value::Text(L"quiet row")}, {"size", Value::Null()},
              {"detail", Value::Object({{"code", Value::Count(2)}, {"ok", Value::Bool(false)}})}},
             [] { return std::wstring(); });
  report.Failure({{"name", Value::Text(L"gone")}, {"error", Value::Text(L"no such file")}},
                 L"cannot read gone: no such file");
  report.Summary({{"rows", Value::Count(3)}, {"seconds", Value::Real(0.5)}}, L"3 rows\n");
  report.End();
}

TEST(Report, JsonIsOneDocumentOfHeadRowsAndSummary) {
  Streams s;
  Report report(ReportFormat::Json, Plain(), s.io, "test");
  WriteDocument(report);
  EXPECT_EQ(s.out.bytes,
            "{\"command\":\"test\",\"format_version\":1,\"program\":\"prog\",\"program_version\":\"1.2.3\","
            "\"wow64\":true,\"views\":[\"32\",\"64\"],\"results\":["
            "{\"size\":\"1 KB\",\"name\":\"a,\\\"b\\\"\",\"count\":7},"
            "{\"name\":\"quiet row\",\"size\":null,\"detail\":{\"code\":2,\"ok\":false}},"
            "{\"name\":\"gone\",\"error\":\"no such file\"}],"
            "\"summary\":{\"rows\":3,\"seconds\":0.5}}\n");
  EXPECT_EQ(s.err.bytes, "");
  // --quiet changes nothing in a document.
  Streams quiet;
  Report quietReport(ReportFormat::Json, Quiet(), quiet.io, "test");
  WriteDocument(quietReport);
  EXPECT_EQ(quiet.out.bytes, s.out.bytes);
}

TEST(Report, JsonLinesIsOneObjectALineEachOutWhenItIsMade) {
  Streams s;
  Report report(ReportFormat::JsonLines, Plain(), s.io, "test");
  report.Head({{"wow64", Value::Bool(true)}}, L"head line\n");
  const std::string head =
      "{\"record\":\"head\",\"command\":\"test\",\"format_version\":1,\"program\":\"prog\","
      "\"program_version\":\"1.2.3\",\"wow64\":true}\n";
  EXPECT_EQ(s.out.bytes, head);
  report.BeginRows("results", {"name"});
  report.Row({{"name", Value::Text(L"a\nb")}}, [] { return std::wstring(L"row a\n"); });
  // The row is out, and flushed, before the next is made.
  const std::string row = "{\"record\":\"results\",\"name\":\"a\\nb\"}\n";
  EXPECT_EQ(s.out.bytes, head + row);
  EXPECT_EQ(s.out.flushes, 2);
  report.Failure({{"name", Value::Text(L"gone")}, {"error", Value::Text(L"no such file")}}, L"cannot read gone");
  report.Summary({{"rows", Value::Count(2)}}, L"2 rows\n");
  report.End();
  EXPECT_EQ(s.out.bytes, head + row + "{\"record\":\"results\",\"name\":\"gone\",\"error\":\"no such file\"}\n" +
                             "{\"record\":\"summary\",\"rows\":2}\n");
  EXPECT_EQ(s.err.bytes, "");
}

TEST(Report, CsvHasItsColumnsInTheirOrderAndTheSummaryOnStandardError) {
  Streams s;
  Report report(ReportFormat::Csv, Plain(), s.io, "test");
  WriteDocument(report);
  // The fields by column name; a column a row does not fill is empty.
  EXPECT_EQ(s.out.bytes, "name,size\r\n\"a,\"\"b\"\"\",1 KB\r\nquiet row,\r\ngone,\r\n");
  EXPECT_EQ(s.err.bytes, "3 rows\n");
  Streams quiet;
  Report quietReport(ReportFormat::Csv, Quiet(), quiet.io, "test");
  WriteDocument(quietReport);
  EXPECT_EQ(quiet.out.bytes, s.out.bytes);
  EXPECT_EQ(quiet.err.bytes, "");
}

TEST(Report, TextHasEachPartsLinesAndFailuresOnStandardError) {
  Streams s;
  Report report(ReportFormat::Text, Plain(), s.io, "test");
  WriteDocument(report);
  EXPECT_EQ(s.out.bytes, "head line\nrow a\n3 rows\n");
  EXPECT_EQ(s.err.bytes, "refcheck: cannot read gone: no such file\n");
  // What came before a failure is on its way before the failure is told.
  EXPECT_GE(s.out.flushes, 1);
  Streams quiet;
  Report quietReport(ReportFormat::Text, Quiet(), quiet.io, "test");
  WriteDocument(quietReport);
  EXPECT_EQ(quiet.out.bytes, "head line\nrow a\n");
}

// A long document goes out in pieces as it grows, and the pieces are the
// document.
TEST(Report, LongJsonGoesOutInPiecesThatMakeTheWholeDocument) {
  Streams s;
  Report report(ReportFormat::Json, Plain(), s.io, "test");
  report.Head({});
  report.BeginRows("results");
  const std::wstring text(1000, L'x');
  size_t written = 0;
  for (int i = 0; i < 200; ++i) {
    report.Row({{"text", Value::Text(text)}}, [] { return std::wstring(); });
    if (i == 100) written = s.out.bytes.size();
  }
  report.End();
  EXPECT_GT(written, 64u * 1024) << "nothing written before the end";
  std::string expected =
      "{\"command\":\"test\",\"format_version\":1,\"program\":\"prog\",\"program_version\":\"1.2.3\",\"results\":[";
  for (int i = 0; i < 200; ++i) expected += std::string(i ? "," : "") + "{\"text\":\"" + ToUtf8(text) + "\"}";
  EXPECT_EQ(s.out.bytes, expected + "]}\n");
}

}  // namespace
}  // namespace host
