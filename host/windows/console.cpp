#include "console.h"

#include <algorithm>

#include "text.h"

namespace host {
namespace {

// Chunks handed to WriteConsoleW and WriteFile, and how much redirected
// output is gathered before it is written.
constexpr size_t kConsoleChunk = 8192;
constexpr size_t kFlushThreshold = 64 * 1024;

}  // namespace

OutputStream::OutputStream(DWORD standardHandle) : handle_(GetStdHandle(standardHandle)) {
  DWORD mode = 0;
  console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(handle_, &mode);
}

OutputStream::~OutputStream() { Flush(); }

void OutputStream::Write(std::wstring_view text) {
  if (!console_) {
    WriteBytes(ToUtf8(text));
    return;
  }
  while (!text.empty() && !failed_) {
    // A chunk never ends between the two halves of a surrogate pair.
    size_t n = std::min(text.size(), kConsoleChunk);
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!WriteConsoleW(handle_, text.data(), static_cast<DWORD>(n), &written, nullptr) || written == 0) {
      failed_ = true;
      return;
    }
    text.remove_prefix(written);
  }
}

void OutputStream::WriteUtf8(std::string_view bytes) {
  if (console_) {
    Write(FromUtf8(bytes));
  } else {
    WriteBytes(bytes);
  }
}

void OutputStream::WriteBytes(std::string_view bytes) {
  pending_.append(bytes.data(), bytes.size());
  if (pending_.size() >= kFlushThreshold) Flush();
}

void OutputStream::Flush() {
  std::string_view rest = pending_;
  while (!rest.empty() && !failed_) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
      failed_ = true;
      break;
    }
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min(rest.size(), kConsoleChunk * 8));
    if (!WriteFile(handle_, rest.data(), n, &written, nullptr) || written == 0) {
      failed_ = true;
      break;
    }
    rest.remove_prefix(written);
  }
  pending_.clear();
}

}  // namespace host
