#include "base/wide_string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

std::u16string Str(const CString& s) { return std::u16string(s.c_str(), s.GetLength()); }

// Text in a heap block of exactly its size plus the NUL, so that the address
// sanitizer reports any read past the terminator.
class HeapText {
 public:
  explicit HeapText(std::u16string_view text) : chars_(new char16_t[text.size() + 1]) {
    text.copy(chars_.get(), text.size());
    chars_[text.size()] = u'\0';
  }
  operator const char16_t*() const { return chars_.get(); }

 private:
  std::unique_ptr<char16_t[]> chars_;
};

CString Make(std::u16string_view text) {
  return CString(text.data(), static_cast<int>(text.size()));
}

const char16_t* ResourceId(uintptr_t id) { return reinterpret_cast<const char16_t*>(id); }

// --- Construction --------------------------------------------------------

TEST(CStringConstruct, FromTextCountAndCharacter) {
  struct Case {
    const char* name;
    std::function<CString()> make;
    std::u16string expected;
  };
  const Case cases[] = {
      {"default", [] { return CString(); }, u""},
      {"null pointer", [] { return CString(static_cast<const char16_t*>(nullptr)); }, u""},
      {"empty text", [] { return CString(u""); }, u""},
      {"text", [] { return CString(HeapText(u"abc")); }, u"abc"},
      {"counted text keeps its NULs",
       [] { return CString(u"a\0b\0", 4); }, std::u16string(u"a\0b\0", 4)},
      {"counted text stops at the count", [] { return CString(u"abcdef", 3); }, u"abc"},
      {"count 0 does not read a null pointer", [] { return CString(nullptr, 0); }, u""},
      {"one character", [] { return CString(u'x'); }, u"x"},
      {"repeated character", [] { return CString(u'z', 4); }, u"zzzz"},
      {"repeat 0", [] { return CString(u'z', 0); }, u""},
      {"repeated NUL is text", [] { return CString(u'\0', 2); }, std::u16string(2, u'\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString s = c.make();
    EXPECT_EQ(Str(s), c.expected);
    EXPECT_EQ(s.GetLength(), static_cast<int>(c.expected.size()));
    EXPECT_EQ(s.IsEmpty(), c.expected.empty());
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_EQ(s.c_str()[s.GetLength()], u'\0');
  }
}

// Windows callers pass resource identifiers in the pointer; reading them would
// crash, so any read of that memory would end this test.
TEST(CStringConstruct, ResourceIdentifiersGiveEmptyWithoutReading) {
  for (uintptr_t id : {uintptr_t{1}, uintptr_t{0x1234}, uintptr_t{65535}}) {
    SCOPED_TRACE(id);
    const char16_t* p = ResourceId(id);
    EXPECT_TRUE(CString(p).IsEmpty());

    CString assigned(u"before");
    assigned = p;
    EXPECT_TRUE(assigned.IsEmpty());

    CString appended(u"kept");
    appended += p;
    EXPECT_EQ(Str(appended), u"kept");
    EXPECT_EQ(Str(appended + p), u"kept");
    EXPECT_EQ(Str(p + appended), u"kept");
    EXPECT_TRUE(CString() == p);
    EXPECT_EQ(appended.Find(p), 0);
    EXPECT_EQ(appended.Replace(p, u"x"), 0);
    EXPECT_EQ(appended.Replace(u"e", p), 1);
    EXPECT_EQ(Str(appended), u"kpt");

    EXPECT_THROW(CString(p, 3), CStringInvalidArgument);
  }
}

TEST(CStringConstruct, CopyMoveAndAssign) {
  CString a(u"alpha");
  CString b(a);
  EXPECT_EQ(Str(b), u"alpha");
  EXPECT_EQ(b.c_str(), a.c_str()) << "a copy shares the buffer";

  CString moved(std::move(b));
  EXPECT_EQ(Str(moved), u"alpha");
  EXPECT_TRUE(b.IsEmpty());  // NOLINT(bugprone-use-after-move): documented state

  CString& self = moved;
  moved = self;
  EXPECT_EQ(Str(moved), u"alpha");
  moved = std::move(self);
  EXPECT_EQ(Str(moved), u"alpha");

  // Assigning text that lives in the string's own buffer.
  moved = moved.c_str() + 2;
  EXPECT_EQ(Str(moved), u"pha");
  moved = u'q';
  EXPECT_EQ(Str(moved), u"q");
  moved.Empty();
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(Str(a), u"alpha");
}

// --- Comparison ----------------------------------------------------------

TEST(CStringCompare, EqualityIsExactAndCaseSensitive) {
  struct Case {
    std::u16string left;
    std::u16string right;
    bool equal;
  };
  const Case cases[] = {
      {u"", u"", true},
      {u"abc", u"abc", true},
      {u"abc", u"ABC", false},
      {u"abc", u"ab", false},
      {u"ab", u"abc", false},
      {u"", u"a", false},
      {u"\u00E9", u"e", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left.begin(), c.left.end()) + " / " +
                 std::string(c.right.begin(), c.right.end()));
    const CString l = Make(c.left);
    const CString r = Make(c.right);
    const HeapText rText(c.right);
    EXPECT_EQ(l == r, c.equal);
    EXPECT_EQ(l != r, !c.equal);
    EXPECT_EQ(l == rText, c.equal);
    EXPECT_EQ(rText == l, c.equal);
    EXPECT_EQ(l != rText, !c.equal);
    EXPECT_EQ(rText != l, !c.equal);
  }
}

TEST(CStringCompare, NulInsideTheStringNeverMatchesTheTextEnd) {
  const CString withNul(u"ab\0cd", 5);
  EXPECT_FALSE(withNul == HeapText(u"ab"));  // the walk must stop at the text's NUL
  EXPECT_FALSE(withNul == CString(u"ab"));
  EXPECT_TRUE(withNul == CString(u"ab\0cd", 5));
  EXPECT_FALSE(withNul == CString(u"ab\0ce", 5));
  EXPECT_FALSE(CString(u"ab") == CString(u"ab\0", 3));
}

// --- Searching -----------------------------------------------------------

TEST(CStringFind, Substring) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string sub;
    int start;
    int expected;
  };
  const Case cases[] = {
      {"at the front", u"abcabc", u"abc", 0, 0},
      {"second match from start", u"abcabc", u"abc", 1, 3},
      {"match ending at the end", u"abcabc", u"bc", 4, 4},
      {"none after start", u"abcabc", u"abc", 4, -1},
      {"missing", u"abcabc", u"abd", 0, -1},
      {"longer than the text", u"ab", u"abc", 0, -1},
      {"case-sensitive", u"Hello", u"hello", 0, -1},
      {"empty sub at start", u"abc", u"", 2, 2},
      {"empty sub at end", u"abc", u"", 3, 3},
      {"empty sub past end", u"abc", u"", 4, -1},
      {"start past the end", u"abc", u"c", 10, -1},
      {"start at INT_MAX", u"abc", u"c", INT_MAX, -1},
      {"empty text, empty sub", u"", u"", 0, 0},
      {"empty text", u"", u"a", 0, -1},
      {"partial match then real one", u"aaab", u"aab", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString s = Make(c.text);
    EXPECT_EQ(s.Find(HeapText(c.sub), c.start), c.expected);
    EXPECT_EQ(s.Find(Make(c.sub), c.start), c.expected);
  }
}

