#include "refcheck_options.h"

namespace host {
namespace {

// Where the program's help has the options of every command.
constexpr size_t kProgramColumn = 23;

const wchar_t* const kProgramHead = LR"(Usage: refcheck COMMAND [OPTIONS] [ARGUMENTS]

Finds registry entries of this Windows machine that refer to files that are
gone, through refcheck.dll (loaded from the program's own folder). It only
reads: nothing is ever written to the registry or the disk.

Commands:
  check TEXT...        the verdict on each text (a path or a command line)
  check -              ... on each line of standard input
  check --input FILE   ... on each line of FILE (UTF-8, or UTF-16 with a BOM)
  scan                 walk the registry places, shortcuts and scheduled tasks
                       where references live and report every reference to
                       a missing file or an unregistered class
  crc FILE|-           CRC-64 (ECMA-182) of a file or of standard input
  fingerprint FILE...  the executable and entry-point fingerprints of files
  info                 WOW64, internet connection, system folders, drives

)";

const wchar_t* const kProgramTail = LR"(
Exit status: 0 nothing missing, 1 something missing (crc: a file could not be
read; fingerprint: a file gave a failure code or could not be read), 2 a usage
or runtime error (one line on standard error), 3 scan incomplete: nothing read
was missing, but a place could not be read at all (the summary names it).
Output goes to the console as it is; redirected, it is UTF-8. In the plain
and CSV output, a character that would not show as itself (a control
character, half of a surrogate pair without its partner) is written \x{HHHH}
with its UTF-16 code unit, and a backslash before "x{" as \x{005C}; JSON
carries every text exactly (a lone surrogate as \uDxxx).
)";

// The commands' pages: the text before their options, the column at which
// the options' help lines begin, and the text after them.
const HelpPage kPages[] = {
    {Command::Check, LR"(Usage: refcheck check [OPTIONS] TEXT...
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
scan adds six of its own: native-view, native-reader, implied-exe,
program-alone, class-lookup and format (see refcheck scan --help).

Input lines: one text a line; empty lines are skipped; CR LF or LF. The
bytes are UTF-16 when they begin with its byte-order mark, otherwise UTF-8;
a line that is not valid UTF-8 (or holds a NUL) is refused with exit status 2
and never judged as something it does not say. FILE is read through once
before anything is judged; standard input is judged as it comes, so there a
bad line ends the run where it stands. Each distinct text is judged once per
run. FILE must be a file on a disk: folders and devices (CON, NUL, COM1, ...)
are refused. Put -- before texts that begin with a dash.

)", 19, L""},
    {Command::Scan, LR"(Usage: refcheck scan [OPTIONS]

Reads the places where references to files live (registry keys, the
shortcuts of the Startup folders, the Start Menu and the Desktop, the
scheduled tasks; --list-places says what each holds) and reports each
reference to a missing file, and each class id that no class registers
(verdict class-not-registered, counted in the exit status as missing is).
Each place's values are read in its own format: a list of DLLs, a name in a
known folder, a class id judged through its class's server. Under WOW64 both
registry views are read (32-bit and 64-bit); a key that both views share is
read once and shown as "shared"; files show as "file". Nothing is ever
written: a shortcut is loaded and its stored target read, never resolved.
What cannot be read is passed over and counted, and the walk goes on: keys
that cannot be opened or listed, values that cannot be read, text values over
16 MiB (the limit for one value; no reference is anywhere near it), values of
another type where a text belongs, folders that cannot be listed, shortcuts
and task files that cannot be read. Then prints those counts, how many values
were checked and how fast (with --csv on standard error, so that standard
output holds only records).

)", 22, LR"(
Service image paths in the forms only the system understands are checked as
the Win32 paths they stand for, shown as checked_text:
\SystemRoot\x and System32\x under the Windows folder, \??\C:\x as C:\x.

Besides the checks of refcheck check --help, scan has six of its own (the
first four depend on where a value is):
  native-view    under WOW64 a value of the 64-bit view (or of a key both
                 views share, or a command line) is read or started by 64-bit
                 programs: a bare name is also looked for in the native system
                 folder, %ProgramFiles% is the native one
  native-reader  under WOW64 what only 64-bit programs read (--list-places
                 says who reads each place) is looked for in their system
                 folder: a file this program sees only in SysWOW64 is
                 missing to them
  implied-exe    in command lines (Run, RunOnce, Winlogon, service images,
                 file-type commands, COM local servers) a program without
                 extension is looked up with .exe added, as process start does
                 (acmeagent, C:\Windows\system32\acmegone -install)
  program-alone  in command lines whose arguments hold a list, a pattern, a
                 web address or a placeholder, the program is judged alone
                 (C:\Windows\system32\mrt.exe /S "A=1.2;B=3.4")
  class-lookup   a class id was looked up in HKCR\CLSID and decided itself:
                 not registered, or registered with no server to judge
  format         an entry that is not of a form its place's entries are
                 judged in (a cmd.exe built-in, a RunOnceEx function without
                 its DLL): not judged

A progress line is shown on standard error when it is a console.
)"},
    {Command::Crc, LR"(Usage: refcheck crc [OPTIONS] FILE|-...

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

)", 0, L""},
    {Command::Fingerprint, LR"(Usage: refcheck fingerprint [OPTIONS] FILE...

Prints both fingerprints of each executable file: the executable fingerprint
(over its headers, entry code, relocations, exports and overlay) and the
entry-point fingerprint (over the 512 bytes at its entry point). When the
library cannot compute one, it gives a failure code instead, shown with its
meaning ("file shorter than 8192 bytes"). Folders and devices (CON, NUL,
COM1, ...) are refused before the library opens them, reported as errors.
Exit status 1 when any file gave a failure code or was refused.

)", 0, L""},
    {Command::Info, LR"(Usage: refcheck info [OPTIONS]

Prints what this 32-bit process sees: whether it runs under WOW64 and whether
the machine has an internet connection (both as refcheck.dll answers), the
Windows, system and WOW64 system folders and the logical drives.

)", 0, L""},
};

}  // namespace

const ProgramOptions& RefcheckOptions() {
  static const ProgramOptions options = [] {
    ProgramOptions program{L"refcheck", kEveryCommand, {}, {}};
    program.own.push_back({L"--version", nullptr, nullptr, kEveryCommand,
                           [](Options& o, const std::wstring&) { o.version = true; },
                           L"the program's version and that of refcheck.dll", {}, false});
    program.help.push_back({Command::None, kProgramHead, kProgramColumn, kProgramTail});
    for (const HelpPage& page : kPages) program.help.push_back(page);
    return program;
  }();
  return options;
}

}  // namespace host
