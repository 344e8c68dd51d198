#include "options.h"

#include <algorithm>

#include "errors.h"

namespace host {
namespace {

struct CommandEntry {
  Command command;
  const wchar_t* name;
};

constexpr CommandEntry kCommands[] = {
    {Command::Check, L"check"}, {Command::Scan, L"scan"}, {Command::Crc, L"crc"},
    {Command::Fingerprint, L"fingerprint"}, {Command::Info, L"info"},
};

// Which command accepts which option; options every command accepts
// (--help, --version, --json, --quiet) are not listed.
struct OptionRule {
  const wchar_t* name;
  bool takesValue;
  std::vector<Command> commands;
};

const std::vector<OptionRule>& OptionRules() {
  static const std::vector<OptionRule> rules = {
      {L"--csv", false, {Command::Check, Command::Scan}},
      {L"--all", false, {Command::Scan}},
      {L"--library-only", false, {Command::Check, Command::Scan}},
      {L"--input", true, {Command::Check}},
      {L"--ansi", false, {Command::Check}},
      {L"--place", true, {Command::Scan}},
      {L"--view", true, {Command::Scan}},
      {L"--list-places", false, {Command::Scan}},
  };
  return rules;
}

bool IsGlobalOption(const std::wstring& name) {
  return name == L"--help" || name == L"-h" || name == L"--version" || name == L"--json" || name == L"--quiet" ||
         name == L"-q";
}

struct PendingOption {
  std::wstring name;
  std::wstring value;
};

void SplitList(const std::wstring& value, std::vector<std::wstring>& into) {
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(L',', start);
    std::wstring item = value.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (!item.empty()) into.push_back(item);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
}

}  // namespace

const wchar_t* CommandName(Command command) {
  for (const auto& entry : kCommands) {
    if (entry.command == command) return entry.name;
  }
  return L"";
}

Options ParseCommandLine(const std::vector<std::wstring>& args) {
  Options options;
  std::vector<PendingOption> pending;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (!optionsEnded && arg == L"--") {
      optionsEnded = true;
      continue;
    }
    const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == L'-';
    if (!looksLikeOption) {
      if (options.command == Command::None) {
        if (arg == L"help") {
          options.help = true;
          continue;
        }
        const auto* entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const CommandEntry& e) { return arg == e.name; });
        if (entry == std::end(kCommands)) {
          throw UsageError{L"unknown command '" + arg + L"' (see refcheck --help)"};
        }
        options.command = entry->command;
      } else {
        options.operands.push_back(arg);
      }
      continue;
    }
    std::wstring name = arg;
    std::wstring value;
    bool hasValue = false;
    const size_t equals = arg.find(L'=');
    if (arg.rfind(L"--", 0) == 0 && equals != std::wstring::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      hasValue = true;
    }
    if (IsGlobalOption(name)) {
      if (hasValue) throw UsageError{L"option " + name + L" takes no value"};
      if (name == L"--help" || name == L"-h") options.help = true;
      if (name == L"--version") options.version = true;
      if (name == L"--json") options.json = true;
      if (name == L"--quiet" || name == L"-q") options.quiet = true;
      continue;
    }
    const auto& rules = OptionRules();
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const OptionRule& r) { return name == r.name; });
    if (rule == rules.end()) throw UsageError{L"unknown option '" + name + L"' (see refcheck --help)"};
    if (rule->takesValue && !hasValue) {
      if (i + 1 >= args.size()) throw UsageError{L"option " + name + L" needs a value"};
      value = args[++i];
    } else if (!rule->takesValue && hasValue) {
      throw UsageError{L"option " + name + L" takes no value"};
    }
    pending.push_back({name, value});
  }

  // The command may come after its options, so they are checked once it is known.
  if (options.help || options.version) return options;
  if (options.command == Command::None) {
    if (!pending.empty()) throw UsageError{L"option " + pending.front().name + L" needs a command (see refcheck --help)"};
    throw UsageError{L"no command given (see refcheck --help)"};
  }
  const std::wstring commandName = CommandName(options.command);
  for (const auto& option : pending) {
    const auto& rules = OptionRules();
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const OptionRule& r) { return option.name == r.name; });
    if (std::find(rule->commands.begin(), rule->commands.end(), options.command) == rule->commands.end()) {
      throw UsageError{L"option " + option.name + L" does not apply to " + commandName + L" (see refcheck " +
                       commandName + L" --help)"};
    }
    if (option.name == L"--csv") options.csv = true;
    if (option.name == L"--all") options.all = true;
    if (option.name == L"--library-only") options.libraryOnly = true;
    if (option.name == L"--list-places") options.listPlaces = true;
    if (option.name == L"--ansi") options.ansiInput = true;
    if (option.name == L"--input") {
      if (!options.inputFile.empty()) throw UsageError{L"option --input given twice"};
      if (option.value.empty()) throw UsageError{L"option --input needs a file name"};
      options.inputFile = option.value;
    }
    if (option.name == L"--place") {
      SplitList(option.value, options.places);
      if (option.value.empty()) throw UsageError{L"option --place needs a place name (see refcheck scan --list-places)"};
    }
    if (option.name == L"--view") {
      if (option.value != L"32" && option.value != L"64") throw UsageError{L"option --view takes 32 or 64"};
      if (!options.view.empty() && options.view != option.value) throw UsageError{L"option --view given twice"};
      options.view = option.value;
    }
  }
  if (options.json && options.csv) throw UsageError{L"--json and --csv exclude each other"};

  const size_t operands = options.operands.size();
  switch (options.command) {
    case Command::Check: {
      const bool dash = std::find(options.operands.begin(), options.operands.end(), L"-") != options.operands.end();
      if (dash && operands != 1) throw UsageError{L"check - reads standard input and takes no further texts"};
      if (dash) {
        options.readStandardInput = true;
        options.operands.clear();
      }
      const int sources = (operands > 0 ? 1 : 0) + (options.inputFile.empty() ? 0 : 1);
      if (sources == 0) throw UsageError{L"check needs texts, - or --input FILE (see refcheck check --help)"};
      if (sources > 1) throw UsageError{L"check takes texts, - or --input FILE, not more than one of them"};
      if (options.ansiInput && operands > 0 && !options.readStandardInput) {
        throw UsageError{L"--ansi is for input read from - or --input FILE"};
      }
      break;
    }
    case Command::Scan:
      if (operands > 0) throw UsageError{L"scan takes no operands, got '" + options.operands.front() + L"'"};
      break;
    case Command::Crc:
    case Command::Fingerprint: {
      if (operands == 0) throw UsageError{commandName + L" needs a file (see refcheck " + commandName + L" --help)"};
      const auto dashes = std::count(options.operands.begin(), options.operands.end(), L"-");
      if (options.command == Command::Fingerprint && dashes > 0) {
        throw UsageError{L"fingerprint needs file names; it cannot read standard input"};
      }
      if (dashes > 1) throw UsageError{L"crc reads standard input (-) once at most"};
      break;
    }
    case Command::Info:
      if (operands > 0) throw UsageError{L"info takes no operands, got '" + options.operands.front() + L"'"};
      break;
    case Command::None:
      break;
  }
  return options;
}

}  // namespace host

