// The command line of refcheck.exe: one command and its options. Options may
// stand before or after the command ("refcheck --json scan" is "refcheck scan
// --json"); "--" ends the options; "-" is an operand (standard input).
//
// Every option is one row of one table (OptionTable): its name, its value,
// the commands that take it, what it sets (and what it refuses) and its help
// line. The parser and the help (help.cpp) are both made from that table.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class Command { None, Check, Scan, Crc, Fingerprint, Info };

struct Options {
  Command command = Command::None;
  bool help = false;
  bool version = false;
  bool json = false;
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
  std::vector<std::wstring> operands;
};

// Throws UsageError with a one-line message for anything it does not accept.
// args are the arguments after the program name.
Options ParseCommandLine(const std::vector<std::wstring>& args);

const wchar_t* CommandName(Command command);

// A set of commands, one bit each.
using Commands = unsigned;
constexpr Commands Only(Command command) { return 1u << static_cast<unsigned>(command); }
inline constexpr Commands kEveryCommand = ~0u;

// One option's help text for one command, where it says something else there.
struct CommandHelpText {
  Command command;
  const wchar_t* text;
};

struct OptionRow {
  const wchar_t* name;   // "--place"
  const wchar_t* alias;  // "-q", or nullptr
  const wchar_t* value;  // what help calls its value ("ID[,ID...]"); nullptr for an option without one
  // The commands that take it. An option every command takes (kEveryCommand)
  // counts wherever it stands, also before the command and with --help.
  Commands commands;
  // Sets what the option says in `options`, given its value (empty without
  // one); throws UsageError for a value it refuses.
  void (*apply)(Options& options, const std::wstring& value);
  // The help: lines separated by "\n". An option every command takes has it
  // in the program's help and is named in each command's; another option has
  // it in the help of each command that takes it.
  const wchar_t* help;
  // Where one command's help says more of it (or something else).
  std::vector<CommandHelpText> helpFor = {};
  // Named in the commands' help (--version is a question to the program).
  bool inCommandHelp = true;
};

// In the order the help lists them.
const std::vector<OptionRow>& OptionTable();

}  // namespace host