TEST(CStringFind, Character) {
  struct Case {
    std::u16string text;
    char16_t ch;
    int start;
    int expected;
  };
  const Case cases[] = {
      {u"banana", u'a', 0, 1},  {u"banana", u'a', 2, 3}, {u"banana", u'a', 6, -1},
      {u"banana", u'b', 1, -1}, {u"banana", u'n', 5, -1}, {u"", u'a', 0, -1},
      {u"banana", u'A', 0, -1}, {std::u16string(u"a\0b", 3), u'\0', 0, 1},
      {u"banana", u'\0', 0, -1},  // the terminator is not part of the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " ch=" + std::to_string(c.ch) +
                 " start=" + std::to_string(c.start));
    EXPECT_EQ(Make(c.text).Find(c.ch, c.start), c.expected);
  }
}

TEST(CStringFind, CStringFormMatchesNulsInsideTheSubstring) {
  const CString s(u"x\0y-x\0z", 7);
  EXPECT_EQ(s.Find(CString(u"x\0z", 3)), 4);
  EXPECT_EQ(s.Find(u"x"), 0);
  EXPECT_EQ(s.Find(CString(u"x\0z", 3), 5), -1);
}

// --- Substrings ----------------------------------------------------------

TEST(CStringSubstring, ClampedCounts) {
  const CString s(u"abcdef");
  struct Case {
    const char* name;
    std::function<CString()> take;
    std::u16string expected;
  };
  const Case cases[] = {
      {"Left 0", [&] { return s.Left(0); }, u""},
      {"Left 2", [&] { return s.Left(2); }, u"ab"},
      {"Left all", [&] { return s.Left(6); }, u"abcdef"},
      {"Left clamped", [&] { return s.Left(INT_MAX); }, u"abcdef"},
      {"Right 0", [&] { return s.Right(0); }, u""},
      {"Right 2", [&] { return s.Right(2); }, u"ef"},
      {"Right clamped", [&] { return s.Right(100); }, u"abcdef"},
      {"Mid from 0", [&] { return s.Mid(0); }, u"abcdef"},
      {"Mid from 4", [&] { return s.Mid(4); }, u"ef"},
      {"Mid from the end", [&] { return s.Mid(6); }, u""},
      {"Mid with count", [&] { return s.Mid(1, 3); }, u"bcd"},
      {"Mid count 0", [&] { return s.Mid(2, 0); }, u""},
      {"Mid count clamped", [&] { return s.Mid(4, 100); }, u"ef"},
      {"Mid count INT_MAX", [&] { return s.Mid(5, INT_MAX); }, u"f"},
      {"Mid count at the end", [&] { return s.Mid(6, 5); }, u""},
      {"Left of empty", [] { return CString().Left(3); }, u""},
      {"Right of empty", [] { return CString().Right(3); }, u""},
      {"Mid of empty", [] { return CString().Mid(0, 3); }, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString part = c.take();
    EXPECT_EQ(Str(part), c.expected);
    EXPECT_EQ(part.c_str()[part.GetLength()], u'\0');
  }
  EXPECT_EQ(Str(s), u"abcdef");
}

// --- Changing ------------------------------------------------------------

TEST(CStringReplace, Text) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string oldText;
    std::u16string newText;
    std::u16string expected;
    int count;
  };
  const Case cases[] = {
      {"same length", u"a-b-c", u"-", u"+", u"a+b+c", 2},
      {"grows", u"a-b", u"-", u"<->", u"a<->b", 1},
      {"shrinks", u"a<->b<->", u"<->", u"-", u"a-b-", 2},
      {"deletes", u"xaxbx", u"x", u"", u"ab", 3},
      {"deletes everything", u"xxxx", u"xx", u"", u"", 2},
      {"non-overlapping, left to right", u"aaa", u"aa", u"b", u"ba", 1},
      {"replacement holds the old text", u"ab", u"a", u"aa", u"aab", 1},
      {"whole string", u"abc", u"abc", u"z", u"z", 1},
      {"not found", u"abc", u"x", u"y", u"abc", 0},
      {"empty old text", u"abc", u"", u"y", u"abc", 0},
      {"on empty string", u"", u"a", u"b", u"", 0},
      {"case-sensitive", u"Aa", u"a", u"b", u"Ab", 1},
      {"old text longer than the string", u"ab", u"abc", u"x", u"ab", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString s = Make(c.text);
    EXPECT_EQ(s.Replace(HeapText(c.oldText), HeapText(c.newText)), c.count);
    EXPECT_EQ(Str(s), c.expected);
    EXPECT_EQ(s.c_str()[s.GetLength()], u'\0');
  }
}

