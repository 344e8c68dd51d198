// The command line of both programs: one command and its options. Options may
// stand before or after the command ("refcheck --json scan" is "refcheck scan
// --json"); "--" ends the options; "-" is an operand (standard input).
//
// Every option is one row of one table (OptionTable): its name, its value,
// the commands that take it, what it sets (and what it refuses) and its help
// line. The parser and the help (help.h) are both made from that table. The
// rows are shared; a program (ProgramOptions) brings its name, the commands
// it offers, the rows only it has and its help pages: refcheck.exe's are in
// refcheck_options.h, refcheck-image's in image/command_line.h.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace host {

enum class Command { None, Check, Scan, Crc, Fingerprint, Info };

struct Options {
  // The program's name, for the messages that send the reader to its help.
  std::wstring program = L"refcheck";
  // Its version, for the head of a JSON report ("1.4.0").
  std::wstring programVersion;
  Command command = Command::None;
  bool help = false;
  bool version = false;
  bool json = false;
  // JSON Lines: one object a line, each row as it is made.
  bool jsonLines = false;
  bool csv = false;
  bool quiet = false;
  // scan: show every value checked, not only what is missing.
  bool all = false;
  // check and scan: the library's answer alone, without the program's extra checks.
  bool libraryOnly = false;
  // check: texts from standard input, one a line ("check -").
  bool readStandardInput = false;
  std::wstring inputFile;
  // check - and --input: bytes without a byte-order mark are in the
  // system's ANSI code page, not UTF-8 (--ansi).
  bool ansiInput = false;
  // scan: the places to scan (empty: all of them), registry views ("32",
  // "64", empty: both under WOW64), and listing the places instead.
  std::vector<std::wstring> places;
  std::wstring view;
  bool listPlaces = false;
  // scan --baseline: a saved report whose findings are set aside.
  std::wstring baselineFile;
  std::vector<std::wstring> operands;
};

const wchar_t* CommandName(Command command);

// A set of commands, one bit each.
using Commands = unsigned;
constexpr Commands Only(Command command) { return 1u << static_cast<unsigned>(command); }
inline constexpr Commands kEveryCommand = ~0u;

// One option's help text for one command, where it says something else there.
struct CommandHelpText {
  Command command;
  std::wstring text;
};

struct OptionRow {
  const wchar_t* name;   // "--place"
  const wchar_t* alias;  // "-q", or nullptr
  const wchar_t* value;  // what help calls its value ("ID[,ID...]"); nullptr for an option without one
  // The commands that take it. An option every command takes (kEveryCommand)
  // counts wherever it stands, also before the command and with --help.
  Commands commands;
  // Sets what the option says in `options` (or in what the program keeps of
  // its own options), given its value (empty without one); throws UsageError
  // for a value it refuses.
  std::function<void(Options& options, const std::wstring& value)> apply;
  // The help: lines separated by "\n". An option every command takes has it
  // in the program's help and is named in each command's; another option has
  // it in the help of each command that takes it. Empty: an option the help
  // does not list (one a program only refuses).
  std::wstring help;
  // Where one command's help says more of it (or something else).
  std::vector<CommandHelpText> helpFor = {};
  // Named in the commands' help (--version is a question to the program).
  bool inCommandHelp = true;
};

// One page of help: the text before the options, the column at which their
// help lines begin, and the text after them. The page of Command::None is
// the program's.
struct HelpPage {
  Command command;
  std::wstring head;
  size_t column;
  std::wstring tail;
};

// What one program makes of the shared command line.
struct ProgramOptions {
  std::wstring name;  // "refcheck", "refcheck-image"
  Commands commands;  // those it offers
  // The options only it has. One named like a shared option takes that
  // option's place (in the parser and in the help); the others come before
  // the shared ones.
  std::vector<OptionRow> own;
  std::vector<HelpPage> help;
};

// The program's options, in the order the help lists them.
std::vector<OptionRow> OptionTable(const ProgramOptions& program);

// Throws UsageError with a one-line message for anything it does not accept.
// args are the arguments after the program name.
Options ParseCommandLine(const std::vector<std::wstring>& args, const ProgramOptions& program);

// "(see refcheck scan --help)": where a usage message sends the reader.
// Without a command, to the program's help; `what` replaces "--help".
std::wstring SeeHelp(const std::wstring& program, Command command = Command::None,
                     const std::wstring& what = L"--help");

}  // namespace host
