#include "verdict.h"

#include <windows.h>

#include <vector>

#include "text.h"

namespace host {
namespace {

// ExpandEnvironmentStringsW's result, or the text itself when it fails.
std::wstring ExpandEnvironment(const std::wstring& text) {
  if (text.find(L'%') == std::wstring::npos) return text;
  std::vector<wchar_t> buffer(text.size() + 512);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return text;
    if (n <= buffer.size()) return std::wstring(buffer.data());
    buffer.resize(n);
  }
  return text;
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  return (n == 0 || n > MAX_PATH) ? std::wstring() : std::wstring(buffer, n);
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
  return (n == 0 || n > MAX_PATH) ? std::wstring() : std::wstring(buffer, n);
}

}  // namespace

const wchar_t* DecidingCheckName(DecidingCheck check) {
  switch (check) {
    case DecidingCheck::Library: return L"library";
    case DecidingCheck::QuotedProgram: return L"quoted-program";
    case DecidingCheck::Sysnative: return L"sysnative";
  }
  return L"library";
}

std::wstring VerdictWord(const Verdict& verdict) { return verdict.missing ? L"missing" : L"present"; }

// How the plain-text output names the check that decided, when it was not the
// library's own answer.
std::wstring CheckNote(const Verdict& verdict) {
  switch (verdict.check) {
    case DecidingCheck::Library: return std::wstring();
    case DecidingCheck::QuotedProgram: return L"  [quoted program path checked alone]";
    case DecidingCheck::Sysnative: return L"  [found in the native system folder (Sysnative)]";
  }
  return std::wstring();
}

std::optional<std::wstring> QuotedProgram(std::wstring_view text) {
  text = TrimBlanks(text);
  if (text.empty() || text.front() != L'"') return std::nullopt;
  const size_t close = text.find(L'"', 1);
  if (close == std::wstring_view::npos || close == 1) return std::nullopt;
  return std::wstring(text.substr(1, close - 1));
}

std::optional<std::wstring> ReplaceSystemFolder(std::wstring_view text, std::wstring_view systemFolder,
                                                std::wstring_view nativeFolder) {
  if (systemFolder.empty()) return std::nullopt;
  std::wstring out;
  bool replaced = false;
  size_t from = 0;
  for (;;) {
    size_t at = FindIgnoreCaseAscii(text, systemFolder, from);
    while (at != std::wstring_view::npos &&
           !(at + systemFolder.size() < text.size() && text[at + systemFolder.size()] == L'\\')) {
      at = FindIgnoreCaseAscii(text, systemFolder, at + 1);
    }
    if (at == std::wstring_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(nativeFolder);
    from = at + systemFolder.size();
    replaced = true;
  }
  if (!replaced) return std::nullopt;
  out.append(text.substr(from));
  return out;
}

Checker::Checker(RefcheckCheckPathReferenceFn check, bool wow64, bool libraryOnly)
    : check_(check), wow64_(wow64), libraryOnly_(libraryOnly) {
  if (wow64_) {
    systemFolder_ = SystemFolder();
    const std::wstring windows = WindowsFolder();
    if (!windows.empty()) nativeFolder_ = windows + (windows.back() == L'\\' ? L"Sysnative" : L"\\Sysnative");
  }
}

bool Checker::ExistsInNativeView(const std::wstring& text) const {
  if (!wow64_ || systemFolder_.empty() || nativeFolder_.empty()) return false;
  // %SystemRoot%\System32\x.dll is compared after expansion; the library is
  // then asked about the expanded text with the native folder in it.
  auto native = ReplaceSystemFolder(ExpandEnvironment(text), systemFolder_, nativeFolder_);
  return native && check_(native->c_str());
}

Verdict Checker::Decide(const std::wstring& text) const {
  Verdict verdict;
  verdict.libraryAnswer = check_(text.c_str());
  if (libraryOnly_) {
    verdict.missing = !verdict.libraryAnswer;
    return verdict;
  }
  if (!verdict.libraryAnswer) {
    if (ExistsInNativeView(text)) {
      verdict.check = DecidingCheck::Sysnative;
      return verdict;
    }
    verdict.missing = true;
    return verdict;
  }
  if (auto program = QuotedProgram(text)) {
    verdict.check = DecidingCheck::QuotedProgram;
    if (!check_(program->c_str())) {
      if (ExistsInNativeView(*program)) {
        verdict.check = DecidingCheck::Sysnative;
      } else {
        verdict.missing = true;
      }
    }
  }
  return verdict;
}

}  // namespace host
