// The XML reader: the encodings task files come in, every construct of the
// format passed over correctly, and what is not well-formed refused (never
// guessed at, never a crash or an unbounded recursion).
#include "xml_reader.h"

#include <gtest/gtest.h>

#include "reference_printer.h"

namespace host {
namespace {

std::string Utf16Le(const std::wstring& text, bool bom) {
  std::string bytes = bom ? std::string("\xFF\xFE") : std::string();
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

std::string Utf16Be(const std::wstring& text) {
  std::string bytes("\xFE\xFF");
  for (wchar_t c : text) {
    bytes += static_cast<char>((c >> 8) & 0xFF);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

TEST(XmlBytes, TheEncodingsTaskFilesComeIn) {
  const std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Task>C:\\J\x00FCrgen\\\x65E5.exe</Task>";
  const std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Task>C:\\J\xC3\xBCrgen\\\xE6\x97\xA5.exe</Task>";
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"UTF-16LE with a mark", Utf16Le(text, true)},
      {"UTF-16LE without a mark", Utf16Le(text, false)},
      {"UTF-16BE with a mark", Utf16Be(text)},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8},
      // The declaration says UTF-16 but the bytes are UTF-8: the bytes win
      // only where the declaration allows them (below); here the declaration
      // names UTF-16 and the text is not ASCII, so it is refused.
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::wstring decoded, error;
    ASSERT_TRUE(DecodeXmlBytes(c.bytes, decoded, error)) << Ascii(error);
    EXPECT_EQ(decoded, text);
  }
  std::wstring decoded, error;
  EXPECT_FALSE(DecodeXmlBytes(utf8, decoded, error));
  // Without a declaration 8-bit text is UTF-8; a supplementary character
  // becomes a surrogate pair.
  ASSERT_TRUE(DecodeXmlBytes("<a>\xF0\x9F\x98\x80</a>", decoded, error));
  EXPECT_EQ(decoded, std::wstring(L"<a>\xD83D\xDE00</a>"));
  // Another declared encoding is read when it is all ASCII.
  ASSERT_TRUE(DecodeXmlBytes("<?xml version='1.0' encoding='windows-1252'?><a>x</a>", decoded, error));
  EXPECT_EQ(decoded, L"<?xml version='1.0' encoding='windows-1252'?><a>x</a>");
}

TEST(XmlBytes, WhatIsNotTextInItsEncodingIsRefused) {
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"odd UTF-16", std::string("\xFF\xFE<\0a", 5)},
      {"a stray byte", "<a>\xFF</a>"},
      {"an overlong form", "<a>\xC0\xAF</a>"},
      {"an encoded surrogate", "<a>\xED\xA0\x80</a>"},
      {"beyond U+10FFFF", "<a>\xF4\x90\x80\x80</a>"},
      {"cut short", "<a>\xE6\x97"},
      {"Latin-1 declared, not ASCII", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xFC</a>"},
  };
  for (const auto& c : kCases) {
    std::wstring decoded, error;
    EXPECT_FALSE(DecodeXmlBytes(c.bytes, decoded, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(XmlReader, ReadsElementsAndPassesOverEverythingElse) {
  const std::wstring text =
      L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
      L"<!DOCTYPE Task [ <!ELEMENT Task ANY> <!-- ] > --> ]>\r\n"
      L"<!-- a comment with <Task> in it -->\r\n"
      L"<t:Task version='1.2' xmlns:t=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
      L"  <t:Actions Context=\"Author > Other\">\r\n"
      L"    <t:Exec id=\"a\"><t:Command>C:\\a&amp;b\\x.exe</t:Command>"
      L"<t:Arguments>&lt;&gt;&quot;&apos;&#65;&#x42;&#x1F600;<![CDATA[<raw & text>]]></t:Arguments></t:Exec>\r\n"
      L"    <t:Empty/><t:Empty2 a=\"1\" />\r\n"
      L"  </t:Actions>\r\n"
      L"</t:Task>\r\n<!-- after -->\r\n";
  const XmlDocument doc = ParseXml(text);
  ASSERT_TRUE(doc.ok) << Ascii(doc.error) << " at " << doc.errorOffset;
  EXPECT_EQ(doc.root.name, L"Task");
  const XmlElement* actions = doc.root.Child(L"Actions");
  ASSERT_NE(actions, nullptr);
  ASSERT_EQ(actions->children.size(), 3u);
  EXPECT_EQ(actions->children[1].name, L"Empty");
  EXPECT_EQ(actions->children[2].name, L"Empty2");
  const XmlElement& exec = actions->children[0];
  EXPECT_EQ(exec.Child(L"Command")->text, L"C:\\a&b\\x.exe");
  EXPECT_EQ(exec.Child(L"Arguments")->text, std::wstring(L"<>\"'AB\xD83D\xDE00<raw & text>"));
  EXPECT_EQ(doc.root.Child(L"Nothing"), nullptr);
  // Line ends read as LF.
  const XmlDocument lines = ParseXml(L"<a>x\r\ny\rz</a>");
  ASSERT_TRUE(lines.ok);
  EXPECT_EQ(lines.root.text, L"x\ny\nz");
}

TEST(XmlReader, WhatIsNotWellFormedIsRefusedWithWhereAndWhy) {
  const struct {
    const wchar_t* text;
    size_t offset;  // where the fault is
  } kCases[] = {
      {L"", 0},
      {L"   ", 3},
      {L"text", 0},
      {L"<a>", 3},
      {L"<a></b>", 3},
      {L"</a>", 0},
      {L"<a></a><b/>", 7},
      {L"<a/>x", 4},
      {L"<a>&unknown;</a>", 3},
      {L"<a>&amp</a>", 3},
      {L"<a>&#0;</a>", 3},
      {L"<a>&#xD800;</a>", 3},
      {L"<a>&#x110000;</a>", 3},
      {L"<a>&#12a;</a>", 3},
      {L"<a>&#;</a>", 3},
      {L"<a b></a>", 4},
      {L"<a b=c></a>", 5},
      {L"<a b=\"c></a>", 5},
      {L"<a b=\"<\"></a>", 5},
      {L"<a /x></a>", 3},
      {L"<>", 1},
      {L"<a><!-- x</a>", 7},
      {L"<a><![CDATA[x</a>", 3},
      {L"<![CDATA[x]]><a/>", 0},
      {L"<?xml version=\"1.0\"", 0},
      {L"<a><!DOCTYPE a></a>", 3},
      {L"<!DOCTYPE a [ <a>", 17},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Ascii(c.text));
    const XmlDocument doc = ParseXml(c.text);
    EXPECT_FALSE(doc.ok);
    EXPECT_FALSE(doc.error.empty());
    EXPECT_EQ(doc.errorOffset, c.offset) << Ascii(doc.error);
  }
}

TEST(XmlReader, DepthIsBoundedAndDeepInputNeitherRecursesNorCrashes) {
  std::wstring ok, deep;
  for (size_t i = 0; i < kMaxXmlDepth; ++i) ok += L"<a>";
  for (size_t i = 0; i < kMaxXmlDepth; ++i) ok += L"</a>";
  EXPECT_TRUE(ParseXml(ok).ok);
  // A million open elements: refused at the bound, at once.
  for (int i = 0; i < 1000000; ++i) deep += L"<a>";
  const XmlDocument doc = ParseXml(deep);
  EXPECT_FALSE(doc.ok);
  EXPECT_EQ(doc.errorOffset, 3 * kMaxXmlDepth);
}

}  // namespace
}  // namespace host
