// Input of `check -` and `check --input` on Windows: a real file read through
// twice, the system's ANSI code page for --ansi, and the refusal of
// everything that is not a file on a disk, on real files and handles of the
// prefix. The decoding itself is tests/host/input_lines_test.cpp's.
#include <windows.h>

#include <gtest/gtest.h>

#include "errors.h"
#include "host/string_output.h"
#include "input.h"
#include "support/scratch_win.h"
#include "text.h"
#include "win32_input_files.h"

namespace host {
namespace {

using scratch::TempPath;

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  ASSERT_TRUE(scratch::WriteFileBytes(path, bytes)) << GetLastError();
}

// The texts of `check --input` from a real file through refcheck.exe's input
// files: read whole, then again from its start.
std::vector<std::wstring> ReadList(const std::string& bytes, bool ansi = false, std::wstring* error = nullptr) {
  const std::wstring path = TempPath(L"refcheck-input-test.txt");
  WriteBytes(path, bytes);
  Win32InputFiles files;
  Options options;
  options.command = Command::Check;
  options.inputFile = path;
  options.ansiInput = ansi;
  StringOutput err;
  ProgressLine progress(err, false);
  std::vector<std::wstring> texts;
  try {
    std::unique_ptr<TextSource> source = OpenInputTexts(options, files, progress);
    std::wstring text;
    while (source->Next(text)) texts.push_back(text);
  } catch (const RuntimeError& e) {
    if (error) *error = e.message;
  }
  DeleteFileW(path.c_str());
  return texts;
}

std::string Wide(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

TEST(Win32InputFiles, AFileIsReadThroughTwiceInPiecesOfAnySize) {
  // Longer than several reads, so that the second pass starts again at the
  // file's first byte, mark and all.
  std::wstring body = L"\xFEFF";
  std::vector<std::wstring> expected;
  for (int i = 0; i < 5000; ++i) {
    expected.push_back(L"C:\\folder " + std::to_wstring(i) + L"\\J\x00FCrgen.exe");
    body += expected.back() + L"\r\n";
  }
  EXPECT_EQ(ReadList(Wide(body)), expected);
}

TEST(Win32InputFiles, AnsiInputIsDecodedInTheSystemCodePageOnlyWhenAsked) {
  const std::string latin1 = "C:\\f\xFCr.txt";
  wchar_t expected[64] = {};
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, latin1.data(), static_cast<int>(latin1.size()), expected,
                          64) == 0) {
    GTEST_SKIP() << "0xFC is no character in this system's code page " << GetACP();
  }
  EXPECT_EQ(ReadList(latin1 + "\r\n", true), std::vector<std::wstring>{expected});
  std::wstring error;
  EXPECT_TRUE(ReadList(latin1, false, &error).empty());
  EXPECT_NE(error.find(L"line 1 is not valid UTF-8 (byte 0xFC at column 5); for text in the system's ANSI code page "
                       L"use --ansi"),
            std::wstring::npos)
      << ToUtf8(error);
  // A byte-order mark still wins over the option.
  EXPECT_EQ(ReadList("\xEF\xBB\xBF" "f\xC3\xBCr", true), std::vector<std::wstring>{L"f\x00FCr"});
  EXPECT_EQ(ReadList(Wide(L"\xFEFF" L"f\x00FCr"), true), std::vector<std::wstring>{L"f\x00FCr"});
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
