// Reading back what the report writer wrote: every text exactly as it went
// out, and what is not JSON refused with where it went wrong.
#include <gtest/gtest.h>

#include "errors.h"
#include "json_reader.h"
#include "json_writer.h"
#include "text.h"

namespace host {
namespace {

// Sends each text through JsonWriter and back through ParseJsonValues, with a number, a bool and a
// null beside it in a list, then parses line-separated input written by hand.
TEST(JsonReader, ReadsBackEveryTextTheWriterWrites) {
  // Lone surrogates have no valid UTF-8 form, so they test that a text survives even where plain
  // encoding cannot carry it. The explicit length 6 keeps the embedded NUL and the "in" after it.
  const std::wstring texts[] = {
      L"", L"C:\\Program Files\\a \"b\".exe", L"tab\tnew\nline\x0001", L"lone \xD800 high", L"lone \xDFFF low",
      L"pair \xD83D\xDE00", L"\x00FC\x20AC/", std::wstring(L"nul\0in", 6),
  };
  for (const std::wstring& text : texts) {
    JsonWriter json;
    json.BeginObject();
    json.Key("text").String(text);
    json.Key("list").BeginArray();
    json.Number(uint64_t{12});
    json.Bool(false);
    json.Null();
    json.EndArray();
    json.EndObject();
    const std::vector<JsonValue> values = ParseJsonValues(json.Text());
    // ASSERT rather than EXPECT: the lines below index into the vector and must not run on an
    // empty one.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].TextOf("text"), text) << json.Text();
    const JsonValue* list = values[0].Member("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(list->items[0].number, 12);
    EXPECT_EQ(list->items[1].kind, JsonValue::Kind::Bool);
    EXPECT_FALSE(list->items[1].boolean);
    EXPECT_EQ(list->items[2].kind, JsonValue::Kind::Null);
  }
  // JSON Lines: one value a line; escapes the writer does not use.
  const std::vector<JsonValue> lines = ParseJsonValues("{\"a\":true}\r\n{\"a\":\"\\/\\u00e9\\b\"}\n");
  // The CRLF between the objects and the final newline add no values of their own.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].Member("a")->boolean);
  EXPECT_EQ(lines[1].TextOf("a"), L"/\x00E9\b");
}

// Positions count from 1: in {"a":} the brace is byte 6. Input that breaks off is reported one
// past its end, so the four bytes of [1,2 give byte 5.
TEST(JsonReader, RefusesWhatIsNotJson) {
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"{\"a\":}", "not JSON at byte 6: unexpected character"},
      {"[1,2", "not JSON at byte 5: expected ']'"},
      {"\"open", "not JSON at byte 6: a string has no end"},
      {"\"a\nb\"", "not JSON at byte 3: a control character in a string"},
      {"\"\\x\"", "not JSON at byte 3: an unknown escape in a string"},
      {"\"\\u12G4\"", "not JSON at byte 7: \\u needs four hexadecimal digits"},
      {"\"\xC3\x28\"", "not JSON at byte 4: a string is not valid UTF-8"},
      {"{\"a\" 1}", "not JSON at byte 6: expected ':'"},
      {"tru", "not JSON at byte 1: unexpected character"},
      {"1.2.3", "not JSON at byte 6: not a number"},
      {std::string(100, '['), "not JSON at byte 66: nested too deep"},
  };
  for (const auto& c : cases) {
    // Stays in place when nothing is thrown, so wrongly accepted input fails the comparison below.
    std::string message = "(accepted)";
    try {
      ParseJsonValues(c.bytes);
    } catch (const RuntimeError& e) {
      message = ToUtf8(e.message);
    }
    EXPECT_EQ(message, c.message) << c.bytes;
  }
}

}  // namespace
}  // namespace host
