#include "value_formats.h"

#include "verdict/command_line.h"
#include "regsvr32_line.h"
#include "relative_name.h"
#include "text.h"

namespace host {

using verdict::DllAsLoaded;
namespace {

// A DLL named in a value, as LoadLibrary opens it. Enclosing double quotes
// are dropped: no file name holds one, so they can only mark the name's ends.
Reference DllReference(std::wstring_view name) {
  name = TrimBlanks(name);
  if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') name = name.substr(1, name.size() - 2);
  return {DllAsLoaded(name), ReferenceKind::File, {}};
}

Reference NotJudged(std::wstring_view text) { return {std::wstring(TrimBlanks(text)), ReferenceKind::NotJudged, {}}; }

bool IsBlank(std::wstring_view text) { return TrimBlanks(text).empty(); }

}  // namespace

std::vector<Reference> CommandLineValue(std::wstring_view data) {
  const std::wstring_view line = TrimBlanks(data);
  if (line.empty()) return {};
  std::vector<Reference> out = {{std::wstring(line), ReferenceKind::CommandLine, {}}};
  for (std::wstring& dll : Regsvr32Dlls(line)) out.push_back({std::move(dll), ReferenceKind::File, {}});
  return out;
}

std::vector<Reference> DllValue(std::wstring_view data) {
  if (IsBlank(data)) return {};
  return {DllReference(data)};
}

std::vector<Reference> RunOnceExValue(std::wstring_view keyName, std::wstring_view valueName,
                                      std::wstring_view data) {
  if (IsBlank(data)) return {};
  if (ToLowerAscii(keyName) == L"depend") return {DllReference(data)};
  if (valueName.empty()) return {};  // the section's title
  const std::wstring_view entry = TrimBlanks(data);
  if (entry.substr(0, 2) == L"||") {
    const std::wstring_view command = TrimBlanks(entry.substr(2));
    if (command.empty()) return {NotJudged(entry)};
    return CommandLineValue(command);
  }
  const std::wstring_view dll = TrimBlanks(entry.substr(0, entry.find(L'|')));
  if (dll.empty()) return {NotJudged(entry)};
  return {DllReference(dll)};
}

std::vector<Reference> AppInitDlls(std::wstring_view data) {
  std::vector<Reference> out;
  size_t start = 0;
  while (start < data.size()) {
    const size_t end = data.find_first_of(L" ,", start);
    const size_t length = end == std::wstring_view::npos ? std::wstring_view::npos : end - start;
    const std::wstring_view name = data.substr(start, length);
    if (!name.empty()) out.push_back(DllReference(name));
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::vector<std::wstring> MultiStringItems(std::wstring_view data) {
  std::vector<std::wstring> items;
  size_t start = 0;
  while (start < data.size()) {
    const size_t nul = data.find(L'\0', start);
    const size_t end = nul == std::wstring_view::npos ? data.size() : nul;
    if (end == start) break;  // the empty string that ends the list
    items.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::vector<Reference> LsaPackages(const std::vector<std::wstring>& items, std::wstring_view systemFolder) {
  std::vector<Reference> out;
  for (const std::wstring& item : items) {
    const std::wstring_view name = TrimBlanks(item);
    if (name.empty() || name == L"\"\"") continue;
    out.push_back({InFolder(systemFolder, DllAsLoaded(name)), ReferenceKind::File, {}});
  }
  return out;
}

std::vector<Reference> KnownDll(std::wstring_view valueName, std::wstring_view data, std::wstring_view dllDirectory) {
  if (IsBlank(data)) return {};
  const std::wstring name = ToLowerAscii(valueName);
  if (name == L"dlldirectory" || name == L"dlldirectory32") {
    return {{std::wstring(TrimBlanks(data)), ReferenceKind::Folder, {}}};
  }
  return {{InFolder(dllDirectory, TrimBlanks(data)), ReferenceKind::File, {}}};
}

std::vector<Reference> PrintMonitorDriver(std::wstring_view data, std::wstring_view systemFolder) {
  if (IsBlank(data)) return {};
  return {{InFolder(systemFolder, TrimBlanks(data)), ReferenceKind::File, {}}};
}

std::vector<Reference> FontFiles(std::wstring_view data, std::wstring_view fontsFolder) {
  std::vector<Reference> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = data.find(L'|', start);
    const std::wstring_view file =
        TrimBlanks(data.substr(start, bar == std::wstring_view::npos ? std::wstring_view::npos : bar - start));
    if (!file.empty()) out.push_back({InFolder(fontsFolder, file), ReferenceKind::File, {}});
    if (bar == std::wstring_view::npos) break;
    start = bar + 1;
  }
  return out;
}

std::vector<Reference> HelpFile(std::wstring_view valueName, std::wstring_view folder) {
  const std::wstring_view name = TrimBlanks(valueName);
  if (name.empty()) return {};
  if (IsBlank(folder) && !IsFullPath(name)) return {NotJudged(name)};
  return {{InFolder(TrimBlanks(folder), name), ReferenceKind::File, {}}};
}

}  // namespace host
