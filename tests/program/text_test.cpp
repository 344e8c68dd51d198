// The host's text conversions and output encoders: what reaches a file, a
// pipe, a JSON reader or a spreadsheet must be the registry's text exactly.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "output_csv.h"
#include "output_json.h"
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

TEST(Utf8, MalformedBytesBecomeOneReplacementEachAndTheRestSurvives) {
  const struct {
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"a\xFF" "b", L"a\xFFFD" L"b"},
      {"\xC0\xAF", L"\xFFFD\xFFFD"},              // overlong "/"
      {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},    // an encoded surrogate
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
      {"\xE6\x97", L"\xFFFD\xFFFD"},              // cut short at the end
      {"\xE6" "A", L"\xFFFD" L"A"},               // a valid character right after
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FromUtf8(c.bytes), c.text);
  }
}

TEST(InputDecoding, HonoursByteOrderMarksAndSplitsLines) {
  EXPECT_EQ(DecodeInputBytes(std::string("\xFF\xFE" "a\0\xFC\0", 6)), L"a\x00FC");
  EXPECT_EQ(DecodeInputBytes(std::string("\xFE\xFF\0a\0\xFC", 6)), L"a\x00FC");
  EXPECT_EQ(DecodeInputBytes("\xEF\xBB\xBF" "a\xC3\xBC"), L"a\x00FC");
  EXPECT_EQ(DecodeInputBytes("a\xC3\xBC"), L"a\x00FC");
  // An odd last byte of UTF-16 is not silently dropped.
  EXPECT_EQ(DecodeInputBytes(std::string("\xFF\xFE" "a\0b", 5)), L"a\xFFFD");

  const std::vector<std::wstring> expected = {L"C:\\a.exe", L"  \"C:\\b c\\d.exe\" /x", L"e"};
  EXPECT_EQ(SplitInputLines(L"C:\\a.exe\r\n\r\n  \"C:\\b c\\d.exe\" /x\n \t \ne"), expected);
  EXPECT_EQ(SplitInputLines(L"e\n"), std::vector<std::wstring>{L"e"});
  EXPECT_TRUE(SplitInputLines(L"").empty());
}

TEST(Csv, QuotesOnlyWhatNeedsItAndDoublesQuotes) {
  const struct {
    std::wstring field;
    std::string csv;
  } cases[] = {
      {L"C:\\a.exe", "C:\\a.exe"},
      {L"", ""},
      {L"\"C:\\a b\\c.exe\" /x", "\"\"\"C:\\a b\\c.exe\"\" /x\""},
      {L"a,b", "\"a,b\""},
      {L"line\r\nbreak", "\"line\r\nbreak\""},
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

TEST(Text, PlainOutputKeepsOneValueOnOneLine) {
  EXPECT_EQ(EscapeControlChars(L"a\tb\r\nc\x01\x7F" L"\x00FC"), L"a\\tb\\r\\nc\\x01\\x7F\x00FC");
  EXPECT_EQ(Hex64(0x6C40DF5F0B497347ull), L"0x6C40DF5F0B497347");
  EXPECT_EQ(Hex64(0), L"0x0000000000000000");
}

}  // namespace
}  // namespace host
