#include "relative_name.h"

namespace host {
namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

bool IsFullPath(std::wstring_view text) {
  if (text.empty()) return false;
  if (IsSlash(text[0]) || text[0] == L'%') return true;
  return text.size() >= 3 && IsAsciiLetter(text[0]) && text[1] == L':' && IsSlash(text[2]);
}

std::wstring InFolder(std::wstring_view folder, std::wstring_view name) {
  if (IsFullPath(name) || folder.empty()) return std::wstring(name);
  while (!folder.empty() && IsSlash(folder.back())) folder.remove_suffix(1);
  std::wstring out(folder);
  out += L'\\';
  out += name;
  return out;
}

}  // namespace host
