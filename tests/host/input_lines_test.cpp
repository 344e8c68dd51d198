// Input of `check -` and `check --input`, as both programs decode it: strict
// decoding, line splitting however the bytes are cut into pieces, messages
// that name the line, and a file decoded whole before anything is judged
// while standard input is judged as it comes.
#include "input_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "errors.h"
#include "input_texts.h"
#include "host/string_output.h"
#include "text.h"

namespace host {
namespace {

// Bytes handed out at most `piece` at a time; counts the rewinds.
class MemoryBytes : public FileBytes {
 public:
  MemoryBytes(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  size_t Read(char* into, size_t size) override {
    const size_t n = std::min({size, piece_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, into);
    at_ += n;
    return n;
  }
  void Rewind() override {
    at_ = 0;
    ++rewinds;
  }
  size_t Position() const { return at_; }
  int rewinds = 0;

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// ISO-8859-1 as the system's code page: every byte but 0x81 is its own
// character, so that a refusal shows too.
class Latin1 : public CodePage {
 public:
  unsigned Number() const override { return 28591; }
  bool Decode(std::string_view bytes, std::wstring& text) const override {
    text.clear();
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) == 0x81) return false;
      text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return true;
  }
};

struct Decoded {
  std::vector<std::wstring> texts;
  std::vector<size_t> lines;
  std::wstring error;  // the RuntimeError's message, empty when all was read
};

Decoded Read(const std::string& bytes, size_t piece = 64 * 1024, const CodePage* codePage = nullptr,
             bool ansi = false) {
  MemoryBytes source(bytes, piece);
  InputLines lines(source, L"list.txt", codePage, ansi);
  Decoded out;
  try {
    std::wstring text;
    while (lines.Next(text)) {
      out.texts.push_back(text);
      out.lines.push_back(lines.LineNumber());
    }
  } catch (const RuntimeError& e) {
    out.error = e.message;
  }
  return out;
}

std::string Wide(const std::wstring& text, bool bigEndian) {
  std::string bytes;
  for (wchar_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

TEST(InputLines, DecodesEachEncodingByItsByteOrderMarkAndSplitsLines) {
  const std::vector<std::wstring> texts = {L"C:\\a.exe", L"  \"C:\\b c\\d.exe\" /x", L"C:\\J\x00FCrgen\\\x65E5.exe"};
  const std::wstring body = L"C:\\a.exe\r\n\r\n  \"C:\\b c\\d.exe\" /x\n \t \nC:\\J\x00FCrgen\\\x65E5.exe";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8", ToUtf8(body)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + ToUtf8(body)},
      {"UTF-16 LE", "\xFF\xFE" + Wide(body, false)},
      {"UTF-16 BE", "\xFE\xFF" + Wide(body, true)},
  };
  for (const auto& c : cases) {
    // One byte at a time cuts every mark, every character and every CR LF.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{64 * 1024}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
      const Decoded d = Read(c.bytes, piece);
      EXPECT_EQ(d.error, L"");
      EXPECT_EQ(d.texts, texts);
      // Blank lines are passed over but counted.
      EXPECT_EQ(d.lines, (std::vector<size_t>{1, 3, 5}));
    }
  }
  EXPECT_TRUE(Read("").texts.empty());
  EXPECT_TRUE(Read("\xFF\xFE").texts.empty());
  EXPECT_EQ(Read("x\n").texts, std::vector<std::wstring>{L"x"});
}

TEST(InputLines, LinesSurviveThePiecesTheyAreReadIn) {
  // Lines that straddle the 64 KiB reads, and in UTF-16 a character whose
  // bytes hold 0x0A (U+0A0A, U+0D0A) that must not end a line.
  std::wstring body;
  std::vector<std::wstring> expected;
  for (int i = 0; i < 3000; ++i) {
    expected.push_back(L"C:\\folder " + std::to_wstring(i) + L"\\" + std::wstring(i % 97, L'x') + L"\x0A0A\x0D0A.exe");
    body += expected.back() + (i % 2 ? L"\r\n" : L"\n");
  }
  for (size_t piece : {size_t{7}, size_t{4093}, size_t{64 * 1024}}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Read(ToUtf8(body), piece).texts, expected);
    EXPECT_EQ(Read("\xFF\xFE" + Wide(body, false), piece).texts, expected);
    EXPECT_EQ(Read("\xFE\xFF" + Wide(body, true), piece).texts, expected);
  }
}

TEST(InputLines, RefusesWhatIsNotTextInItsEncodingNamingTheLine) {
  const struct {
    const char* name;
    std::string bytes;
    std::wstring error;  // the whole message
  } cases[] = {
      {"Latin-1", "C:\\a.exe\nC:\\f\xFCr.txt\n", L"list.txt line 2 is not valid UTF-8 (byte 0xFC at column 5)"},
      {"invalid UTF-8 after good lines", "a\nb\n\nC:\\x\xC3\x28.txt",
       L"list.txt line 4 is not valid UTF-8 (byte 0xC3 at column 5)"},
      {"an encoded surrogate", "C:\\\xED\xA0\x80.exe", L"list.txt line 1 is not valid UTF-8 (byte 0xED at column 4)"},
      {"UTF-16 without its mark", Wide(L"C:\\a.exe\r\n", false),
       L"list.txt line 1 holds a NUL character: this is not UTF-8 text (UTF-16 needs a byte-order mark)"},
      {"big-endian UTF-16 without its mark", Wide(L"C:\\a.exe", true),
       L"list.txt line 1 holds a NUL character: this is not UTF-8 text (UTF-16 needs a byte-order mark)"},
      {"UTF-16 ending in half a character", "\xFF\xFE" + Wide(L"a\nb", false) + "c",
       L"list.txt line 2 ends in half a UTF-16 character (an odd number of bytes)"},
      {"NUL inside UTF-16", "\xFF\xFE" + Wide(std::wstring(L"a\0b", 3), false), L"list.txt line 1 holds a NUL character"},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{64 * 1024}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
      EXPECT_EQ(Read(c.bytes, piece).error, c.error);
    }
  }
  // A line longer than the limit is refused rather than held.
  const Decoded huge = Read(std::string(kMaxLineBytes + 10, 'a'));
  EXPECT_EQ(huge.error, L"list.txt line 1 is longer than 16 MiB");
  EXPECT_TRUE(huge.texts.empty());
}

// Where the program has a code page (refcheck.exe), the messages point to
// --ansi, and --ansi reads bytes without a mark in it.
TEST(InputLines, AnsiInputIsDecodedInTheCodePageOnlyWhenAsked) {
  const Latin1 latin1;
  EXPECT_EQ(Read("f\xFCr", 1, &latin1).error,
            L"list.txt line 1 is not valid UTF-8 (byte 0xFC at column 2); for text in the system's ANSI code page "
            L"use --ansi");
  EXPECT_EQ(Read(std::string("a\0", 2), 1, &latin1).error,
            L"list.txt line 1 holds a NUL character: this is not UTF-8 or ANSI text (UTF-16 needs a byte-order mark)");
  const Decoded ansi = Read("C:\\f\xFCr.txt\r\nb\n", 1, &latin1, true);
  EXPECT_EQ(ansi.error, L"");
  EXPECT_EQ(ansi.texts, (std::vector<std::wstring>{L"C:\\f\x00FCr.txt", L"b"}));
  EXPECT_EQ(Read("ok\nC:\\\x81.txt", 1, &latin1, true).error,
            L"list.txt line 2 is not valid in the system's ANSI code page (28591)");
  // A byte-order mark still wins over the option.
  EXPECT_EQ(Read("\xEF\xBB\xBF" "f\xC3\xBCr", 1, &latin1, true).texts, std::vector<std::wstring>{L"f\x00FCr"});
  EXPECT_EQ(Read("\xFF\xFE" + Wide(L"f\x00FCr", false), 1, &latin1, true).texts,
            std::vector<std::wstring>{L"f\x00FCr"});
  // --ansi without a code page is UTF-8 still.
  EXPECT_EQ(Read("f\xC3\xBCr", 1, nullptr, true).texts, std::vector<std::wstring>{L"f\x00FCr"});
}

// The input files of a test: standard input and one file, each given once.
class MemoryInputs : public InputFiles {
 public:
  std::unique_ptr<ByteSource> StandardInput() override { return std::move(standardInput); }
  std::unique_ptr<FileBytes> OpenFile(const std::wstring& path) override {
    opened = path;
    return std::move(file);
  }
  std::unique_ptr<MemoryBytes> standardInput;
  std::unique_ptr<MemoryBytes> file;
  std::wstring opened;
};

TEST(InputTexts, AFileIsDecodedWholeBeforeAnythingIsJudgedStandardInputAsItComes) {
  StringOutput err;
  ProgressLine progress(err, false);
  const std::string bad = "C:\\a.exe\nC:\\b.exe\nC:\\f\xFCr.txt\n";

  MemoryInputs inputs;
  inputs.file = std::make_unique<MemoryBytes>(bad, 1);
  Options fromFile;
  fromFile.command = Command::Check;
  fromFile.inputFile = L"list.txt";
  try {
    OpenInputTexts(fromFile, inputs, progress);
    ADD_FAILURE() << "a file that is not text was opened";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.message, L"list.txt line 3 is not valid UTF-8 (byte 0xFC at column 5)");
  }
  EXPECT_EQ(inputs.opened, L"list.txt");