TEST(CStringReplace, ArgumentsMayPointIntoTheString) {
  CString s(u"abcabc");
  // Both arguments live in the buffer being replaced.
  EXPECT_EQ(s.Replace(s.c_str() + 4, s.c_str()), 2);  // "bc" -> "abcabc"
  EXPECT_EQ(Str(s), u"aabcabcaabcabc");

  CString t(u"xy");
  EXPECT_EQ(t.Replace(u"x", t.c_str()), 1);
  EXPECT_EQ(Str(t), u"xyy");
}

TEST(CStringReplace, Character) {
  struct Case {
    std::u16string text;
    char16_t oldCh;
    char16_t newCh;
    std::u16string expected;
    int count;
  };
  const Case cases[] = {
      {u"banana", u'a', u'o', u"bonono", 3},
      {u"banana", u'x', u'o', u"banana", 0},
      {u"banana", u'a', u'a', u"banana", 3},
      {u"", u'a', u'b', u"", 0},
      {std::u16string(u"a\0a", 3), u'\0', u'-', u"a-a", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CString s = Make(c.text);
    EXPECT_EQ(s.Replace(c.oldCh, c.newCh), c.count);
    EXPECT_EQ(Str(s), c.expected);
  }
}

TEST(CStringDelete, Ranges) {
  struct Case {
    const char* name;
    std::u16string text;
    int index;
    int count;
    std::u16string expected;
  };
  const Case cases[] = {
      {"one from the front", u"abcdef", 0, 1, u"bcdef"},
      {"middle", u"abcdef", 2, 2, u"abef"},
      {"up to the end", u"abcdef", 4, 2, u"abcd"},
      {"count clamped", u"abcdef", 4, 100, u"abcd"},
      {"count INT_MAX", u"abcdef", 1, INT_MAX, u"a"},
      {"everything", u"abcdef", 0, 6, u""},
      {"count 0", u"abcdef", 3, 0, u"abcdef"},
      {"at the end", u"abcdef", 6, 3, u"abcdef"},
      {"empty string", u"", 0, 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString s = Make(c.text);
    EXPECT_EQ(s.Delete(c.index, c.count), static_cast<int>(c.expected.size()));
    EXPECT_EQ(Str(s), c.expected);
    EXPECT_EQ(s.c_str()[s.GetLength()], u'\0');
  }
  CString single(u"xyz");
  EXPECT_EQ(single.Delete(1), 2);  // default count is one character
  EXPECT_EQ(Str(single), u"xz");
}

TEST(CStringTrim, AsciiWhiteSpaceOnly) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string left;
    std::u16string right;
    std::u16string both;
  };
  const Case cases[] = {
      {"spaces", u"  a b  ", u"a b  ", u"  a b", u"a b"},
      {"each ASCII space character", u" \t\n\v\f\rx\r\f\v\n\t ", u"x\r\f\v\n\t ",
       u" \t\n\v\f\rx", u"x"},
      {"nothing to trim", u"abc", u"abc", u"abc", u"abc"},
      {"all space", u" \t ", u"", u"", u""},
      {"empty", u"", u"", u"", u""},
      {"no-break space stays", u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0",
       u"\u00A0x\u00A0"},
      {"ideographic space stays", u"\u3000x ", u"\u3000x ", u"\u3000x", u"\u3000x"},
      {"NUL and other controls stay", std::u16string(u"\0\x1F x", 4),
       std::u16string(u"\0\x1F x", 4), std::u16string(u"\0\x1F x", 4),
       std::u16string(u"\0\x1F x", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString left = Make(c.text);
    CString right = Make(c.text);
    CString both = Make(c.text);
    EXPECT_EQ(Str(left.TrimLeft()), c.left);
    EXPECT_EQ(Str(right.TrimRight()), c.right);
    EXPECT_EQ(Str(both.Trim()), c.both);
    EXPECT_EQ(left.c_str()[left.GetLength()], u'\0');
    EXPECT_EQ(right.c_str()[right.GetLength()], u'\0');
  }
}

TEST(CStringCase, FoldsAsciiLettersOnly) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string upper;
    std::u16string lower;
  };
  const Case cases[] = {
      {"ASCII letters", u"Hello, World 42", u"HELLO, WORLD 42", u"hello, world 42"},
      {"neighbours of the letter ranges", u"@[`{", u"@[`{", u"@[`{"},
      {"range ends", u"azAZ", u"AZAZ", u"azaz"},
      {"e acute", u"\u00E9\u00C9", u"\u00E9\u00C9", u"\u00E9\u00C9"},
      {"dotted capital I", u"\u0130i", u"\u0130I", u"\u0130i"},
      {"dotless small i", u"\u0131I", u"\u0131I", u"\u0131i"},
      {"Kelvin sign", u"\u212Ak", u"\u212AK", u"\u212Ak"},
      {"sharp s", u"\u00DF", u"\u00DF", u"\u00DF"},
      {"full-width letters", u"\uFF21\uFF41", u"\uFF21\uFF41", u"\uFF21\uFF41"},
      {"empty", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString upper = Make(c.text);
    CString lower = Make(c.text);
    EXPECT_EQ(Str(upper.MakeUpperASCII()), c.upper);
    EXPECT_EQ(Str(lower.MakeLowerASCII()), c.lower);
  }
}

TEST(CStringAccess, GetAtSetAtAndIndex) {
  CString s(u"abc");
  EXPECT_EQ(s.GetAt(0), u'a');
  EXPECT_EQ(s[2], u'c');
  s.SetAt(1, u'\u00E9');
  EXPECT_EQ(Str(s), u"a\u00E9c");
  s.SetAt(2, u'\0');  // a NUL set into the text is text, not the end
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s.GetAt(2), u'\0');
}

