#include "command_line.h"

#include "errors.h"
#include "text.h"

namespace image {
namespace {

using host::Command;
using host::Only;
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

const wchar_t* const kProgramHead = LR"(Usage: refcheck-image COMMAND --image FOLDER [OPTIONS] [ARGUMENTS]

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

)";

const wchar_t* const kProgramTail = LR"(
The options of scan and check are refcheck.exe's (refcheck-image COMMAND
--help lists them); --ansi is not offered, for the image's code page is not
this machine's.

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

const wchar_t* const kScanHead = LR"(Usage: refcheck-image scan --image FOLDER [--user NAME] [--drive D=FOLDER]
                          [--place ID[,ID...]] [--view 32|64] [--all]
                          [--library-only] [--csv | --json | --jsonl] [--quiet]
       refcheck-image scan --list-places

Walks the places of refcheck scan (refcheck-image scan --list-places) in the
image's registry, in both views of a 64-bit installation, and judges every
text as refcheck scan judges it on the running machine: the same verdict
words, checks, formats, summary and exit status. Without --user every
profile is scanned (see refcheck-image --help).

)";

const wchar_t* const kCheckHead = LR"(Usage: refcheck-image check --image FOLDER [OPTIONS] TEXT...
       refcheck-image check --image FOLDER [OPTIONS] -
       refcheck-image check --image FOLDER [OPTIONS] --input FILE

Prints each text with its verdict on the image, as refcheck check gives it:
  missing      the file it refers to has been shown missing
  found        the program has seen the file (or folder) itself
  not-judged   a kind of text nobody examines: a web address, a network
               path, a path on a drive that is not mapped, a placeholder
               such as %1, a list, a pattern
  unconfirmed  not shown missing, but the program has not seen the file

)";

const wchar_t* const kInfoHead = LR"(Usage: refcheck-image info --image FOLDER [OPTIONS]

Prints what the image holds as this program reads it: the Windows and system
folders, whether the installation is 64-bit, the drives, the profiles and
the chosen user, and each hive file with what is wrong with it.

)";

}  // namespace

host::ProgramOptions ImageProgramOptions(offline::ImageOptions& image) {
  host::ProgramOptions program;
  program.name = L"refcheck-image";
  program.commands = Only(Command::Check) | Only(Command::Scan) | Only(Command::Info);
  offline::ImageOptions* options = &image;
  program.own = {
      {L"--image", nullptr, L"FOLDER", host::kEveryCommand,
       [options](host::Options&, const std::wstring& value) {
         if (!options->root.empty()) throw UsageError{L"option --image given twice"};
         if (value.empty()) throw UsageError{L"option --image needs a folder"};
         options->root = PathOf(value);
       },
       L"the mounted installation's volume: drive C:"},
      {L"--user", nullptr, L"NAME", host::kEveryCommand,
       [options](host::Options&, const std::wstring& value) {
         if (!options->user.empty()) throw UsageError{L"option --user given twice"};
         if (value.empty()) throw UsageError{L"option --user needs a profile's name"};
         options->user = PathOf(value);
       },
       L"this profile's NTUSER.DAT and UsrClass.dat (HKCU, the\n"
       L"user's classes and variables); scan reads every\n"
       L"profile without it, check and info none"},
      {L"--drive", nullptr, L"D=FOLDER", host::kEveryCommand,
       [options](host::Options&, const std::wstring& value) { options->drives.push_back(ParseDrive(PathOf(value))); },
       L"drive D: is FOLDER (repeatable); a letter not mapped has\n"
       L"no files, and a reference to it is not judged"},
      // Bytes without a byte-order mark would be read in this machine's
      // code page, which says nothing of the image's.
      {L"--ansi", nullptr, nullptr, Only(Command::Check),
       [](host::Options&, const std::wstring&) {
         throw UsageError{
             L"option --ansi is not offered offline: give the texts as UTF-8, or UTF-16 with a byte-order mark"};
       },
       L""},
  };
  program.help = {
      {Command::None, kProgramHead, 23, kProgramTail},
      {Command::Scan, kScanHead, 22, L""},
      {Command::Check, kCheckHead, 19, L""},
      {Command::Info, kInfoHead, 0, L""},
  };
  return program;
}

std::vector<std::wstring> WideArguments(const std::vector<std::string>& args) {
  std::vector<std::wstring> wide;
  for (std::string_view arg : args) {
    std::wstring text;
    size_t bad = 0;
    while (!host::IsValidUtf8(arg, bad)) {
      text += host::FromUtf8(arg.substr(0, bad));
      text += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(arg[bad]));
      arg.remove_prefix(bad + 1);
    }
    wide.push_back(text + host::FromUtf8(arg));
  }
  return wide;
}

std::string PathOf(std::wstring_view argument) {
  std::string bytes;
  size_t start = 0;  // of the text not yet converted
  for (size_t i = 0; i < argument.size(); ++i) {
    const wchar_t c = argument[i];
    const bool pairs = c >= 0xD800 && c <= 0xDBFF && i + 1 < argument.size() && argument[i + 1] >= 0xDC00 &&
                       argument[i + 1] <= 0xDFFF;
    if (pairs) {
      ++i;
      continue;
    }
    if (c >= 0xDC80 && c <= 0xDCFF) {
      bytes += host::ToUtf8(argument.substr(start, i - start));
      bytes += static_cast<char>(c - 0xDC00);
      start = i + 1;
    }
  }
  return bytes + host::ToUtf8(argument.substr(start));
}

}  // namespace image
