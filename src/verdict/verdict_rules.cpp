#include "verdict/verdict_rules.h"

#include <algorithm>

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

// The folders below the system folder that WOW64 does not redirect: a 32-bit
// process sees what 64-bit programs see in them.
constexpr const wchar_t* kNotRedirected[] = {L"catroot", L"catroot2", L"driverstore", L"drivers\\etc", L"logfiles",
                                             L"spool"};

// Whether `below`, what follows "system32\" in a path, lies in one of them
// (or is one of them).
bool IsNotRedirected(std::wstring_view below) {
  for (const wchar_t* folder : kNotRedirected) {
    const std::wstring_view name = folder;
    if (below.size() < name.size()) continue;
    std::wstring head = ToLowerAscii(below.substr(0, name.size()));
    for (wchar_t& c : head) c = c == L'/' ? L'\\' : c;
    if (head != name) continue;
    if (below.size() == name.size()) return true;
    const wchar_t next = below[name.size()];
    if (next == L'\\' || next == L'/' || next == L'"' || next == L',' || IsBlank(next)) return true;
  }
  return false;
}

// The extensions of the names the library judges by name alone, where a bare
// name stands for the file the loader or process start searches for.
bool NamesProgramOrDll(std::wstring_view name) {
  const std::wstring lower = ToLowerAscii(name);
  for (const wchar_t* ext : {L".exe", L".dll", L".ocx", L".ax"}) {
    const std::wstring_view e = ext;
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

bool SameFolder(std::wstring_view a, std::wstring_view b) { return ToLowerAscii(a) == ToLowerAscii(b); }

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

std::optional<std::wstring> NativeSystemPath(std::wstring_view text, std::wstring_view systemFolder,
                                             std::wstring_view nativeFolder) {
  if (systemFolder.empty() || nativeFolder.empty()) return std::nullopt;
  std::wstring out;
  bool replaced = false;
  size_t from = 0;
  for (size_t at = FindIgnoreCaseAscii(text, systemFolder); at != std::wstring_view::npos;
       at = FindIgnoreCaseAscii(text, systemFolder, at + 1)) {
    const size_t end = at + systemFolder.size();
    if (end + 1 >= text.size() || (text[end] != L'\\' && text[end] != L'/')) continue;
    // Behind \\?\, \??\ or \\.\ a path goes to the system as it is written,
    // where the Sysnative alias is not to be relied on.
    if (at >= 4) {
      const std::wstring_view prefix = text.substr(at - 4, 4);
      if (prefix == L"\\\\?\\" || prefix == L"\\??\\" || prefix == L"\\\\.\\") continue;
    }
    // A name in the folder, not the folder itself ("C:\Windows\System32\").
    const std::wstring_view below = text.substr(end + 1);
    if (below.front() == L'\\' || below.front() == L'/' || below.front() == L'"' || below.front() == L',' ||
        IsBlank(below.front())) {
      continue;
    }
    if (IsNotRedirected(below)) continue;
    out.append(text.substr(from, at - from));
    out.append(nativeFolder);
    from = end;
    replaced = true;
  }
  if (!replaced) return std::nullopt;
  out.append(text.substr(from));
  return out;
}

VerdictRules::VerdictRules(LibraryCheck check, bool wow64, bool libraryOnly, const FileLookup& files)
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
      }),
      // A 64-bit program's own system folder stands where this process's is;
      // the PATH names it (and folders below it) as that program reads them.
      nativeOnlyFolders_([this] {
        std::vector<std::wstring> folders;
        if (nativeFolder_.empty()) return folders;
        for (const std::wstring& folder : folders_.Get()) {
          if (SameFolder(folder, systemFolder_)) {
            AddFolder(folders, nativeFolder_);
          } else if (auto native = NativeSystemPath(folder, systemFolder_, nativeFolder_)) {
            AddFolder(folders, std::move(*native));
          } else {
            AddFolder(folders, folder);
          }
        }
        AddFolder(folders, nativeFolder_);
        return folders;
      }) {
  if (wow64_ && !windowsFolder_.empty()) {
    nativeFolder_ = windowsFolder_ + (windowsFolder_.back() == L'\\' ? L"Sysnative" : L"\\Sysnative");
  }
}