// --- Concatenation -------------------------------------------------------

TEST(CStringConcat, AllOperandCombinations) {
  const CString ab(u"ab");
  const CString empty;
  struct Case {
    const char* name;
    std::function<CString()> make;
    std::u16string expected;
  };
  const Case cases[] = {
      {"CString + CString", [&] { return ab + CString(u"cd"); }, u"abcd"},
      {"CString + text", [&] { return ab + HeapText(u"cd"); }, u"abcd"},
      {"text + CString", [&] { return HeapText(u"cd") + ab; }, u"cdab"},
      {"CString + char", [&] { return ab + u'c'; }, u"abc"},
      {"char + CString", [&] { return u'c' + ab; }, u"cab"},
      {"empty + CString", [&] { return empty + ab; }, u"ab"},
      {"CString + empty", [&] { return ab + empty; }, u"ab"},
      {"empty + empty", [&] { return empty + empty; }, u""},
      {"null text + CString", [&] { return static_cast<const char16_t*>(nullptr) + ab; }, u"ab"},
      {"NULs carried through",
       [&] { return CString(u"a\0", 2) + CString(u"\0b", 2); }, std::u16string(u"a\0\0b", 4)},
      {"chained", [&] { return u'<' + ab + u"-" + ab + u'>'; }, u"<ab-ab>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CString s = c.make();
    EXPECT_EQ(Str(s), c.expected);
    EXPECT_EQ(s.c_str()[s.GetLength()], u'\0');
  }
  EXPECT_EQ(Str(ab), u"ab");
}

TEST(CStringConcat, AppendGrowsAndHandlesItsOwnText) {
  CString s;
  std::u16string expected;
  for (int i = 0; i < 1000; ++i) {
    const char16_t ch = static_cast<char16_t>(u'a' + i % 26);
    s += ch;
    expected += ch;
  }
  EXPECT_EQ(Str(s), expected);

  CString t(u"abc");
  t += t;  // the source is the target
  EXPECT_EQ(Str(t), u"abcabc");
  t += t.c_str() + 4;  // text inside the buffer being grown
  EXPECT_EQ(Str(t), u"abcabcbc");
  t += CString();
  t += static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(Str(t), u"abcabcbc");

  // Appending while another copy still shares the buffer.
  CString base(u"base");
  base.GetBuffer(64);
  base.ReleaseBuffer();  // leaves spare capacity
  const CString copy = base;
  base += u"-more";
  EXPECT_EQ(Str(base), u"base-more");
  EXPECT_EQ(Str(copy), u"base");
}

// --- Copy-on-write -------------------------------------------------------

// Each change applied to one of two strings sharing a buffer; the other must
// keep its text and its buffer, whichever of the two is changed.
TEST(CStringCopyOnWrite, ChangingOneCopyLeavesTheOther) {
  const std::u16string original = u"  Hello World  ";
  struct Case {
    const char* name;
    std::function<void(CString&)> change;
  };
  const Case cases[] = {
      {"SetAt", [](CString& s) { s.SetAt(2, u'J'); }},
      {"Replace text", [](CString& s) { s.Replace(u"World", u"There"); }},
      {"Replace char", [](CString& s) { s.Replace(u'l', u'L'); }},
      {"Delete", [](CString& s) { s.Delete(0, 3); }},
      {"MakeUpperASCII", [](CString& s) { s.MakeUpperASCII(); }},
      {"MakeLowerASCII", [](CString& s) { s.MakeLowerASCII(); }},
      {"TrimLeft", [](CString& s) { s.TrimLeft(); }},
      {"TrimRight", [](CString& s) { s.TrimRight(); }},
      {"Trim", [](CString& s) { s.Trim(); }},
      {"append text", [](CString& s) { s += u"!"; }},
      {"append char", [](CString& s) { s += u'!'; }},
      {"GetBuffer write", [](CString& s) {
         s.GetBuffer(0)[0] = u'#';
         s.ReleaseBuffer();
       }},
      {"ReleaseBuffer after a NUL", [](CString& s) {
         s.GetBuffer(0)[5] = u'\0';
         s.ReleaseBuffer();
       }},
  };
  for (const Case& c : cases) {
    for (bool changeCopy : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (changeCopy ? ", change the copy" : ", change the original"));
      CString first = Make(original);
      CString second = first;
      ASSERT_EQ(first.c_str(), second.c_str());
      CString& changed = changeCopy ? second : first;
      const CString& kept = changeCopy ? first : second;
      const char16_t* keptBuffer = kept.c_str();

      c.change(changed);
      EXPECT_NE(Str(changed), original) << "the change must have happened";
      EXPECT_EQ(Str(kept), original);
      EXPECT_EQ(kept.c_str(), keptBuffer);
    }
  }
}

