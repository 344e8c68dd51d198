#include "verdict/checker.h"

#include "verdict/command_line.h"
#include "verdict/locate.h"
#include "verdict/wide_text.h"

namespace verdict {
namespace {

// Process start tries one file for each blank of an unquoted command line;
// a line with more blanks than this is not judged by the implied-.exe check.
constexpr size_t kMaxStartCandidates = 8;

// The variables whose value differs for a 64-bit program, each with the one
// that holds that value in a 32-bit process under WOW64.
constexpr struct {
  const wchar_t* name;
  const wchar_t* native;
} kVariables64[] = {{L"%ProgramFiles%", L"%ProgramW6432%"}, {L"%CommonProgramFiles%", L"%CommonProgramW6432%"}};

// The text with those variables renamed, of `renames` (name, native):
// "%ProgramFiles%\\x" => "%ProgramW6432%\\x". Compared without ASCII case.
std::wstring With64BitVariables(const std::vector<std::pair<std::wstring, std::wstring>>& renames, std::wstring text) {
  for (const auto& [name, native] : renames) {
    for (size_t at = FindIgnoreCaseAscii(text, name); at != std::wstring::npos;
         at = FindIgnoreCaseAscii(text, name, at + native.size())) {
      text.replace(at, name.size(), native);
    }
  }
  return text;
}

void AddFolder(std::vector<std::wstring>& folders, std::wstring folder) {
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return;
  for (const std::wstring& known : folders) {
    if (ToLowerAscii(known) == ToLowerAscii(folder)) return;
  }
  folders.push_back(std::move(folder));
}

}  // namespace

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

Checker::Checker(LibraryCheck check, bool wow64, bool libraryOnly, const FileLookup& files)
    : check_(std::move(check)), files_(files), wow64_(wow64), libraryOnly_(libraryOnly),
      systemFolder_(files.SystemFolder()), windowsFolder_(files.WindowsFolder()),
      folders_([this] {
        std::vector<std::wstring> folders;
        AddFolder(folders, systemFolder_);
        AddFolder(folders, windowsFolder_);
        for (std::wstring& folder : PathFolders(files_)) AddFolder(folders, std::move(folder));
        return folders;
      }),
      nativeFolders_([this] {
        std::vector<std::wstring> folders;
        AddFolder(folders, nativeFolder_);
        for (const std::wstring& folder : folders_.Get()) AddFolder(folders, folder);
        return folders;
      }) {
  if (wow64_ && !windowsFolder_.empty()) {
    nativeFolder_ = windowsFolder_ + (windowsFolder_.back() == L'\\' ? L"Sysnative" : L"\\Sysnative");
  }
}

const std::vector<std::pair<std::wstring, std::wstring>>& Checker::Variables64() const {
  if (!variables64_) {
    variables64_.emplace();
    // Only a variable this process has can stand for the 64-bit value.
    for (const auto& v : kVariables64) {
      const std::wstring native = v.native;
      if (files_.Variable(native.substr(1, native.size() - 2))) variables64_->emplace_back(v.name, native);
    }
  }
  return *variables64_;
}

const SearchFolders& Checker::Folders(const TextContext& context) const {
  return context.nativeView && wow64_ ? nativeFolders_ : folders_;
}

std::optional<Checker::Native> Checker::NativeText(const std::wstring& text, const TextContext& context) const {
  if (!wow64_ || systemFolder_.empty() || nativeFolder_.empty()) return std::nullopt;
  // %SystemRoot%\System32\x.dll is compared after expansion; the library is
  // then asked about the expanded text with the native folder in it. A 64-bit
  // program has its own %ProgramFiles%.
  bool changed = false;
  DecidingCheck check = DecidingCheck::Sysnative;
  std::wstring native = files_.Expand(text);
  if (context.nativeView) {
    std::wstring native64 = files_.Expand(With64BitVariables(Variables64(), text));
    if (native64 != native) {
      native = std::move(native64);
      check = DecidingCheck::NativeView;
      changed = true;
    }
  }
  if (auto replaced = ReplaceSystemFolder(native, systemFolder_, nativeFolder_)) {
    native = std::move(*replaced);
    changed = true;
  }
  if (context.nativeView) {
    if (const auto start = BareReferenceStart(native)) {
      native.insert(*start, nativeFolder_ + L"\\");
      check = DecidingCheck::NativeView;
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return Native{std::move(native), check};
}

std::optional<Checker::Native> Checker::FoundNatively(const std::wstring& text, const TextContext& context) const {
  auto native = NativeText(text, context);
  if (!native) return std::nullopt;
  // The library's "not missing" alone is no evidence (it also means "not
  // judged"): the program must see the native file itself as well.
  if (!check_(native->text.c_str())) return std::nullopt;
  if (Locate(files_, native->text, Folders(context), context.commandLine) != Sight::Found) return std::nullopt;
  return native;
}

bool Checker::ShownMissing(const std::wstring& text, const TextContext& context,
                           std::optional<Native>& native) const {
  native.reset();
  if (check_(text.c_str())) return false;
  native = FoundNatively(text, context);
  return !native;
}

VerdictKind Checker::Classify(const std::wstring& text, const TextContext& context) const {
  const Sight sight = Locate(files_, text, Folders(context), context.commandLine);
  if (sight == Sight::Found) return VerdictKind::Found;
  if (const auto native = NativeText(text, context)) {
    if (Locate(files_, native->text, Folders(context), context.commandLine) == Sight::Found) return VerdictKind::Found;
  }
  return sight == Sight::NotJudged ? VerdictKind::NotJudged : VerdictKind::Unconfirmed;
}

Decision Checker::Decide(const std::wstring& text, const TextContext& context) const {
  Decision decision{Verdict{}, text};
  Verdict& verdict = decision.verdict;
  verdict.libraryAnswer = check_(text.c_str());
  auto missingBy = [&](DecidingCheck check, const std::wstring& judged) {
    verdict.missing = true;
    verdict.kind = VerdictKind::Missing;
    verdict.check = check;
    decision.judged = judged;
    return decision;
  };
  if (libraryOnly_) {
    if (!verdict.libraryAnswer) return missingBy(DecidingCheck::Library, text);
    verdict.kind = Classify(text, context);
    return decision;
  }

  // The program a command line starts, when its token has no extension: every
  // file process start would try, ".exe" added where there is no extension.
  std::optional<StartCandidates> starts;
  // Whether those files decide when the library passes the text: it passes a
  // bare name and a dot-less path under system32 unexamined, and checks a
  // quoted program as the name it is, without ".exe" (other paths it judges
  // with ".exe" itself).
  bool startsDecide = false;
  if (context.commandLine && !ParseRundll32(text)) {
    const std::wstring expanded = files_.Expand(text);
    const auto first = SplitFirstToken(expanded);
    // A comma separates the programs of a list (Userinit), a "%" left after
    // expansion is a placeholder ("%1" %*): neither is a name to add ".exe" to.
    if (first && !HasExtension(first->token) && first->token.find_first_of(L",%") == std::wstring::npos) {
      starts = ProcessStartCandidates(expanded, kMaxStartCandidates);
      startsDecide = starts->complete && !starts->files.empty() &&
                     (first->quoted || IsBareName(first->token) ||
                      FindIgnoreCaseAscii(first->token, L"\\system32\\") != std::wstring::npos);
    }
  }

  if (!verdict.libraryAnswer) {
    if (auto native = FoundNatively(text, context)) {
      verdict.check = native->check;
      verdict.kind = VerdictKind::Found;
      decision.judged = std::move(native->text);
      return decision;
    }
    // C:\Acme.Inc\agent /x runs C:\Acme.Inc\agent.exe.
    if (starts) {
      for (const std::wstring& file : starts->files) {
        const auto native = NativeText(file, context);
        const bool seen = SeesFile(files_, file, Folders(context));
        if (seen || (native && SeesFile(files_, native->text, Folders(context)))) {
          verdict.check = DecidingCheck::ImpliedExe;
          verdict.kind = VerdictKind::Found;
          decision.judged = seen ? file : native->text;
          return decision;
        }
      }
    }
    return missingBy(DecidingCheck::Library, text);
  }

  // The library passes the whole text: each part the program judges alone may
  // still show a file missing.
  bool foundNatively = false;
  // The check named is that of the last part that passed, and the text
  // judged is what that check looked at.
  auto partMissing = [&](const std::wstring& part, DecidingCheck check) {
    std::optional<Native> native;
    if (ShownMissing(part, context, native)) return true;
    verdict.check = native ? native->check : check;
    decision.judged = native ? native->text : part;
    foundNatively = foundNatively || native.has_value();
    return false;
  };
  // A quoted program without extension is judged with ".exe" below instead.
  const auto program = QuotedProgram(text);
  if (program && !startsDecide) {
    if (partMissing(*program, DecidingCheck::QuotedProgram)) return missingBy(DecidingCheck::QuotedProgram, *program);
  }
  if (const auto line = ParseRundll32(text)) {
    if (line->dll) {
      const std::wstring dll = DllAsLoaded(*line->dll);
      if (partMissing(dll, DecidingCheck::Rundll32Dll)) return missingBy(DecidingCheck::Rundll32Dll, dll);
    }
    if (line->programHasFolder) {
      const std::wstring asRundll32 = L"rundll32.exe " + line->arguments;
      if (partMissing(asRundll32, DecidingCheck::Rundll32Path)) return missingBy(DecidingCheck::Rundll32Path, asRundll32);
    }
  }
  if (startsDecide) {
    bool allMissing = true;
    for (const std::wstring& file : starts->files) {
      if (!partMissing(file, DecidingCheck::ImpliedExe)) {
        allMissing = false;
        break;
      }
    }
    if (allMissing) return missingBy(DecidingCheck::ImpliedExe, starts->files.front());
  }
  verdict.kind = foundNatively ? VerdictKind::Found : Classify(text, context);
  return decision;
}

}  // namespace verdict
