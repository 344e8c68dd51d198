// The host's text conversions and output encoders: what reaches a file, a
// pipe, a JSON reader or a spreadsheet must be the registry's text exactly.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "csv.h"
#include "json_writer.h"
#include "text.h"

namespace host {
namespace {

TEST(Utf8, RoundTripsEveryPlaneAndReplacesLoneSurrogates) {
  struct Case {
    std::wstring text;
    std::string utf8;
  };
  const Case cases[] = {
      {L"C:\\Program Files\\app.exe", "C:\\Program Files\\app.exe"},
      {L"C:\\Users\\J\x00FCrgen\\\x65E5\x672C.exe", "C:\\Users\\J\xC3\xBCrgen\\\xE6\x97\xA5\xE6\x9C\xAC.exe"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // U+1F600, a surrogate pair
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ToUtf8(c.text), c.utf8);
    EXPECT_EQ(FromUtf8(c.utf8), c.text);
  }
  // A lone surrogate cannot be written in UTF-8: one U+FFFD, the rest kept.
  EXPECT_EQ(ToUtf8(L"a\xD800" L"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToUtf8(L"a\xDC00"), "a\xEF\xBF\xBD");
}

TEST(Utf8, MalformedBytesAreFoundAndReplacedOneEachWhereThisProgramDecodes) {
  const struct {
    std::string bytes;
    std::wstring text;  // as FromUtf8 decodes it
    size_t badOffset;   // where IsValidUtf8 stops
  } cases[] = {
      {"a\xFF" "b", L"a\xFFFD" L"b", 1},
      {"\xC0\xAF", L"\xFFFD\xFFFD", 0},              // overlong "/"
      {"ab\xED\xA0\x80", L"ab\xFFFD\xFFFD\xFFFD", 2},  // an encoded surrogate
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD", 0},  // above U+10FFFF
      {"\xE6\x97", L"\xFFFD\xFFFD", 0},              // cut short at the end
      {"\xE6" "A", L"\xFFFD" L"A", 0},               // a valid character right after
      {"f\xFCr.txt", L"f\xFFFDr.txt", 1},             // Latin-1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FromUtf8(c.bytes), c.text);
    size_t bad = 99;
    EXPECT_FALSE(IsValidUtf8(c.bytes, bad));
    EXPECT_EQ(bad, c.badOffset);
  }
  size_t bad = 99;
  EXPECT_TRUE(IsValidUtf8("C:\\J\xC3\xBCrgen\\\xF0\x9F\x98\x80.exe", bad));
  EXPECT_TRUE(IsValidUtf8("", bad));
  EXPECT_EQ(bad, 99u);
}

TEST(Text, PlainAndCsvEscapeShowEveryCodeUnitOnOneLine) {
  const struct {
    std::wstring text;
    std::wstring shown;
  } cases[] = {
      {L"C:\\tools\\x.exe", L"C:\\tools\\x.exe"},  // backslashes stay as they are
      {L"a\tb\r\nc", L"a\\x{0009}b\\x{000D}\\x{000A}c"},
      {std::wstring(L"a\0b", 3), L"a\\x{0000}b"},
      {L"\x7F\x85\x9F\xA0", L"\\x{007F}\\x{0085}\\x{009F}\xA0"},
      {L"a\xD800" L"b", L"a\\x{D800}b"},          // a lone high surrogate
      {L"\xDC00\xD800", L"\\x{DC00}\\x{D800}"},   // halves in the wrong order
      {L"\xD83D\xDE00", L"\xD83D\xDE00"},          // a pair is one character
      {L"\xFFFD", L"\xFFFD"},                      // a real replacement character
      // Text that looks like an escape is escaped, so every "\x{" shown
      // starts one: C:\x{41} and C:<U+0041> can never look alike.
      {L"C:\\x{41}", L"C:\\x{005C}x{41}"},
      {L"C:\\x\\{", L"C:\\x\\{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.shown));
    EXPECT_EQ(EscapeControlChars(c.text), c.shown);
  }
  EXPECT_EQ(Hex64(0x6C40DF5F0B497347ull), L"0x6C40DF5F0B497347");
  EXPECT_EQ(Hex64(0), L"0x0000000000000000");
}

TEST(Csv, QuotesOnlyWhatNeedsItAndWritesNoControlCharacter) {
  const struct {
    std::wstring field;
    std::string csv;
  } cases[] = {
      {L"C:\\a.exe", "C:\\a.exe"},
      {L"", ""},
      {L"\"C:\\a b\\c.exe\" /x", "\"\"\"C:\\a b\\c.exe\"\" /x\""},
      {L"a,b", "\"a,b\""},
      {L"line\r\nbreak", "line\\x{000D}\\x{000A}break"},
      {std::wstring(L"nul\0here", 8), "nul\\x{0000}here"},
      {L"half\xDBFF", "half\\x{DBFF}"},
      {L" leading", "\" leading\""},
      {L"\x00FC", "\xC3\xBC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    EXPECT_EQ(CsvField(c.field), c.csv);
  }
  EXPECT_EQ(CsvRecord({L"a", L"b,c", L""}), "a,\"b,c\",\r\n");
}

TEST(Json, WriterProducesADocumentThatParsesBackToTheSameText) {
  // Every control character, quotes, backslashes and non-ASCII text.
  std::wstring nasty = L"\"C:\\x\\y.exe\" /a\t\x00FC\xD83D\xDE00";
  for (wchar_t c = 0; c < 0x20; ++c) nasty += c;
  nasty += L'\x7F';
  JsonWriter json;
  json.BeginObject();
  json.Key("text").String(nasty);
  json.Key("list").BeginArray();
  json.Number(uint64_t{18446744073709551615u});
  json.Bool(false);
  json.Null();
  json.BeginObject();
  json.EndObject();
  json.EndArray();
  json.Key("rate").Number(1.5);
  json.EndObject();

  const nlohmann::json parsed = nlohmann::json::parse(json.Text());
  EXPECT_EQ(parsed["text"].get<std::string>(), ToUtf8(nasty));
  EXPECT_EQ(parsed["list"][0].get<uint64_t>(), 18446744073709551615u);
  EXPECT_EQ(parsed["list"][1], false);
  EXPECT_TRUE(parsed["list"][2].is_null());
  EXPECT_TRUE(parsed["list"][3].is_object());
  EXPECT_DOUBLE_EQ(parsed["rate"].get<double>(), 1.5);
  // One document, one line: nothing raw that would break a line-based reader.
  EXPECT_EQ(json.Text().find('\n'), json.Text().size() - 1);
}

TEST(Json, LoneSurrogatesAreEscapedSoTheExactTextComesBack) {
  // UTF-8 cannot hold half of a surrogate pair; JSON's \u escape can, and a
  // pair stays one character in UTF-8.
  EXPECT_EQ(JsonQuote(std::wstring_view(L"a\xD800" L"b")), "\"a\\ud800b\"");
  EXPECT_EQ(JsonQuote(std::wstring_view(L"\xDFFF\xD83D\xDE00\xDBFF")), "\"\\udfff\xF0\x9F\x98\x80\\udbff\"");
  EXPECT_EQ(JsonQuote(std::wstring_view(L"C:\\\x00FC\t")), "\"C:\\\\\xC3\xBC\\t\"");
  // Without lone surrogates the document is plain UTF-8 that any parser reads.
  JsonWriter json;
  json.BeginObject();
  json.Key("name").String(L"x\xD83D\xDE00y");
  json.EndObject();
  EXPECT_EQ(nlohmann::json::parse(json.Text())["name"], "x\xF0\x9F\x98\x80y");
}


}  // namespace
}  // namespace host