// --- Direct buffer access ------------------------------------------------

TEST(CStringBuffer, WriteThenRelease) {
  CString s;
  char16_t* p = s.GetBuffer(8);
  const std::u16string text = u"filled";
  text.copy(p, text.size());
  p[text.size()] = u'\0';
  s.ReleaseBuffer();
  EXPECT_EQ(Str(s), u"filled");

  // A smaller request keeps the text and is still writable over its length.
  p = s.GetBuffer(2);
  EXPECT_EQ(std::u16string(p), u"filled");
  p[0] = u'F';
  s.ReleaseBuffer();
  EXPECT_EQ(Str(s), u"Filled");

  // Asking again before releasing keeps what was written.
  p = s.GetBuffer(10);
  p[6] = u'!';
  p = s.GetBuffer(20);
  EXPECT_EQ(std::u16string(p), u"Filled!");
  s.ReleaseBuffer();
  EXPECT_EQ(Str(s), u"Filled!");

  // Releasing without a GetBuffer changes nothing.
  s.ReleaseBuffer();
  EXPECT_EQ(Str(s), u"Filled!");
  CString none;
  none.ReleaseBuffer();
  EXPECT_TRUE(none.IsEmpty());
}

// A fresh string's buffer is exactly the size asked for, so filling it leaves
// no NUL within the capacity.
TEST(CStringBuffer, NoNulWithinTheCapacityTakesTheWholeCapacity) {
  for (int size : {1, 7, 64}) {
    SCOPED_TRACE(size);
    CString s;
    char16_t* p = s.GetBuffer(size);
    for (int i = 0; i < size; ++i) p[i] = u'x';
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), std::u16string(static_cast<size_t>(size), u'x'));
    EXPECT_EQ(s.c_str()[size], u'\0');
  }
}

