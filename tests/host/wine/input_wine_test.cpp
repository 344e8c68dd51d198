// Input of `check -` and `check --input`: strict decoding, line splitting as
// the bytes come in pieces, and the refusal of everything that is not a file
// on a disk, on real files and handles of the prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "errors.h"
#include "input.h"
#include "input_lines.h"
#include "support/scratch_win.h"
#include "text.h"

namespace host {
namespace {

using scratch::TempPath;

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  ASSERT_TRUE(scratch::WriteFileBytes(path, bytes)) << GetLastError();
}

struct Decoded {
  std::vector<std::wstring> texts;
  std::vector<size_t> lines;
  std::wstring error;  // the RuntimeError's message, empty when all was read
};

Decoded Read(const std::string& bytes, InputEncoding encoding = InputEncoding::Utf8) {
  const std::wstring path = TempPath(L"refcheck-input-test.txt");
  WriteBytes(path, bytes);
  Decoded out;
  FileHandle file = OpenDiskFileOrThrow(path);
  InputLines lines(file.Get(), L"list.txt", encoding);
  try {
    std::wstring text;
    while (lines.Next(text)) {
      out.texts.push_back(text);
      out.lines.push_back(lines.LineNumber());
    }
  } catch (const RuntimeError& e) {
    out.error = e.message;
  }
  file.Reset();
  DeleteFileW(path.c_str());
  return out;
}

std::string Wide(const std::wstring& text, bool bigEndian) {
  std::string bytes;
  for (wchar_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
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
    SCOPED_TRACE(c.name);
    const Decoded d = Read(c.bytes);
    EXPECT_EQ(d.error, L"");
    EXPECT_EQ(d.texts, texts);
    // Blank lines are passed over but counted.
    EXPECT_EQ(d.lines, (std::vector<size_t>{1, 3, 5}));
  }
  EXPECT_TRUE(Read("").texts.empty());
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
  EXPECT_EQ(Read(ToUtf8(body)).texts, expected);
  EXPECT_EQ(Read("\xFF\xFE" + Wide(body, false)).texts, expected);
  EXPECT_EQ(Read("\xFE\xFF" + Wide(body, true)).texts, expected);
}

TEST(InputLines, RefusesWhatIsNotTextInItsEncodingNamingTheLine) {
  const struct {
    const char* name;
    std::string bytes;
    std::wstring error;  // the start of the message
  } cases[] = {
      {"Latin-1", "C:\\a.exe\nC:\\f\xFCr.txt\n", L"list.txt line 2 is not valid UTF-8 (byte 0xFC at column 5)"},
      {"invalid UTF-8 after good lines", "a\nb\n\nC:\\x\xC3\x28.txt", L"list.txt line 4 is not valid UTF-8 (byte 0xC3"},
      {"an encoded surrogate", "C:\\\xED\xA0\x80.exe", L"list.txt line 1 is not valid UTF-8"},
      {"UTF-16 without its mark", Wide(L"C:\\a.exe\r\n", false), L"list.txt line 1 holds a NUL character"},
      {"big-endian UTF-16 without its mark", Wide(L"C:\\a.exe", true), L"list.txt line 1 holds a NUL character"},
      {"UTF-16 ending in half a character", "\xFF\xFE" + Wide(L"a\nb", false) + "c",
       L"list.txt line 2 ends in half a UTF-16 character"},
      {"NUL inside UTF-16", "\xFF\xFE" + Wide(std::wstring(L"a\0b", 3), false), L"list.txt line 1 holds a NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Read(c.bytes);
    EXPECT_EQ(d.error.rfind(c.error, 0), 0u) << ToUtf8(d.error);
    EXPECT_EQ(d.error.find(L'\n'), std::wstring::npos);
  }
  // The Latin-1 message says what to do about it.
  EXPECT_NE(Read("f\xFCr").error.find(L"--ansi"), std::wstring::npos);
  // A line longer than the limit is refused rather than held.
  const Decoded huge = Read(std::string(kMaxLineBytes + 10, 'a'));
  EXPECT_EQ(huge.error, L"list.txt line 1 is longer than 16 MiB");
}

TEST(InputLines, AnsiInputIsDecodedInTheSystemCodePageOnlyWhenAsked) {
  const std::string latin1 = "C:\\f\xFCr.txt";
  wchar_t expected[64] = {};
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, latin1.data(), static_cast<int>(latin1.size()), expected,
                          64) == 0) {
    GTEST_SKIP() << "0xFC is no character in this system's code page " << GetACP();
  }
  const Decoded ansi = Read(latin1 + "\r\n", InputEncoding::Ansi);
  EXPECT_EQ(ansi.error, L"");
  EXPECT_EQ(ansi.texts, std::vector<std::wstring>{expected});
  // A byte-order mark still wins over the option.
  EXPECT_EQ(Read("\xEF\xBB\xBF" "f\xC3\xBCr", InputEncoding::Ansi).texts, std::vector<std::wstring>{L"f\x00FCr"});
  EXPECT_EQ(Read("\xFF\xFE" + Wide(L"f\x00FCr", false), InputEncoding::Ansi).texts,
            std::vector<std::wstring>{L"f\x00FCr"});
}