namespace host {

std::wstring ProgramHelp() {
  return LR"(Usage: refcheck COMMAND [OPTIONS] [ARGUMENTS]

Finds registry entries of this Windows machine that refer to files that are
gone, through refcheck.dll (loaded from the program's own folder). It only
reads: nothing is ever written to the registry or the disk.

Commands:
  check TEXT...        the verdict on each text (a path or a command line)
  check -              ... on each line of standard input
  check --input FILE   ... on each line of FILE (UTF-8, or UTF-16 with a BOM)
  scan                 walk the registry places where references live and
                       report every reference to a missing file
  crc FILE|-           CRC-64 (ECMA-182) of a file or of standard input
  fingerprint FILE...  the executable and entry-point fingerprints of files
  info                 WOW64, internet connection, system folders, drives

Options of every command:
  --json               one JSON document on standard output
  --quiet, -q          data only: no summary, no progress line; check prints
                       only what is missing
  --help, -h           help (refcheck COMMAND --help for one command)
  --version            the program's version and that of refcheck.dll

Exit status: 0 nothing missing, 1 something missing (crc: a file could not be
read; fingerprint: a file gave a failure code or could not be read), 2 a usage
or runtime error (one line on standard error).
Output goes to the console as it is; redirected, it is UTF-8. In the plain
and CSV output, a character that would not show as itself (a control
character, half of a surrogate pair without its partner) is written \x{HHHH}
with its UTF-16 code unit, and a backslash before "x{" as \x{005C}; JSON
carries every text exactly (a lone surrogate as \uDxxx).
)";
}

std::wstring CommandHelp(Command command) {
  switch (command) {
    case Command::Check:
      return LR"(Usage: refcheck check [OPTIONS] TEXT...
       refcheck check [OPTIONS] -
       refcheck check [OPTIONS] --input FILE

Prints each text with its verdict:
  missing      the file it refers to has been shown missing
  found        refcheck has seen the file (or folder) itself
  not-judged   a kind of text nobody examines: a web address, a network
               path, a placeholder such as %1, a list, a pattern
  unconfirmed  not shown missing, but refcheck has not seen the file itself

Besides the library's answer, extra checks run; each verdict names the one
that decided ("library" when none did):
  quoted-program  a text that begins with a double quote also has the text
                  between the first two double quotes checked alone
                  ("C:\App\app.exe" /tray checks C:\App\app.exe)
  sysnative       under WOW64 a path under the system folder that is missing
                  is looked up once more in the native system folder
                  (the Sysnative alias)
  rundll32-dll    the DLL of a rundll32 line is checked alone, with .dll
                  added when it has none, as the loader does
  rundll32-path   a rundll32 line whose program is given by its path
                  (C:\Windows\System32\rundll32.exe x.dll,Run) is judged
                  as the rundll32 line it is
scan adds two that depend on where a value is, native-view and implied-exe
(see refcheck scan --help).

Input lines: one text a line; empty lines are skipped; CR LF or LF. The
bytes are UTF-16 when they begin with its byte-order mark, otherwise UTF-8;
a line that is not valid UTF-8 (or holds a NUL) is refused with exit status 2
and never judged as something it does not say. FILE is read through once
before anything is judged; standard input is judged as it comes, so there a
bad line ends the run where it stands. Each distinct text is judged once per
run. FILE must be a file on a disk: folders and devices (CON, NUL, COM1, ...)
are refused. Put -- before texts that begin with a dash.

Options:
  --input FILE     read the texts from FILE
  --ansi           input without a byte-order mark is in the system's ANSI
                   code page (such as Windows-1252), not UTF-8
  --library-only   the library's answer alone, without the extra checks
  --csv            CSV (RFC 4180, UTF-8): text,verdict,check
  --json, --quiet, --help
)";
    case Command::Scan:
      return LR"(Usage: refcheck scan [OPTIONS]

Reads the registry places where references to files live and reports each
value whose text refers to a missing file. Under WOW64 both registry views are
read (32-bit and 64-bit); a key that both views share is read once and shown
as "shared". Nothing is ever written. What cannot be read is passed over and
counted, and the walk goes on: keys that cannot be opened or listed, values
that cannot be read, text values over 16 MiB (the limit for one value; no
reference is anywhere near it) and values of another type where a text
belongs. Then prints those counts, how many values were checked and how fast
(with --csv on standard error, so that standard output holds only records).

Options:
  --place ID[,ID...]  scan only these places (--place may be repeated)
  --list-places       list the places and their keys, then stop
  --view 32|64        under WOW64, one registry view only
  --all               also print the values not shown missing
  --library-only      the library's answer alone, without the extra checks
                      (see refcheck check --help)
  --csv               CSV (RFC 4180, UTF-8): place,key,value_name,view,text,
                      verdict,check,checked_text
  --json              {"results":[{place, key, value_name, name_is_text, view,
                      text, checked_text, verdict, check}], "summary":{places,
                      keys_read, keys_denied, keys_unreadable,
                      values_unreadable, values_too_large, values_not_text,
                      value_size_limit, values_checked, ...}}
  --quiet, --help

Service image paths in the forms only the system understands are checked as
the Win32 paths they stand for, shown as checked_text:
\SystemRoot\x and System32\x under the Windows folder, \??\C:\x as C:\x.

Besides the checks of refcheck check --help, two depend on where a value is:
  native-view   under WOW64 a value of the 64-bit view (or of a key both
                views share, or a command line) is read or started by 64-bit
                programs: a bare name is also looked for in the native system
                folder, %ProgramFiles% is the native one
  implied-exe   in command lines (Run, RunOnce, Winlogon, service images,
                file-type commands, COM local servers) a program without
                extension is looked up with .exe added, as process start does
                (acmeagent, C:\Windows\system32\acmegone -install)

A progress line is shown on standard error when it is a console.
)";
    case Command::Crc:
      return LR"(Usage: refcheck crc [OPTIONS] FILE|-...

Prints the CRC-64 of each file's bytes (- is standard input): polynomial
0x42F0E1EBA9EA3693 (ECMA-182), not reflected, initial value 0, no final XOR,
as refcheck.dll's Crc64Update computes it. That export starts from 0 on every
call and cannot continue a checksum, so the whole content goes in one call:
a file is mapped into memory (not copied), so it must fit in one piece into
the free address space of this 32-bit program, about 1.7 GiB under WOW64
(less on 32-bit Windows); a larger one is refused with a message saying so.
Standard input is read into memory first. Only files on a disk are read:
folders and devices (CON, NUL, COM1, ...) are refused, as is standard input
that is a console or a device.

A file that cannot be read is reported on standard error (in JSON: its
result has "error" and a null "crc64") and the others are still computed;
the exit status is then 1.

Options: --json, --quiet (the value alone), --help
)";
    case Command::Fingerprint:
      return LR"(Usage: refcheck fingerprint [OPTIONS] FILE...

Prints both fingerprints of each executable file: the executable fingerprint
(over its headers, entry code, relocations, exports and overlay) and the
entry-point fingerprint (over the 512 bytes at its entry point). When the
library cannot compute one, it gives a failure code instead, shown with its
meaning ("file shorter than 8192 bytes"). Folders and devices (CON, NUL,
COM1, ...) are refused before the library opens them, reported as errors.
Exit status 1 when any file gave a failure code or was refused.

Options: --json, --quiet, --help
)";
    case Command::Info:
      return LR"(Usage: refcheck info [OPTIONS]

Prints what this 32-bit process sees: whether it runs under WOW64 and whether
the machine has an internet connection (both as refcheck.dll answers), the
Windows, system and WOW64 system folders and the logical drives.

Options: --json, --quiet, --help
)";
    case Command::None:
      break;
  }
  return ProgramHelp();
}

}  // namespace host