TEST(CStringBuffer, SharedStringIsUnsharedAndLaterCopiesAreOwn) {
  CString s(u"shared");
  const CString before = s;
  char16_t* p = s.GetBuffer(10);
  EXPECT_NE(static_cast<const char16_t*>(p), before.c_str());

  // A copy taken while the buffer is out must not see later writes.
  const CString during = s;
  p[0] = u'S';
  std::u16string(u"!!").copy(p + 6, 2);
  p[8] = u'\0';
  s.ReleaseBuffer();

  EXPECT_EQ(Str(s), u"Shared!!");
  EXPECT_EQ(Str(before), u"shared");
  EXPECT_EQ(Str(during), u"shared");

  // After the release, copies share again.
  const CString after = s;
  EXPECT_EQ(after.c_str(), s.c_str());
}

TEST(CStringBuffer, ReleaseBufferTruncatesAtAnEarlierNul) {
  CString s(u"abcdef");
  s.GetBuffer(0)[3] = u'\0';
  s.ReleaseBuffer();
  EXPECT_EQ(Str(s), u"abc");
  s.GetBuffer(0)[0] = u'\0';
  s.ReleaseBuffer();
  EXPECT_TRUE(s.IsEmpty());
}

// --- Errors --------------------------------------------------------------

TEST(CStringErrors, Hierarchy) {
  static_assert(std::is_base_of<std::exception, CStringError>::value, "");
  static_assert(std::is_base_of<CStringError, CStringInvalidArgument>::value, "");
  static_assert(std::is_base_of<CStringError, CStringOutOfMemory>::value, "");
  EXPECT_THROW(CString().GetAt(0), CStringError);
  EXPECT_STRNE(CStringInvalidArgument().what(), CStringOutOfMemory().what());
}

