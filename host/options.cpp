#include "options.h"

#include <algorithm>

#include "errors.h"
#include "near_names.h"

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

constexpr Commands kCheckAndScan = Only(Command::Check) | Only(Command::Scan);

// The items of a comma-separated list, empty ones passed over: "run,,clsid"
// names two places.
std::vector<std::wstring> SplitList(const std::wstring& value) {
  std::vector<std::wstring> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(L',', start);
    std::wstring item = value.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (!item.empty()) items.push_back(item);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return items;
}

void SetInputFile(Options& options, const std::wstring& value) {
  if (!options.inputFile.empty()) throw UsageError{L"option --input given twice"};
  if (value.empty()) throw UsageError{L"option --input needs a file name"};
  options.inputFile = value;
}

void AddPlaces(Options& options, const std::wstring& value) {
  // "--place ," names no place: it is refused like "--place=", not taken for
  // "every place".
  const std::vector<std::wstring> places = SplitList(value);
  if (places.empty()) {
    throw UsageError{L"option --place needs a place name " + SeeHelp(options.program, Command::Scan, L"--list-places")};
  }
  options.places.insert(options.places.end(), places.begin(), places.end());
}

void SetView(Options& options, const std::wstring& value) {
  if (value != L"32" && value != L"64") throw UsageError{L"option --view takes 32 or 64"};
  if (!options.view.empty() && options.view != value) throw UsageError{L"option --view given twice"};
  options.view = value;
}

// The options of both programs, in the order the help lists them.
std::vector<OptionRow> SharedOptions(const std::wstring& program) {
  return {
      {L"--input", nullptr, L"FILE", Only(Command::Check), SetInputFile, L"read the texts from FILE"},
      {L"--ansi", nullptr, nullptr, Only(Command::Check), [](Options& o, const std::wstring&) { o.ansiInput = true; },
       L"input without a byte-order mark is in the system's ANSI\n"
       L"code page (such as Windows-1252), not UTF-8"},
      {L"--place", nullptr, L"ID[,ID...]", Only(Command::Scan), AddPlaces,
       L"scan only these places (--place may be repeated)"},
      {L"--list-places", nullptr, nullptr, Only(Command::Scan),
       [](Options& o, const std::wstring&) { o.listPlaces = true; }, L"list the places and their keys, then stop"},
      {L"--view", nullptr, L"32|64", Only(Command::Scan), SetView, L"under WOW64, one registry view only"},
      {L"--baseline", nullptr, L"FILE", Only(Command::Scan),
       [](Options& o, const std::wstring& value) {
         if (!o.baselineFile.empty()) throw UsageError{L"option --baseline given twice"};
         if (value.empty()) throw UsageError{L"option --baseline needs a file name"};
         o.baselineFile = value;
       },
       L"set aside the findings of FILE, a saved scan --json or\n"
       L"--jsonl report (of either program): only new ones are\n"
       L"reported and counted in the exit status"},
      {L"--all", nullptr, nullptr, Only(Command::Scan), [](Options& o, const std::wstring&) { o.all = true; },
       L"also print the values not shown missing"},
      {L"--library-only", nullptr, nullptr, kCheckAndScan,
       [](Options& o, const std::wstring&) { o.libraryOnly = true; },
       L"the library's answer alone, without the extra checks",
       {{Command::Scan, L"the library's answer alone, without the extra checks\n" + SeeHelp(program, Command::Check)}}},
      {L"--csv", nullptr, nullptr, kCheckAndScan, [](Options& o, const std::wstring&) { o.csv = true; },
       L"CSV (RFC 4180, UTF-8): text,verdict,check",
       {{Command::Scan, L"CSV (RFC 4180, UTF-8): place,key,value_name,view,text,\n"
                        L"verdict,check,checked_text,id"}}},
      {L"--json", nullptr, nullptr, kEveryCommand, [](Options& o, const std::wstring&) { o.json = true; },
       L"one JSON document on standard output",
       {{Command::Scan, L"one JSON document on standard output; its members:\n"
                        L"command, format_version, program, program_version,\n"
                        L"wow64, views, users (several profiles only);\n"
                        L"results: [{place, key, value_name, name_is_text,\n"
                        L"view, text, checked_text, verdict, check, id, user}];\n"
                        L"summary: {places, keys_read, keys_denied,\n"
                        L"keys_unreadable, values_unreadable, values_too_large,\n"
                        L"values_not_text, value_size_limit, files_read,\n"
                        L"folders_denied, folders_unreadable,\n"
                        L"folders_not_entered, files_unreadable,\n"
                        L"files_too_large, files_not_tasks, values_checked,\n"
                        L"distinct_texts, missing, classes_not_registered,\n"
                        L"complete, not_read, places_not_read, set_aside,\n"
                        L"baseline, seconds, values_per_second}\n"
                        L"(what each holds: docs/output-formats.md)"}}},
      {L"--jsonl", nullptr, nullptr, kEveryCommand, [](Options& o, const std::wstring&) { o.jsonLines = true; },
       L"JSON Lines: one JSON object a line, each result as it is\n"
       L"made, the summary last (the members of --json)"},
      {L"--quiet", L"-q", nullptr, kEveryCommand, [](Options& o, const std::wstring&) { o.quiet = true; },
       L"data only: no summary, no progress line; check prints\n"
       L"only what is missing",
       {{Command::Crc, L"the value alone"}}},
      {L"--help", L"-h", nullptr, kEveryCommand, [](Options& o, const std::wstring&) { o.help = true; },
       L"help (" + program + L" COMMAND --help for one command)"},
      {L"--version", nullptr, nullptr, kEveryCommand, [](Options& o, const std::wstring&) { o.version = true; },
       L"the program's version", {}, false},
  };
}

