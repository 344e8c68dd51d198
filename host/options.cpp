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