TEST(CStringErrors, InvalidArgumentsThrowAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(CString&)> call;
  };
  const Case cases[] = {
      {"negative length", [](CString&) { CString(u"abc", -1); }},
      {"length with null text", [](CString&) { CString(nullptr, 2); }},
      {"negative repeat", [](CString&) { CString(u'x', -1); }},
      {"Find char negative start", [](CString& s) { s.Find(u'a', -1); }},
      {"Find text negative start", [](CString& s) { s.Find(u"a", -1); }},
      {"Find CString negative start", [](CString& s) { s.Find(CString(u"a"), -1); }},
      {"Left negative", [](CString& s) { s.Left(-1); }},
      {"Right negative", [](CString& s) { s.Right(-1); }},
      {"Mid negative first", [](CString& s) { s.Mid(-1); }},
      {"Mid first past the end", [](CString& s) { s.Mid(5); }},
      {"Mid negative first with count", [](CString& s) { s.Mid(-1, 1); }},
      {"Mid first past the end with count", [](CString& s) { s.Mid(5, 0); }},
      {"Mid negative count", [](CString& s) { s.Mid(0, -1); }},
      {"Delete negative index", [](CString& s) { s.Delete(-1); }},
      {"Delete negative count", [](CString& s) { s.Delete(0, -1); }},
      {"Delete index past the end", [](CString& s) { s.Delete(5, 0); }},
      {"GetAt negative", [](CString& s) { s.GetAt(-1); }},
      {"GetAt at length", [](CString& s) { s.GetAt(4); }},
      {"operator[] at length", [](CString& s) { (void)s[4]; }},
      {"SetAt negative", [](CString& s) { s.SetAt(-1, u'x'); }},
      {"SetAt at length", [](CString& s) { s.SetAt(4, u'x'); }},
      {"GetBuffer negative", [](CString& s) { s.GetBuffer(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString s(u"text");
    const CString copy = s;
    EXPECT_THROW(c.call(s), CStringInvalidArgument);
    EXPECT_EQ(Str(s), u"text");
    EXPECT_EQ(s.c_str(), copy.c_str()) << "a failed call must not unshare";
  }
  EXPECT_THROW(CString().GetAt(0), CStringInvalidArgument);
}

// Lengths past what the type holds are refused before anything is allocated,
// so none of these needs gigabytes.
TEST(CStringErrors, LengthOverflowIsOutOfMemory) {
  EXPECT_THROW(CString(u'x', INT_MAX), CStringOutOfMemory);
  CString s(u"abc");
  EXPECT_THROW(s.GetBuffer(INT_MAX), CStringOutOfMemory);
  EXPECT_EQ(Str(s), u"abc");

  // 65536 matches each replaced by 32768 characters: 2^31 characters.
  CString many(u'a', 65536);
  const CString with(u'b', 32768);
  EXPECT_THROW(many.Replace(u"a", with), CStringOutOfMemory);
  EXPECT_EQ(many.GetLength(), 65536);
  EXPECT_EQ(many.Find(u'b'), -1);
}

// --- Threads -------------------------------------------------------------

// Every thread hammers the reference count of one buffer (copy, read, change
// the copy), and trades strings with the other threads through a set of slots
// so that buffers are read on one thread and changed in place or freed on
// another. A wrong memory order shows as a data race under the thread
// sanitizer; a change written into a shared buffer shows as a wrong letter.
TEST(CStringThreads, CopiesSharedAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 4000;
  constexpr int kTradedLength = 16;
  const std::u16string seedText = u"Shared text read by every thread";

  std::optional<CString> seed(CString(seedText.c_str()));
  std::mutex slotsLock;
  std::vector<CString> slots(kThreads);
  std::atomic<int> failures{0};

  auto worker = [&](int t, CString mine) {
    const char16_t upper = static_cast<char16_t>(u'A' + t);
    for (int i = 0; i < kRounds; ++i) {
      CString copy = mine;
      if (copy != seedText.c_str() || copy.Find(u"every") != 20) ++failures;
      copy.SetAt(0, u's');
      copy += upper;
      if (mine.GetAt(0) != u'S' || mine.GetLength() != static_cast<int>(seedText.size())) {
        ++failures;
      }
      if (copy.Left(6) != u"shared") ++failures;

      CString own(upper, kTradedLength);
      CString traded = own;
      {
        std::lock_guard<std::mutex> lock(slotsLock);
        std::swap(slots[static_cast<size_t>((t + i) % kThreads)], traded);
      }
      // `own` may still share its buffer with the slot or with the thread
      // that took it, which must go on seeing capitals.
      own.MakeLowerASCII();
      if (own != CString(static_cast<char16_t>(u'a' + t), kTradedLength)) ++failures;
      if (!traded.IsEmpty()) {
        const char16_t first = traded.GetAt(0);
        if (traded.GetLength() != kTradedLength || first < u'A' || first >= u'A' + kThreads ||
            traded != CString(first, kTradedLength)) {
          ++failures;
        }
      }
    }
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t, *seed);
  seed.reset();  // the last reference to the seed's buffer now ends on a worker
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  for (const CString& slot : slots) {
    ASSERT_EQ(slot.GetLength(), kTradedLength);
    EXPECT_EQ(slot, CString(slot.GetAt(0), kTradedLength));
  }
}

}  // namespace