bool Named(const OptionRow& row, const std::wstring& name) {
  return name == row.name || (row.alias && name == row.alias);
}

struct PendingOption {
  const OptionRow* row;
  std::wstring name;
  std::wstring value;
};

// What each command needs besides its options: its operands.
void CheckOperands(Options& options) {
  const std::wstring commandName = CommandName(options.command);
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
      if (sources == 0) {
        throw UsageError{L"check needs texts, - or --input FILE " + SeeHelp(options.program, Command::Check)};
      }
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
      if (operands == 0) {
        throw UsageError{commandName + L" needs a file " + SeeHelp(options.program, options.command)};
      }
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
}

// "check, scan and info".
std::wstring CommandList(Commands commands) {
  std::vector<std::wstring> names;
  for (const CommandEntry& entry : kCommands) {
    if (commands & Only(entry.command)) names.emplace_back(entry.name);
  }
  std::wstring list;
  for (size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? L"" : i + 1 == names.size() ? L" and " : L", ") + names[i];
  }
  return list;
}

Command ParseCommand(const std::wstring& arg, const ProgramOptions& program) {
  const auto* entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandEntry& e) { return arg == e.name; });
  if (entry == std::end(kCommands)) {
    std::vector<std::wstring> offered;
    for (const CommandEntry& e : kCommands) {
      if (program.commands & Only(e.command)) offered.emplace_back(e.name);
    }
    throw UsageError{L"unknown command '" + arg + L"'" + DidYouMean(arg, offered) + L" " + SeeHelp(program.name)};
  }
  if (!(program.commands & Only(entry->command))) {
    throw UsageError{arg + L" is not a command of " + program.name + L": it offers " +
                     CommandList(program.commands) + L" " + SeeHelp(program.name)};
  }
  return entry->command;
}

// The command an option is given for: the one already read, or else the
// first later argument that names one (options may stand before it).
Command CommandOfOption(const std::vector<std::wstring>& args, size_t i, Command known, const ProgramOptions& program) {
  if (known != Command::None) return known;
  for (size_t j = i + 1; j < args.size(); ++j) {
    for (const CommandEntry& entry : kCommands) {
      if (args[j] == entry.name && (program.commands & Only(entry.command))) return entry.command;
    }
  }
  return Command::None;
}

