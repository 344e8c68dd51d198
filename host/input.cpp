#include "input.h"

#include <windows.h>

#include "errors.h"

namespace host {
namespace {

std::wstring ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) text = L"error " + std::to_wstring(error);
  return text;
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

// Appends everything that can still be read from `h`; false on a read error
// (a closed pipe counts as the end).
bool ReadToEnd(HANDLE h, std::string& into) {
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr)) {
      return GetLastError() == ERROR_BROKEN_PIPE;
    }
    if (got == 0) return true;
    into.append(chunk, got);
  }
}

}  // namespace

std::string ReadFileBytes(const std::wstring& path) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    throw RuntimeError{L"cannot open " + path + L": " + ErrorText(GetLastError())};
  }
  LARGE_INTEGER size{};
  std::string bytes;
  if (GetFileSizeEx(file.Get(), &size)) {
    // One call of Crc64Update takes at most 4 GiB - 1 bytes, and a 32-bit
    // process cannot hold anything near that; refuse early instead of
    // failing halfway through.
    if (size.QuadPart > 0x7FFFFFFF) throw RuntimeError{L"cannot read " + path + L": file too large"};
    bytes.reserve(static_cast<size_t>(size.QuadPart));
  }
  if (!ReadToEnd(file.Get(), bytes)) {
    throw RuntimeError{L"cannot read " + path + L": " + ErrorText(GetLastError())};
  }
  return bytes;
}

std::string ReadStandardInput() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return std::string();
  if (GetConsoleMode(in, &mode)) {
    throw UsageError{L"standard input is a console; pipe the input in or name a file"};
  }
  std::string bytes;
  if (!ReadToEnd(in, bytes)) throw RuntimeError{L"cannot read standard input: " + ErrorText(GetLastError())};
  return bytes;
}

}  // namespace host
