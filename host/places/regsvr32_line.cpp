#include "regsvr32_line.h"

#include "verdict/command_line.h"

namespace host {

using verdict::DllAsLoaded;
using verdict::IsProgram;
using verdict::SplitFirstToken;
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> Regsvr32Dlls(std::wstring_view commandLine) {
  std::vector<std::wstring> dlls;
  const auto first = SplitFirstToken(commandLine);
  if (!first) return dlls;
  if (!IsProgram(first->token, L"regsvr32")) return dlls;
  const std::wstring& args = first->rest;
  for (size_t i = 0; i < args.size();) {
    if (IsBlank(args[i])) {
      ++i;
      continue;
    }
    const bool isSwitch = args[i] == L'/' || args[i] == L'-';
    std::wstring token;
    bool quoted = false;
    // A switch runs to a blank outside quotes (/i:"a b"); a file name is one
    // quoted text or runs to a blank.
    for (; i < args.size() && (quoted || !IsBlank(args[i])); ++i) {
      if (args[i] == L'"') {
        quoted = !quoted;
        continue;
      }
      token += args[i];
    }
    if (!isSwitch && !token.empty()) dlls.push_back(DllAsLoaded(token));
  }
  return dlls;
}

}  // namespace host