const std::vector<std::pair<std::wstring, std::wstring>>& VerdictRules::Variables64() const {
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

const SearchFolders& VerdictRules::Folders(const TextContext& context) const {
  return context.nativeView && wow64_ ? nativeFolders_ : folders_;
}

std::optional<VerdictRules::Native> VerdictRules::NativeText(const std::wstring& text, const Pass& pass) const {
  if (!pass.nativeLookups || !wow64_ || systemFolder_.empty() || nativeFolder_.empty()) return std::nullopt;
  const TextContext& context = pass.context;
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

std::vector<VerdictRules::Native> VerdictRules::NativeTexts(const std::wstring& text, const Pass& pass) const {
  std::vector<Native> out;
  auto first = NativeText(text, pass);
  if (!first) return out;
  out.push_back(std::move(*first));
  // A bare name is also in the PATH's folders below the native system folder
  // (System32\Wbem) for a 64-bit program; the others this process searches
  // as that program does.
  if (!pass.context.nativeView) return out;
  const std::wstring expanded = files_.Expand(With64BitVariables(Variables64(), text));
  const auto start = BareReferenceStart(expanded);
  if (!start) return out;
  const std::vector<std::wstring>& ownFolders = folders_.Get();
  for (const std::wstring& folder : nativeOnlyFolders_.Get()) {
    const bool ownFolder = std::any_of(ownFolders.begin(), ownFolders.end(),
                                       [&](const std::wstring& f) { return SameFolder(f, folder); });
    if (ownFolder || SameFolder(folder, nativeFolder_)) continue;
    std::wstring inFolder = expanded;
    inFolder.insert(*start, folder + L"\\");
    out.push_back(Native{std::move(inFolder), DecidingCheck::NativeView});
  }
  return out;
}

std::optional<VerdictRules::Native> VerdictRules::FoundNatively(const std::wstring& text, const Pass& pass) const {
  for (Native& native : NativeTexts(text, pass)) {
    // The library's "not missing" alone is no evidence (it also means "not
    // judged"): the program must see the native file itself as well.
    if (!check_(native.text.c_str())) continue;
    if (Locate(files_, native.text, pass.folders, pass.context.commandLine) != Sight::Found) continue;
    return std::move(native);
  }
  return std::nullopt;
}

bool VerdictRules::ShownMissing(const std::wstring& text, const Pass& pass, std::optional<Native>& native) const {
  native.reset();
  if (check_(text.c_str())) return false;
  native = FoundNatively(text, pass);
  return !native;
}

VerdictKind VerdictRules::Classify(const std::wstring& text, const Pass& pass) const {
  const Sight sight = Locate(files_, text, pass.folders, pass.context.commandLine);
  if (sight == Sight::Found) return VerdictKind::Found;
  for (const Native& native : NativeTexts(text, pass)) {
    if (Locate(files_, native.text, pass.folders, pass.context.commandLine) == Sight::Found) return VerdictKind::Found;
  }
  return sight == Sight::NotJudged ? VerdictKind::NotJudged : VerdictKind::Unconfirmed;
}

Decision VerdictRules::Decide(const std::wstring& text, const TextContext& context) const {
  Decision decision = DecideIn(text, Pass{context, Folders(context), true});
  if (!context.nativeOnly || !wow64_ || nativeFolder_.empty() || decision.verdict.missing) return decision;
  return AsNativeReader(text, context, std::move(decision));
}

std::optional<VerdictRules::NativeReading> VerdictRules::ReadingOf64BitProgram(const std::wstring& text,
                                                                    const TextContext& context) const {
  NativeReading reading;
  reading.text = files_.Expand(With64BitVariables(Variables64(), text));
  bool throughSystemFolder = false;
  if (auto native = NativeSystemPath(reading.text, systemFolder_, nativeFolder_)) {
    reading.text = std::move(*native);
    throughSystemFolder = true;
  }
  // A bare name is searched for in the system folder first. Only the names
  // the library judges by name stand for a file the loader or process start
  // looks for there (a program without extension in a command line gets
  // ".exe"); any other bare name is left as it is seen.
  if (const auto start = BareReferenceStart(reading.text)) {
    const std::wstring_view rest = std::wstring_view(reading.text).substr(*start);
    const std::wstring_view name = rest.substr(0, rest.find_first_of(L" \t,\""));
    if (NamesProgramOrDll(name) || (context.commandLine && !HasExtension(name))) {
      reading.bareName = start;
      throughSystemFolder = true;
    }
  }
  if (!throughSystemFolder) return std::nullopt;
  return reading;
}

Decision VerdictRules::AsNativeReader(const std::wstring& text, const TextContext& context, Decision decision) const {
  const auto reading = ReadingOf64BitProgram(text, context);
  if (!reading) return decision;
  // A program named bare in a command line may be started through the shell,
  // which also finds it through App Paths wherever that registration points:
  // not seeing it in the native folders shows nothing missing. (A rundll32
  // line's bare DLL is loaded by rundll32, which App Paths does not serve.)
  if (reading->bareName && context.commandLine && !ParseRundll32(text)) return decision;
  // The 64-bit program's own look: its system folder, the Windows folder,
  // the PATH as it reads it. A file seen there stands as seen.
  if (Locate(files_, reading->text, nativeOnlyFolders_, context.commandLine) == Sight::Found) return decision;
  // Nothing this process sees either: what the library knows stands.
  if (Locate(files_, text, folders_, context.commandLine) != Sight::Found) return decision;

  // What this process sees is in its own system folder (SysWOW64), which the
  // 64-bit program does not look in.
  Verdict& verdict = decision.verdict;
  if (libraryOnly_) {
    // Only the library's answer decides; the word says that the file the
    // reader loads was not seen.
    if (verdict.kind == VerdictKind::Found) verdict.kind = VerdictKind::Unconfirmed;
    return decision;
  }
  verdict.check = DecidingCheck::NativeReader;
  std::vector<std::wstring> readings;
  if (reading->bareName) {
    for (const std::wstring& folder : nativeOnlyFolders_.Get()) {
      std::wstring inFolder = reading->text;
      inFolder.insert(*reading->bareName, folder + L"\\");
      readings.push_back(std::move(inFolder));
    }
  } else {
    readings.push_back(reading->text);
  }
  // Each reading is judged as it stands, as this process sees it: it names
  // the native folder already, and a bare name in it is searched for where
  // the 64-bit program searches.
  const Pass asRead{TextContext{false, context.commandLine, false}, nativeOnlyFolders_, false};
  std::optional<std::wstring> firstJudged;
  for (const std::wstring& each : readings) {
    Decision native = DecideIn(each, asRead);
    if (!native.verdict.missing) {
      // Not shown missing where the 64-bit program looks, nor seen there by
      // the program itself unless that reading's checks saw it.
      verdict.kind = native.verdict.kind == VerdictKind::NotJudged ? VerdictKind::NotJudged
                     : native.verdict.kind == VerdictKind::Found     ? VerdictKind::Found
                                                                     : VerdictKind::Unconfirmed;
      if (native.verdict.check != DecidingCheck::Library) verdict.check = native.verdict.check;
      decision.judged = std::move(native.judged);
      return decision;
    }
    if (!firstJudged) firstJudged = std::move(native.judged);
  }
  verdict.missing = true;
  verdict.kind = VerdictKind::Missing;
  decision.judged = firstJudged ? std::move(*firstJudged) : reading->text;
  return decision;
}

Decision VerdictRules::DecideIn(const std::wstring& text, const Pass& pass) const {
  const TextContext& context = pass.context;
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
    verdict.kind = Classify(text, pass);
    return decision;
  }

  // A command line whose arguments hold what nobody judges (a list, a
  // pattern, a web address, a placeholder) starts the program of the part
  // before them.
  std::optional<std::wstring> programPart;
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
    programPart = BeforeUnjudgedArguments(expanded);
    const std::wstring& line = programPart ? *programPart : expanded;
    const auto first = SplitFirstToken(line);
    // A comma separates the programs of a list (Userinit), a "%" left after
    // expansion is a placeholder ("%1" %*): neither is a name to add ".exe" to.
    if (first && !HasExtension(first->token) && first->token.find_first_of(L",%") == std::wstring::npos) {
      starts = ProcessStartCandidates(line, kMaxStartCandidates);
      startsDecide = starts->complete && !starts->files.empty() &&
                     (first->quoted || IsBareName(first->token) ||
                      FindIgnoreCaseAscii(first->token, L"\\system32\\") != std::wstring::npos);
    }
  }

  if (!verdict.libraryAnswer) {
    if (auto native = FoundNatively(text, pass)) {
      verdict.check = native->check;
      verdict.kind = VerdictKind::Found;
      decision.judged = std::move(native->text);
      return decision;
    }
    // C:\Acme.Inc\agent /x runs C:\Acme.Inc\agent.exe.
    if (starts) {
      for (const std::wstring& file : starts->files) {
        const auto native = NativeText(file, pass);
        const bool seen = SeesFile(files_, file, pass.folders);
        if (seen || (native && SeesFile(files_, native->text, pass.folders))) {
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
    if (ShownMissing(part, pass, native)) return true;
    verdict.check = native ? native->check : check;
    decision.judged = native ? native->text : part;
    foundNatively = foundNatively || native.has_value();
    return false;
  };
  // Each file process start would try is missing.
  auto allMissing = [&](const std::vector<std::wstring>& files, DecidingCheck check) {
    for (const std::wstring& file : files) {
      if (!partMissing(file, check)) return false;
    }
    return true;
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
    if (allMissing(starts->files, DecidingCheck::ImpliedExe)) {
      return missingBy(programPart ? DecidingCheck::ProgramAlone : DecidingCheck::ImpliedExe, starts->files.front());
    }
  } else if (programPart) {
    // C:\Windows\system32\mrt.exe /S "A=1.2;B=3.4" runs mrt.exe, or
    // (process start trying each blank) a longer name before the arguments.
    const StartCandidates alone = ProcessStartCandidates(*programPart, kMaxStartCandidates);
    if (alone.complete && !alone.files.empty() && allMissing(alone.files, DecidingCheck::ProgramAlone)) {
      // Shown as the first name that is written so (not C:\Program.exe of
      // C:\Program Files\Gone\app.exe).
      const auto written = std::find_if(alone.files.begin(), alone.files.end(), [&](const std::wstring& file) {
        return programPart->compare(0, file.size(), file) == 0;
      });
      return missingBy(DecidingCheck::ProgramAlone, written != alone.files.end() ? *written : alone.files.front());
    }
  }
  verdict.kind = foundNatively ? VerdictKind::Found : Classify(text, pass);
  return decision;
}

}  // namespace verdict
