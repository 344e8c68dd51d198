#include "win32_input_files.h"

#include <windows.h>

#include "errors.h"
#include "input.h"
#include "text.h"

namespace host {
namespace {

// ReadFile on a handle that is open elsewhere (standard input) or owned
// here (a file).
size_t ReadHandle(HANDLE h, char* into, size_t size, const std::wstring& name) {
  DWORD got = 0;
  if (!ReadFile(h, into, static_cast<DWORD>(size), &got, nullptr)) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone has simply ended.
    if (error == ERROR_BROKEN_PIPE) return 0;
    throw RuntimeError{L"cannot read " + name + L": " + ErrorText(error)};
  }
  return got;
}

class StandardInputBytes : public ByteSource {
 public:
  size_t Read(char* into, size_t size) override { return ReadHandle(h_, into, size, L"standard input"); }

 private:
  HANDLE h_ = host::StandardInput();
};

class DiskFileBytes : public FileBytes {
 public:
  DiskFileBytes(FileHandle file, std::wstring name) : file_(std::move(file)), name_(std::move(name)) {}
  size_t Read(char* into, size_t size) override { return ReadHandle(file_.Get(), into, size, name_); }
  void Rewind() override {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file_.Get(), zero, nullptr, FILE_BEGIN)) {
      throw RuntimeError{L"cannot read " + name_ + L" again: " + ErrorText(GetLastError())};
    }
  }

 private:
  FileHandle file_;
  std::wstring name_;
};

class AnsiCodePageOfWindows : public CodePage {
 public:
  unsigned Number() const override { return GetACP(); }
  bool Decode(std::string_view bytes, std::wstring& text) const override {
    text.clear();
    if (bytes.empty()) return true;
    const int length = static_cast<int>(bytes.size());
    const int chars = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (chars <= 0) return false;
    text.resize(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, &text[0], chars);
    return true;
  }
};

}  // namespace

std::unique_ptr<ByteSource> Win32InputFiles::StandardInput() { return std::make_unique<StandardInputBytes>(); }

std::unique_ptr<FileBytes> Win32InputFiles::OpenFile(const std::wstring& path) {
  return std::make_unique<DiskFileBytes>(OpenDiskFileOrThrow(path), EscapeControlChars(path));
}

const CodePage* Win32InputFiles::AnsiCodePage() const {
  static const AnsiCodePageOfWindows codePage;
  return &codePage;
}

}  // namespace host
