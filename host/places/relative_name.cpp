#include "relative_name.h"

#include "platform/windows_name_rules.h"

namespace host {
namespace {

using platform::IsPathSeparator;

}  // namespace

bool IsFullPath(std::wstring_view text) {
  if (text.empty()) return false;
  if (IsPathSeparator(text[0]) || text[0] == L'%') return true;
  return text.size() >= 3 && platform::BeginsWithDrive(text) && IsPathSeparator(text[2]);
}

std::wstring InFolder(std::wstring_view folder, std::wstring_view name) {
  if (IsFullPath(name) || folder.empty()) return std::wstring(name);
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.remove_suffix(1);
  std::wstring out(folder);
  out += L'\\';
  out += name;
  return out;
}

}  // namespace host
