#include "command_line.h"

#include <algorithm>

#include "errors.h"
#include "text.h"

namespace image {
namespace {

using host::UsageError;

offline::DriveOption ParseDrive(const std::string& value) {
  // D=/mnt/d, or D:=/mnt/d
  const size_t equals = value.find('=');
  std::string letter = equals == std::string::npos ? std::string() : value.substr(0, equals);
  if (letter.size() == 2 && letter[1] == ':') letter.pop_back();
  const bool isLetter = letter.size() == 1 && ((letter[0] >= 'A' && letter[0] <= 'Z') ||
                                               (letter[0] >= 'a' && letter[0] <= 'z'));
  if (!isLetter || equals + 1 >= value.size()) {
    throw UsageError{host::FromUtf8("option --drive takes LETTER=FOLDER, such as D=/mnt/d (got '" + value + "')")};
  }
  return offline::DriveOption{static_cast<char16_t>(letter[0]), value.substr(equals + 1)};
}

bool IsImageOption(const std::string& name) { return name == "--image" || name == "--user" || name == "--drive"; }

// Whether refcheck.exe's option `name` takes a value (so the argument after
// it is that value, even when it looks like one of this program's options).
bool HostOptionTakesValue(const std::string& name) {
  const std::wstring wide = host::FromUtf8(name);
  for (const host::OptionRow& row : host::OptionTable()) {
    if (wide == row.name || (row.alias != nullptr && wide == row.alias)) return row.value != nullptr;
  }
  return false;
}

}  // namespace

std::wstring OwnHelpNamed(std::wstring message) {
  const std::wstring from = L"see refcheck ";
  for (size_t at = message.find(from); at != std::wstring::npos; at = message.find(from, at + from.size())) {
    message.replace(at, from.size(), L"see refcheck-image ");
  }
  return message;
}

Options ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::wstring> rest;
  bool imageGiven = false, userGiven = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "--" || arg.rfind("--", 0) != 0) {
      optionsEnded = optionsEnded || arg == "--";
      rest.push_back(host::FromUtf8(arg));
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (!IsImageOption(name)) {
      rest.push_back(host::FromUtf8(arg));
      if (equals == std::string::npos && HostOptionTakesValue(name) && i + 1 < args.size()) {
        rest.push_back(host::FromUtf8(args[++i]));
      }
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else {
      if (i + 1 >= args.size()) throw UsageError{host::FromUtf8("option " + name + " needs a value")};
      value = args[++i];
    }
    if (name == "--image") {
      if (imageGiven) throw UsageError{L"option --image given twice"};
      if (value.empty()) throw UsageError{L"option --image needs a folder"};
      imageGiven = true;
      options.image.root = value;
    } else if (name == "--user") {
      if (userGiven) throw UsageError{L"option --user given twice"};
      if (value.empty()) throw UsageError{L"option --user needs a profile's name"};
      userGiven = true;
      options.image.user = value;
    } else {
      options.image.drives.push_back(ParseDrive(value));
    }
  }
  options.host = host::ParseCommandLine(rest);
  const host::Options& o = options.host;
  if (o.help || o.version) return options;
  const std::wstring command = host::CommandName(o.command);
  if (o.command == host::Command::Crc || o.command == host::Command::Fingerprint) {
    throw UsageError{command + L" is refcheck.exe's alone: refcheck-image offers scan, check and info"
                               L" (see refcheck-image --help)"};
  }
  if (o.ansiInput) {
    throw UsageError{L"option --ansi is not offered offline: give the texts as UTF-8, or UTF-16 with a byte-order mark"};
  }
  // The places are this program's own: listing them needs no image.
  const bool listing = o.command == host::Command::Scan && o.listPlaces;
  if (!imageGiven && !listing) throw UsageError{command + L" needs --image FOLDER, the mounted Windows volume"};
  return options;
}

