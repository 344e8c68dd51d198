#include "cmd_commands.h"

#include <string>

#include "base/ascii.h"
#include "verdict/command_line.h"
#include "text.h"
#include "value_formats.h"

namespace host {

using verdict::HasExtension;
using verdict::SplitFirstToken;
namespace {

// cmd.exe's own commands: a part that starts with one of these runs no file.
constexpr const wchar_t* kBuiltIns[] = {
    L"assoc", L"break", L"call", L"cd",    L"chdir",  L"cls",    L"color",  L"copy",  L"date",     L"del",
    L"dir",   L"echo",  L"endlocal", L"erase", L"exit", L"for",    L"ftype", L"goto",     L"if",
    L"md",    L"mkdir", L"mklink", L"move",  L"path",   L"pause",  L"popd",  L"prompt",   L"pushd",
    L"rd",    L"rem",   L"ren",   L"rename", L"rmdir",  L"set",    L"setlocal", L"shift", L"start",
    L"time",  L"title", L"type",  L"ver",    L"verify", L"vol"};

bool IsAsciiAlnum(wchar_t c) { return base::IsAsciiLetter(c) || (c >= L'0' && c <= L'9'); }

// The built-in a part starts with, if any. cmd.exe ends a command's name at
// any character that cannot be part of a word, so "echo.", "cd\" and
// "echo:x" are built-ins too, while "echotool.exe" is a program.
std::wstring BuiltInAtStart(std::wstring_view part) {
  size_t end = 0;
  while (end < part.size() && IsAsciiAlnum(part[end])) ++end;
  const std::wstring word = ToLowerAscii(part.substr(0, end));
  for (const wchar_t* builtIn : kBuiltIns) {
    if (word == builtIn) return word;
  }
  return std::wstring();
}

struct Part {
  std::wstring text;            // ^ escapes removed, redirections cut out
  bool hasBlock = false;        // an unquoted ( or )
  bool redirectedOnly = false;  // nothing but a redirection
  std::wstring raw;             // the part as written
};

bool IsBlankChar(wchar_t c) { return c == L' ' || c == L'\t'; }

// The index just past a redirection that starts at `i` (at its > or <): the
// operator (>, >>, <, with a handle duplication such as >&1), blanks, then the
// file name, in quotes or up to a blank, a separator or the next redirection.
size_t SkipRedirection(std::wstring_view line, size_t i) {
  ++i;
  if (i < line.size() && line[i] == L'>') ++i;
  if (i < line.size() && line[i] == L'&') ++i;  // 2>&1: the & is part of it
  while (i < line.size() && IsBlankChar(line[i])) ++i;
  if (i < line.size() && line[i] == L'"') {
    const size_t close = line.find(L'"', i + 1);
    return close == std::wstring_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && !IsBlankChar(line[i]) && line[i] != L'&' && line[i] != L'|' && line[i] != L'<' &&
         line[i] != L'>') {
    if (line[i] == L'^') ++i;
    ++i;
  }
  return i < line.size() ? i : line.size();
}

// Splits at the separators, with quotes and escapes followed as cmd.exe
// follows them.
std::vector<Part> SplitParts(std::wstring_view line) {
  std::vector<Part> parts(1);
  bool quoted = false;
  bool sawRedirection = false;
  size_t start = 0;
  auto finish = [&](size_t end) {
    Part& part = parts.back();
    part.text = std::wstring(TrimBlanks(part.text));
    part.redirectedOnly = part.text.empty() && sawRedirection;
    part.raw = std::wstring(TrimBlanks(line.substr(start, end - start)));
    parts.emplace_back();
    sawRedirection = false;
  };
  for (size_t i = 0; i < line.size();) {
    const wchar_t c = line[i];
    Part& part = parts.back();
    if (c == L'"') quoted = !quoted;
    if (quoted || c == L'"') {
      part.text += c;
      ++i;
      continue;
    }
    if (c == L'^') {
      if (i + 1 < line.size()) part.text += line[i + 1];
      i += 2;
      continue;
    }
    if (c == L'&' || c == L'|') {
      finish(i);
      i += (i + 1 < line.size() && line[i + 1] == c) ? 2 : 1;  // && and || are one separator
      start = i;
      continue;
    }
    if (c == L'>' || c == L'<') {
      // A handle number written right before it (2>nul) belongs to it.
      const std::wstring& t = part.text;
      if (!t.empty() && t.back() >= L'0' && t.back() <= L'9' && (t.size() == 1 || IsBlankChar(t[t.size() - 2]))) {
        part.text.pop_back();
      }
      i = SkipRedirection(line, i);
      sawRedirection = true;
      continue;
    }
    if (c == L'(' || c == L')') part.hasBlock = true;
    part.text += c;
    ++i;
  }
  finish(line.size());
  parts.pop_back();
  return parts;
}

// What one part starts, as a reference.
Reference PartReference(std::wstring_view text) {
  const std::wstring builtIn = BuiltInAtStart(text);
  if (builtIn == L"call") {
    const std::wstring_view called = TrimBlanks(text.substr(4));
    if (called.empty() || called.front() == L':') return {std::wstring(text), ReferenceKind::NotJudged, {}};
    return PartReference(called);
  }
  if (!builtIn.empty()) return {std::wstring(text), ReferenceKind::NotJudged, {}};
  return {std::wstring(text), ReferenceKind::CommandLine, {}};
}

// A program without extension is what cmd.exe finds by each extension of
// PATHEXT in turn, as it is by default (".exe" the checker adds itself, as
// process start does): "chcp 65001" runs chcp.com, "C:\x\init" C:\x\init.cmd.
constexpr const wchar_t* kOtherPathExtensions[] = {L".com", L".bat", L".cmd", L".vbs", L".vbe",
                                                   L".js",  L".jse", L".wsf", L".wsh", L".msc"};

// The command with its program named by each of those extensions.
std::vector<std::wstring> WithOtherPathExtensions(std::wstring_view command) {
  const auto first = SplitFirstToken(command);
  if (!first || first->token.empty() || HasExtension(first->token)) return {};
  const std::wstring quote = first->quoted ? L"\"" : L"";
  const std::wstring rest = first->rest.empty() ? L"" : L" " + first->rest;
  std::vector<std::wstring> out;
  for (const wchar_t* extension : kOtherPathExtensions) out.push_back(quote + first->token + extension + quote + rest);
  return out;
}

}  // namespace

std::vector<Reference> CmdCommands(std::wstring_view line) {
  std::vector<Reference> out;
  for (const Part& part : SplitParts(line)) {
    std::wstring_view text = part.text;
    while (!text.empty() && text.front() == L'@') text = TrimBlanks(text.substr(1));
    if (text.empty()) {
      if (part.redirectedOnly) out.push_back({part.raw, ReferenceKind::NotJudged, {}});
      continue;
    }
    if (part.hasBlock) {
      out.push_back({std::wstring(text), ReferenceKind::NotJudged, {}});
      continue;
    }
    const Reference reference = PartReference(text);
    if (reference.kind == ReferenceKind::CommandLine) {
      std::vector<Reference> references = CommandLineValue(reference.text);
      if (!references.empty()) references.front().alsoFoundAt = WithOtherPathExtensions(references.front().text);
      for (Reference& each : references) out.push_back(std::move(each));
    } else {
      out.push_back(reference);
    }
  }
  return out;
}

}  // namespace host
