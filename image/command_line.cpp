#include "command_line.h"

#include <algorithm>

namespace image {
namespace {

struct OptionRule {
  const char* name;
  bool takesValue;
  std::vector<Command> commands;  // empty: every command
};

const std::vector<OptionRule>& Rules() {
  static const std::vector<OptionRule> rules = {
      {"--help", false, {}},   {"-h", false, {}},
      {"--json", false, {}},   {"--quiet", false, {}},
      {"-q", false, {}},       {"--image", true, {}},
      {"--user", true, {}},    {"--drive", true, {}},
      {"--csv", false, {Command::kCheck}},
      {"--input", true, {Command::kCheck}},
  };
  return rules;
}

const char* CommandName(Command command) {
  switch (command) {
    case Command::kCheck: return "check";
    case Command::kInfo: return "info";
    case Command::kNone: break;
  }
  return "";
}

offline::DriveOption ParseDrive(const std::string& value) {
  // D=/mnt/d, or D:=/mnt/d
  const size_t equals = value.find('=');
  std::string letter = equals == std::string::npos ? std::string() : value.substr(0, equals);
  if (letter.size() == 2 && letter[1] == ':') letter.pop_back();
  const bool isLetter = letter.size() == 1 && ((letter[0] >= 'A' && letter[0] <= 'Z') ||
                                               (letter[0] >= 'a' && letter[0] <= 'z'));
  if (!isLetter || equals + 1 >= value.size()) {
    throw UsageError{"option --drive takes LETTER=FOLDER, such as D=/mnt/d (got '" + value + "')"};
  }
  return offline::DriveOption{static_cast<char16_t>(letter[0]), value.substr(equals + 1)};
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  struct Pending {
    std::string name, value;
  };
  std::vector<Pending> pending;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.size() <= 1 || arg[0] != '-') {
      if (options.command == Command::kNone) {
        if (arg == "help") {
          options.help = true;
        } else if (arg == "check") {
          options.command = Command::kCheck;
        } else if (arg == "info") {
          options.command = Command::kInfo;
        } else if (arg == "scan") {
          throw UsageError{"scan is not offered yet; check TEXT... judges texts against the image"};
        } else {
          throw UsageError{"unknown command '" + arg + "' (see refcheck-image --help)"};
        }
      } else {
        options.texts.push_back(arg);
      }
      continue;
    }
    std::string name = arg, value;
    bool hasValue = false;
    const size_t equals = arg.find('=');
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      hasValue = true;
    }
    const auto& rules = Rules();
    const auto rule = std::find_if(rules.begin(), rules.end(), [&](const OptionRule& r) { return name == r.name; });
    if (rule == rules.end()) throw UsageError{"unknown option '" + name + "' (see refcheck-image --help)"};
    if (rule->takesValue && !hasValue) {
      if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
      value = args[++i];
    } else if (!rule->takesValue && hasValue) {
      throw UsageError{"option " + name + " takes no value"};
    }
    pending.push_back({name, value});
  }

  for (const Pending& option : pending) {
    if (option.name == "--help" || option.name == "-h") options.help = true;
  }
  if (options.help) return options;
  if (options.command == Command::kNone) throw UsageError{"no command given (see refcheck-image --help)"};
  const std::string command = CommandName(options.command);
  bool imageGiven = false;
  for (const Pending& option : pending) {
    const auto rule = std::find_if(Rules().begin(), Rules().end(),
                                   [&](const OptionRule& r) { return option.name == r.name; });
    if (!rule->commands.empty() &&
        std::find(rule->commands.begin(), rule->commands.end(), options.command) == rule->commands.end()) {
      throw UsageError{"option " + option.name + " does not apply to " + command};
    }
    if (option.name == "--json") options.json = true;
    if (option.name == "--csv") options.csv = true;
    if (option.name == "--quiet" || option.name == "-q") options.quiet = true;
    if (option.name == "--image") {
      if (imageGiven) throw UsageError{"option --image given twice"};
      if (option.value.empty()) throw UsageError{"option --image needs a folder"};
      imageGiven = true;
      options.image.root = option.value;
    }
    if (option.name == "--user") {
      if (!options.image.user.empty()) throw UsageError{"option --user given twice"};
      if (option.value.empty()) throw UsageError{"option --user needs a profile's name"};
      options.image.user = option.value;
    }
    if (option.name == "--drive") options.image.drives.push_back(ParseDrive(option.value));
    if (option.name == "--input") {
      if (!options.inputFile.empty()) throw UsageError{"option --input given twice"};
      if (option.value.empty()) throw UsageError{"option --input needs a file name"};
      options.inputFile = option.value;
    }
  }
  if (!imageGiven) throw UsageError{command + " needs --image FOLDER, the mounted Windows volume"};
  if (options.json && options.csv) throw UsageError{"--json and --csv exclude each other"};

  if (options.command == Command::kCheck) {
    const size_t operands = options.texts.size();
    const bool dash = std::find(options.texts.begin(), options.texts.end(), "-") != options.texts.end();
    if (dash && operands != 1) throw UsageError{"check - reads standard input and takes no further texts"};
    if (dash) {
      options.readStandardInput = true;
      options.texts.clear();
    }
    const int sources = (operands > 0 ? 1 : 0) + (options.inputFile.empty() ? 0 : 1);
    if (sources == 0) throw UsageError{"check needs texts, - or --input FILE (see refcheck-image check --help)"};
    if (sources > 1) throw UsageError{"check takes texts, - or --input FILE, not more than one of them"};
  } else if (!options.texts.empty()) {
    throw UsageError{command + " takes no operands, got '" + options.texts.front() + "'"};
  }
  return options;
}