  // A good file is read twice: once through, then from its start.
  inputs.file = std::make_unique<MemoryBytes>("C:\\a.exe\n\nC:\\b.exe", 1);
  MemoryBytes* file = inputs.file.get();
  std::unique_ptr<TextSource> texts = OpenInputTexts(fromFile, inputs, progress);
  EXPECT_EQ(file->rewinds, 1);
  EXPECT_EQ(file->Position(), 0u);
  std::wstring text;
  ASSERT_TRUE(texts->Next(text));
  EXPECT_EQ(text, L"C:\\a.exe");
  ASSERT_TRUE(texts->Next(text));
  EXPECT_EQ(text, L"C:\\b.exe");
  EXPECT_FALSE(texts->Next(text));

  // Standard input cannot be read twice: its good lines come before the bad one ends the run.
  inputs.standardInput = std::make_unique<MemoryBytes>(bad, 1);
  Options fromInput;
  fromInput.command = Command::Check;
  fromInput.readStandardInput = true;
  texts = OpenInputTexts(fromInput, inputs, progress);
  std::vector<std::wstring> read;
  try {
    while (texts->Next(text)) read.push_back(text);
    ADD_FAILURE() << "the bad line was read";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.message, L"standard input line 3 is not valid UTF-8 (byte 0xFC at column 5)");
  }
  EXPECT_EQ(read, (std::vector<std::wstring>{L"C:\\a.exe", L"C:\\b.exe"}));
}

TEST(InputTexts, OperandsAreTheTextsAsGiven) {
  StringOutput err;
  ProgressLine progress(err, false);
  MemoryInputs inputs;
  Options options;
  options.command = Command::Check;
  options.operands = {L"C:\\a.exe", L"  ", L"-x"};
  std::unique_ptr<TextSource> texts = OpenInputTexts(options, inputs, progress);
  std::vector<std::wstring> read;
  std::wstring text;
  while (texts->Next(text)) read.push_back(text);
  EXPECT_EQ(read, options.operands);
}

}  // namespace
}  // namespace host