TEST(DiskFiles, AnythingButAFileOnADiskIsRefusedSayingWhatItIs) {
  const std::wstring folder = TempPath(L"refcheck-input-folder");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"\\file.bin";
  WriteBytes(file, "x");
  const struct {
    std::wstring path;
    const wchar_t* reason;  // empty: opened
  } cases[] = {
      {file, L""},
      {folder, L"it is a folder, not a file"},
      {folder + L"\\", L"it is a folder, not a file"},
      {L"CON", L"it is a device (the console), not a file"},
      {L"conin$", L"it is a device (the console), not a file"},
      {L"NUL", L"it is a device (the null device), not a file"},
      {L"COM1", L"it is a device (a serial port), not a file"},
      {L"C:\\windows\\com3.txt", L"it is a device (a serial port), not a file"},
      {L"lpt1 .log", L"it is a device (a printer port), not a file"},
      {L"AUX", L"it is a device (a serial port), not a file"},
      {L"\\\\.\\C:", L"it is a device or volume path, not a file"},
      {L"\\\\.\\pipe\\refcheck-none", L"it is a device or volume path, not a file"},
      {folder + L"\\absent.bin", L"no such file"},
      {folder + L"\\absent\\x.bin", L"no such folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    FileHandle opened;
    EXPECT_EQ(OpenDiskFile(c.path, opened), c.reason);
    EXPECT_EQ(static_cast<bool>(opened), c.reason[0] == L'\0');
  }
  // Not by name but by what the open handle is: a named pipe.
  HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\refcheck-input-test", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096,
                                 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  FileHandle opened;
  EXPECT_EQ(OpenDiskFile(L"\\\\?\\pipe\\refcheck-input-test", opened), L"it is a device or volume path, not a file");
  CloseHandle(pipe);

  // A file is mapped, not copied; a file of no bytes has nothing to map.
  MappedFile mapped;
  std::wstring reason;
  FileHandle handle = OpenDiskFileOrThrow(file);
  ASSERT_TRUE(mapped.Map(handle.Get(), reason)) << ToUtf8(reason);
  EXPECT_EQ(mapped.Size(), 1u);
  EXPECT_EQ(mapped.Data()[0], 'x');
  handle.Reset();
  const std::wstring empty = folder + L"\\empty.bin";
  WriteBytes(empty, "");
  MappedFile none;
  handle = OpenDiskFileOrThrow(empty);
  ASSERT_TRUE(none.Map(handle.Get(), reason));
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_NE(none.Data(), nullptr);
  handle.Reset();

  try {
    OpenDiskFileOrThrow(L"NUL");
    ADD_FAILURE() << "NUL opened";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.message, L"cannot read NUL: it is a device (the null device), not a file");
  }
  DeleteFileW(file.c_str());
  DeleteFileW(empty.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace host