[[noreturn]] void UnknownOption(const std::wstring& name, Command command, const std::vector<OptionRow>& table,
                                const ProgramOptions& program) {
  // Only what that command takes is offered: a near name it refuses would
  // lead to one more message.
  std::vector<std::wstring> names;
  for (const OptionRow& row : table) {
    if (row.help.empty() && row.commands != kEveryCommand) continue;
    if (command != Command::None && !(row.commands & Only(command))) continue;
    names.emplace_back(row.name);
    if (row.alias) names.emplace_back(row.alias);
  }
  throw UsageError{L"unknown option '" + name + L"'" + DidYouMean(name, names) + L" " +
                   SeeHelp(program.name, command)};
}

}  // namespace

std::wstring SeeHelp(const std::wstring& program, Command command, const std::wstring& what) {
  std::wstring text = L"(see " + program + L" ";
  if (command != Command::None) text += std::wstring(CommandName(command)) + L" ";
  return text + what + L")";
}

std::vector<OptionRow> OptionTable(const ProgramOptions& program) {
  std::vector<OptionRow> table;
  std::vector<OptionRow> shared = SharedOptions(program.name);
  for (const OptionRow& own : program.own) {
    const bool replaces = std::any_of(shared.begin(), shared.end(), [&](const OptionRow& row) {
      return std::wstring(row.name) == own.name;
    });
    if (!replaces) table.push_back(own);
  }
  for (OptionRow& row : shared) {
    const auto own = std::find_if(program.own.begin(), program.own.end(),
                                  [&](const OptionRow& o) { return std::wstring(o.name) == row.name; });
    table.push_back(own == program.own.end() ? std::move(row) : *own);
  }
  return table;
}

const wchar_t* CommandName(Command command) {
  for (const auto& entry : kCommands) {
    if (entry.command == command) return entry.name;
  }
  return L"";
}

Options ParseCommandLine(const std::vector<std::wstring>& args, const ProgramOptions& program) {
  const std::vector<OptionRow> table = OptionTable(program);
  Options options;
  options.program = program.name;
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
        options.command = ParseCommand(arg, program);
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
    const auto option = std::find_if(table.begin(), table.end(), [&](const OptionRow& row) { return Named(row, name); });
    if (option == table.end()) UnknownOption(name, CommandOfOption(args, i, options.command, program), table, program);
    if (option->value && !hasValue) {
      if (i + 1 >= args.size()) throw UsageError{L"option " + name + L" needs a value"};
      value = args[++i];
    } else if (!option->value && hasValue) {
      throw UsageError{L"option " + name + L" takes no value"};
    }
    // An option of every command counts at once (--help stops here); the
    // others wait for the command, which may come after them.
    if (option->commands == kEveryCommand) {
      option->apply(options, value);
    } else {
      pending.push_back({&*option, name, value});
    }
  }

  if (options.json && options.jsonLines) throw UsageError{L"--json, --jsonl and --csv exclude each other"};
  if (options.help || options.version) return options;
  if (options.command == Command::None) {
    if (!pending.empty()) {
      throw UsageError{L"option " + pending.front().name + L" needs a command " + SeeHelp(program.name)};
    }
    throw UsageError{L"no command given " + SeeHelp(program.name)};
  }
  const std::wstring commandName = CommandName(options.command);
  for (const PendingOption& option : pending) {
    if (!(option.row->commands & Only(options.command))) {
      throw UsageError{L"option " + option.name + L" does not apply to " + commandName + L" " +
                       SeeHelp(program.name, options.command)};
    }
    option.row->apply(options, option.value);
  }
  if (options.json + options.jsonLines + options.csv > 1) {
    throw UsageError{L"--json, --jsonl and --csv exclude each other"};
  }
  CheckOperands(options);
  return options;
}

}  // namespace host
