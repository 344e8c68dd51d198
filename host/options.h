// The command line of refcheck.exe: one command and its options. Options may
// stand before or after the command ("refcheck --json scan" is "refcheck scan
// --json"); "--" ends the options; "-" is an operand (standard input).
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

}  // namespace host
