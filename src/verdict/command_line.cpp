#include "verdict/command_line.h"

#include "verdict/wide_text.h"

namespace verdict {
namespace {

size_t SkipBlanks(std::wstring_view text, size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from;
}

std::wstring_view LastElement(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// SplitFirstToken with the index in `text` at which the rest begins.
std::optional<FirstToken> Split(std::wstring_view text, size_t& restStart) {
  const size_t start = SkipBlanks(text, 0);
  if (start == text.size()) return std::nullopt;
  FirstToken out;
  size_t end;
  if (text[start] == L'"') {
    const size_t close = text.find(L'"', start + 1);
    if (close == std::wstring_view::npos || close == start + 1) return std::nullopt;
    out.token = std::wstring(text.substr(start + 1, close - start - 1));
    out.quoted = true;
    end = close + 1;
  } else {
    end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    out.token = std::wstring(text.substr(start, end - start));
  }
  restStart = SkipBlanks(text, end);
  out.rest = std::wstring(text.substr(restStart));
  return out;
}

}  // namespace

std::optional<FirstToken> SplitFirstToken(std::wstring_view text) {
  size_t restStart = 0;
  return Split(text, restStart);
}

bool IsProgram(std::wstring_view token, std::wstring_view program) {
  const std::wstring name = ToLowerAscii(LastElement(token));
  return name == program || name == std::wstring(program) + L".exe";
}

bool HasExtension(std::wstring_view path) { return LastElement(path).find(L'.') != std::wstring_view::npos; }

bool IsBareName(std::wstring_view text) {
  return !text.empty() && text.find_first_of(L"\\/:%") == std::wstring_view::npos;
}

std::optional<Rundll32Line> ParseRundll32(std::wstring_view text) {
  size_t restStart = 0;
  const auto first = Split(text, restStart);
  if (!first) return std::nullopt;
  if (!IsProgram(first->token, L"rundll32")) return std::nullopt;
  Rundll32Line line;
  line.program = first->token;
  line.programHasFolder = !IsBareName(first->token);
  line.arguments = first->rest;
  const std::wstring& args = line.arguments;
  if (!args.empty() && args.front() == L'"') {
    const size_t close = args.find(L'"', 1);
    if (close != std::wstring::npos && close > 1) {
      line.dll = args.substr(1, close - 1);
      line.dllStart = 1;
    }
    return line;
  }
  const size_t comma = args.find(L',');
  std::wstring dll = args.substr(0, comma);
  if (comma == std::wstring::npos) dll = dll.substr(0, dll.find_first_of(L" \t"));
  if (!dll.empty() && dll.find_first_of(L" \t") == std::wstring::npos) line.dll = dll;
  return line;
}

std::wstring DllAsLoaded(std::wstring_view dll) {
  return HasExtension(dll) ? std::wstring(dll) : std::wstring(dll) + L".dll";
}

StartCandidates ProcessStartCandidates(std::wstring_view commandLine, size_t limit) {
  StartCandidates out;
  const auto first = SplitFirstToken(commandLine);
  if (!first || limit == 0) return out;
  auto add = [&](std::wstring_view file) {
    if (out.files.size() == limit) {
      out.complete = false;
      return false;
    }
    out.files.push_back(HasExtension(file) ? std::wstring(file) : std::wstring(file) + L".exe");
    return true;
  };
  if (first->quoted) {
    add(first->token);
    return out;
  }
  const std::wstring_view text = TrimBlanks(commandLine);
  for (size_t i = 1; i < text.size(); ++i) {
    if (IsBlank(text[i]) && !IsBlank(text[i - 1]) && !add(text.substr(0, i))) return out;
  }
  add(text);
  return out;
}

std::optional<std::wstring> BeforeUnjudgedArguments(std::wstring_view commandLine) {
  const std::wstring_view text = TrimBlanks(commandLine);
  if (text.empty() || text.front() == L'"') return std::nullopt;
  auto unjudged = [](std::wstring_view token) {
    return token.find_first_of(L";*?%") != std::wstring_view::npos || token.find(L"://") != std::wstring_view::npos;
  };
  size_t start = 0;
  for (bool program = true; start < text.size(); program = false) {
    size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (unjudged(text.substr(start, end - start))) {
      if (program) return std::nullopt;
      return std::wstring(TrimBlanks(text.substr(0, start)));
    }
    start = SkipBlanks(text, end);
  }
  return std::nullopt;
}

std::optional<size_t> BareReferenceStart(std::wstring_view text) {
  size_t i = SkipBlanks(text, 0);
  if (i + 1 < text.size() && text[i] == L'@' && (IsAsciiLetter(text[i + 1]) || text[i + 1] == L'%')) ++i;
  const std::wstring_view from = text.substr(i);
  size_t restStart = 0;
  const auto first = Split(from, restStart);
  if (!first) return std::nullopt;
  if (const auto line = ParseRundll32(from)) {
    if (!line->dll || !IsBareName(*line->dll)) return std::nullopt;
    return i + restStart + line->dllStart;
  }
  if (first->quoted) {
    if (!IsBareName(first->token)) return std::nullopt;
    return i + 1;
  }
  // Unquoted: the name ends at a blank or at a comma (an icon index follows it).
  if (!IsBareName(from.substr(0, from.find_first_of(L" \t,")))) return std::nullopt;
  return i;
}

}  // namespace verdict
