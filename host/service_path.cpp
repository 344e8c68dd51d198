#include "service_path.h"

#include "text.h"

namespace host {
namespace {

bool StartsWithIgnoreCaseAscii(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && FindIgnoreCaseAscii(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

std::optional<std::wstring> ServicePathAsWin32(std::wstring_view imagePath) {
  const std::wstring_view text = TrimBlanks(imagePath);
  if (StartsWithIgnoreCaseAscii(text, L"\\SystemRoot\\")) {
    return L"%SystemRoot%" + std::wstring(text.substr(11));
  }
  if (StartsWithIgnoreCaseAscii(text, L"\\??\\")) return std::wstring(text.substr(4));
  if (StartsWithIgnoreCaseAscii(text, L"System32\\") || StartsWithIgnoreCaseAscii(text, L"SysWOW64\\")) {
    return L"%SystemRoot%\\" + std::wstring(text);
  }
  return std::nullopt;
}

}  // namespace host