std::string ProgramHelp() {
  return R"(Usage: refcheck-image COMMAND --image FOLDER [OPTIONS] [ARGUMENTS]

Judges references to files against a Windows installation that is not
running: a volume mounted on this machine, read as a 32-bit program on that
installation sees it (its registry from its hive files, system32 as SysWOW64
on a 64-bit Windows, its environment variables, its search path). It only
reads: nothing in the image is ever written. The commands, their options,
output formats, verdict words and exit statuses are refcheck.exe's.

Commands:
  scan                 every place in the registry where a file is named,
                       what is missing reported (refcheck scan --help)
  check TEXT...        the verdict on each text (a path or a command line)
  check -              ... on each line of standard input
  check --input FILE   ... on each line of FILE (UTF-8, or UTF-16 with a BOM)
  info                 what was found: Windows folder, 64-bit or not, drives,
                       profiles, and each hive with its problems

Options of this program, for every command:
  --image FOLDER       the mounted installation's volume: drive C:
  --user NAME          this profile's NTUSER.DAT and UsrClass.dat (HKCU, the
                       user's classes and variables); scan reads every
                       profile without it, check and info none
  --drive D=FOLDER     drive D: is FOLDER (repeatable); a letter not mapped has
                       no files, and a reference to it is not judged

Options as refcheck.exe takes them:
  scan:   --place ID[,ID...], --list-places, --view 32|64, --all,
          --library-only, --csv, --json, --quiet
  check:  --input FILE, --library-only, --csv, --json, --quiet
  info:   --json, --quiet
  --help, -h           help (refcheck-image COMMAND --help for one command)

A scan of several profiles reads the machine's keys once, as the first
profile sees them, then each further profile's own keys (HKCU and its
classes), each judged in that user's environment; every row then names its
user ("user" in CSV and JSON, "user NAME" on a text line). With one profile
the report is the one refcheck.exe gives when run as that user.

A hive that is missing, damaged or was not closed cleanly is reported on
standard error, one line each, and the rest of the image is still read.

Exit status: 0 nothing missing, 1 something missing, 2 a usage or runtime
error (one line on standard error), 3 scan incomplete: nothing read was
missing, but a hive, or a place, could not be read (the summary names it).
)";
}

std::string CommandHelp(host::Command command) {
  switch (command) {
    case host::Command::Scan:
      return R"(Usage: refcheck-image scan --image FOLDER [--user NAME] [--drive D=FOLDER]
                          [--place ID[,ID...]] [--view 32|64] [--all]
                          [--library-only] [--csv | --json] [--quiet]
       refcheck-image scan --list-places

Walks the places of refcheck scan (refcheck-image scan --list-places) in the
image's registry, in both views of a 64-bit installation, and judges every
text as refcheck scan judges it on the running machine: the same verdict
words, checks, formats, summary and exit status. Without --user every
profile is scanned (see refcheck-image --help).
)";
    case host::Command::Check:
      return R"(Usage: refcheck-image check --image FOLDER [OPTIONS] TEXT...
       refcheck-image check --image FOLDER [OPTIONS] -
       refcheck-image check --image FOLDER [OPTIONS] --input FILE

Prints each text with its verdict on the image, as refcheck check gives it:
  missing      the file it refers to has been shown missing
  found        the program has seen the file (or folder) itself
  not-judged   a kind of text nobody examines: a web address, a network
               path, a path on a drive that is not mapped, a placeholder
               such as %1, a list, a pattern
  unconfirmed  not shown missing, but the program has not seen the file

Options:
  --input FILE     read the texts from FILE
  --library-only   the library's answer alone, without the extra checks
  --csv            CSV (RFC 4180, UTF-8): text,verdict,check
  --image, --user, --drive, --json, --quiet, --help
)";
    case host::Command::Info:
      return R"(Usage: refcheck-image info --image FOLDER [OPTIONS]

Prints what the image holds as this program reads it: the Windows and system
folders, whether the installation is 64-bit, the drives, the profiles and
the chosen user, and each hive file with what is wrong with it.

Options: --image, --user, --drive, --json, --quiet, --help
)";
    default:
      break;
  }
  return ProgramHelp();
}

}  // namespace image