std::string ProgramHelp() {
  return R"(Usage: refcheck-image COMMAND --image FOLDER [OPTIONS] [ARGUMENTS]

Judges references to files against a Windows installation that is not
running: a volume mounted on this machine, read as a 32-bit program on that
installation sees it (its registry from its hive files, system32 as SysWOW64
on a 64-bit Windows, its environment variables, its search path). It only
reads: nothing in the image is ever written.

Commands:
  check TEXT...        the verdict on each text (a path or a command line)
  check -              ... on each line of standard input
  check --input FILE   ... on each line of FILE (UTF-8, or UTF-16 with a BOM)
  info                 what was found: Windows folder, 64-bit or not, drives,
                       profiles, and each hive with its problems

Options of every command:
  --image FOLDER       the mounted installation's volume: drive C:
  --user NAME          also read this profile's NTUSER.DAT and UsrClass.dat
                       (HKEY_CURRENT_USER, the user's classes and variables)
  --drive D=FOLDER     drive D: is FOLDER (repeatable); a letter not mapped has
                       no files, and a reference to it is not judged
  --json               one JSON document on standard output
  --quiet, -q          data only; check prints only what is missing
  --help, -h           help (refcheck-image COMMAND --help for one command)

A hive that is missing, damaged or was not closed cleanly is reported on
standard error, one line each, and the rest of the image is still read.

Exit status: 0 nothing missing, 1 something missing, 2 a usage or runtime
error (one line on standard error).
)";
}

std::string CommandHelp(Command command) {
  switch (command) {
    case Command::kCheck:
      return R"(Usage: refcheck-image check --image FOLDER [OPTIONS] TEXT...
       refcheck-image check --image FOLDER [OPTIONS] -
       refcheck-image check --image FOLDER [OPTIONS] --input FILE

Prints each text with the library's verdict on the image, in the words of
refcheck check --library-only:
  missing      the file it refers to has been shown missing
  found        the program has seen the file (or folder) itself
  not-judged   a kind of text nobody examines: a web address, a network
               path, a path on a drive that is not mapped, a placeholder
               such as %1, a list, a pattern
  unconfirmed  not shown missing, but the program has not seen the file

Options:
  --input FILE     read the texts from FILE
  --csv            CSV (RFC 4180, UTF-8): text,verdict,check
  --image, --user, --drive, --json, --quiet, --help
)";
    case Command::kInfo:
      return R"(Usage: refcheck-image info --image FOLDER [OPTIONS]

Prints what the image holds as this program reads it: the Windows and system
folders, whether the installation is 64-bit, the drives, the profiles and
the chosen user, and each hive file with what is wrong with it.

Options: --image, --user, --drive, --json, --quiet, --help
)";
    case Command::kNone:
      break;
  }
  return ProgramHelp();
}

}  // namespace image
