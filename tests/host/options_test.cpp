// The command line: what is accepted, what each option sets, and a one-line
// usage error (never a half-run command) for everything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "errors.h"
#include "help.h"
#include "near_names.h"
#include "options.h"
#include "refcheck_options.h"

namespace host {
namespace {

Options Parse(std::vector<std::wstring> args) { return ParseCommandLine(args, RefcheckOptions()); }
std::wstring ProgramHelp() { return host::ProgramHelp(RefcheckOptions()); }
std::wstring CommandHelp(Command command) { return host::CommandHelp(RefcheckOptions(), command); }

TEST(Options, OptionsMayStandBeforeOrAfterTheCommand) {
  const Options a = Parse({L"--json", L"scan", L"--place", L"run,,clsid", L"--view=64", L"--place=services,"});
  EXPECT_EQ(a.command, Command::Scan);
  EXPECT_TRUE(a.json);
  EXPECT_EQ(a.places, (std::vector<std::wstring>{L"run", L"clsid", L"services"}));
  EXPECT_EQ(a.view, L"64");

  const Options b = Parse({L"check", L"C:\\a.exe", L"-q", L"--", L"--not-an-option"});
  EXPECT_EQ(b.command, Command::Check);
  EXPECT_TRUE(b.quiet);
  // After "--" a leading dash is text.
  EXPECT_EQ(b.operands, (std::vector<std::wstring>{L"C:\\a.exe", L"--not-an-option"}));
  EXPECT_FALSE(b.readStandardInput);

  const Options c = Parse({L"check", L"-"});
  EXPECT_TRUE(c.readStandardInput);
  EXPECT_TRUE(c.operands.empty());

  const Options d = Parse({L"check", L"--input", L"list.txt"});
  EXPECT_EQ(d.inputFile, L"list.txt");

  EXPECT_TRUE(Parse({L"crc", L"-"}).operands == std::vector<std::wstring>{L"-"});
}

TEST(Options, HelpAndVersionNeedNothingElse) {
  EXPECT_TRUE(Parse({L"--help"}).help);
  EXPECT_TRUE(Parse({L"help"}).help);
  EXPECT_TRUE(Parse({L"--version"}).version);
  const Options scanHelp = Parse({L"scan", L"--help"});
  EXPECT_TRUE(scanHelp.help);
  EXPECT_EQ(scanHelp.command, Command::Scan);
  // A command's help does not demand the command's operands.
  EXPECT_TRUE(Parse({L"fingerprint", L"-h"}).help);
}

TEST(Options, RejectsWhatItCannotDoWithAUsageError) {
  const std::vector<std::vector<std::wstring>> rejected = {
      {},                                     // no command
      {L"--json"},                            // options only
      {L"frobnicate"},                        // unknown command
      {L"scan", L"--frobnicate"},             // unknown option
      {L"scan", L"extra"},                    // scan takes no operands
      {L"info", L"extra"},
      {L"check"},                             // nothing to check
      {L"check", L"-", L"C:\\a.exe"},         // stdin and texts at once
      {L"check", L"C:\\a.exe", L"--input", L"f.txt"},
      {L"check", L"--input"},                 // option without its value
      {L"check", L"--input="},
      {L"scan", L"--view", L"96"},
      {L"scan", L"--place="},
      {L"scan", L"--place", L","},              // a list that names no place is no "every place"
      {L"scan", L"--place=,,"},
      {L"scan", L"--place", L"run", L"--place", L","},
      {L"scan", L"--json", L"--csv"},
      {L"crc"},
      {L"crc", L"-", L"-"},                   // standard input read once
      {L"fingerprint"},
      {L"fingerprint", L"-"},
      {L"crc", L"--place", L"run", L"f"},      // option of another command
      {L"check", L"--all", L"x"},
      {L"scan", L"--json=yes"},               // flag with a value
  };
  for (const auto& args : rejected) {
    std::wstring joined;
    for (const auto& a : args) joined += a + L" ";
    SCOPED_TRACE(std::string(joined.begin(), joined.end()));
    try {
      Parse(args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_FALSE(e.message.empty());
      EXPECT_EQ(e.message.find(L'\n'), std::wstring::npos);
    }
  }
}

TEST(Options, EveryCommandHasItsOwnHelp) {
  for (Command command : {Command::Check, Command::Scan, Command::Crc, Command::Fingerprint, Command::Info}) {
    const std::wstring help = CommandHelp(command);
    EXPECT_NE(help.find(std::wstring(L"refcheck ") + CommandName(command)), std::wstring::npos) << CommandName(command);
    EXPECT_EQ(help.back(), L'\n');
  }
  EXPECT_NE(ProgramHelp().find(L"Exit status"), std::wstring::npos);
  // The help of crc says why the whole file goes in one call.
  EXPECT_NE(CommandHelp(Command::Crc).find(L"one call"), std::wstring::npos);
}

// The help is made from the table the parser reads: every option a command
// takes is in that command's help (in full or by name), and every option of
// every command in the program's, with its alias.
TEST(Options, TheHelpListsEveryOptionWhereItIsTaken) {
  const Command commands[] = {Command::Check, Command::Scan, Command::Crc, Command::Fingerprint, Command::Info};
  for (const OptionRow& option : OptionTable(RefcheckOptions())) {
    SCOPED_TRACE(std::string(option.name, option.name + std::wcslen(option.name)));
    if (option.commands == kEveryCommand) {
      std::wstring label = option.name;
      if (option.alias) label += std::wstring(L", ") + option.alias;
      EXPECT_NE(ProgramHelp().find(L"\n  " + label + L" "), std::wstring::npos);
    }
    for (Command command : commands) {
      if (!(option.commands & Only(command)) || !option.inCommandHelp) continue;
      EXPECT_NE(CommandHelp(command).find(option.name), std::wstring::npos) << CommandName(command);
    }
  }
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A program of two commands with options of its own: one new, one that
// takes the place of a shared option, one that only refuses.
ProgramOptions OtherProgram(std::wstring& site) {
  ProgramOptions program{L"other", Only(Command::Check) | Only(Command::Scan), {}, {}};
  program.own = {
      {L"--site", nullptr, L"NAME", kEveryCommand, [&site](Options&, const std::wstring& v) { site = v; },
       L"the site"},
      {L"--version", nullptr, nullptr, kEveryCommand, [](Options& o, const std::wstring&) { o.version = true; },
       L"the version of other", {}, false},
      {L"--ansi", nullptr, nullptr, Only(Command::Check),
       [](Options&, const std::wstring&) { throw UsageError{L"no --ansi here"}; }, L""},
  };
  program.help = {{Command::None, L"Usage: other\n\n", 23, L"\nThe end.\n"},
                  {Command::Check, L"Usage: other check\n\n", 19, L""}};
  return program;
}

std::wstring UsageMessage(const std::vector<std::wstring>& args, const ProgramOptions& program) {
  try {
    ParseCommandLine(args, program);
  } catch (const UsageError& e) {
    return e.message;
  }
  return L"(accepted)";
}

TEST(ProgramOptions, AProgramsOwnOptionsAreParsedAndListedWithTheShared) {
  std::wstring site;
  const ProgramOptions program = OtherProgram(site);
  const Options options = ParseCommandLine({L"--site=north", L"check", L"-q", L"C:\\a.exe"}, program);
  EXPECT_EQ(site, L"north");
  EXPECT_EQ(options.program, L"other");
  EXPECT_TRUE(options.quiet);

  // The new option comes first; the one named like a shared option stands
  // in its place; the refusing one is in the table but in no help.
  std::vector<std::wstring> names;
  for (const OptionRow& row : OptionTable(program)) names.emplace_back(row.name);
  EXPECT_EQ(names.front(), L"--site");
  EXPECT_EQ(names.back(), L"--version");
  EXPECT_EQ(std::count(names.begin(), names.end(), L"--version"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), L"--ansi"), 1);
  EXPECT_EQ(ProgramHelp(program),
            L"Usage: other\n\nOptions of every command:\n"
            L"  --site NAME          the site\n"
            L"  --json               one JSON document on standard output\n"
            L"  --jsonl              JSON Lines: one JSON object a line, each result as it is\n"
            L"                       made, the summary last (the members of --json)\n"
            L"  --quiet, -q          data only: no summary, no progress line; check prints\n"
            L"                       only what is missing\n"
            L"  --help, -h           help (other COMMAND --help for one command)\n"
            L"  --version            the version of other\n"
            L"\nThe end.\n");
  EXPECT_EQ(CommandHelp(program, Command::Check).find(L"--ansi"), std::wstring::npos);
  // A command without a page of its own gets the program's help.
  EXPECT_EQ(CommandHelp(program, Command::Scan), ProgramHelp(program));
  // refcheck's own --version is the one its table holds.
  EXPECT_NE(ProgramHelp(RefcheckOptions()).find(L"--version            the program's version and that of refcheck.dll"),
            std::wstring::npos);
}

TEST(NearNames, OneSlipInAShortNameTwoInALongOne) {
  const std::vector<std::wstring> names = {L"check", L"scan", L"crc", L"fingerprint", L"info", L"--place",
                                           L"--list-places", L"--quiet", L"-q", L"--help", L"-h"};
  const struct {
    const wchar_t* typed;
    const wchar_t* nearest;
  } cases[] = {
      {L"scna", L"scan"},           {L"SCAN", L"scan"},        {L"chek", L"check"},
      {L"fingreprint", L"fingerprint"}, {L"fngerprnt", L"fingerprint"}, {L"--palce", L"--place"},
      {L"--list-place", L"--list-places"}, {L"--quite", L"--quiet"},
      {L"sacn", L"scan"},           {L"snac", L""},            // two slips in a short name
      {L"crx", L"crc"},             {L"xyz", L""},             {L"-x", L""},  // not "-h" or "-q"
      {L"frobnicate", L""},         {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestName(c.typed, names), c.nearest) << c.typed;
  // Two names as near: neither is offered.
  EXPECT_EQ(NearestName(L"cat", {L"car", L"cap"}), L"");
}

TEST(ProgramOptions, UsageMessagesSendTheReaderToThisProgramsHelp) {
  std::wstring site;
  const ProgramOptions program = OtherProgram(site);
  const struct {
    std::vector<std::wstring> args;
    const wchar_t* message;
  } cases[] = {
      {{}, L"no command given (see other --help)"},
      {{L"frobnicate"}, L"unknown command 'frobnicate' (see other --help)"},
      {{L"crc", L"f.bin"}, L"crc is not a command of other: it offers check and scan (see other --help)"},
      {{L"scan", L"--frobnicate"}, L"unknown option '--frobnicate' (see other scan --help)"},
      {{L"--frobnicate", L"check", L"x"}, L"unknown option '--frobnicate' (see other check --help)"},
      {{L"--frobnicate"}, L"unknown option '--frobnicate' (see other --help)"},
      {{L"scna"}, L"unknown command 'scna': did you mean scan? (see other --help)"},
      {{L"fingreprint", L"f"}, L"unknown command 'fingreprint' (see other --help)"},  // not offered here
      {{L"scan", L"--palce", L"run"}, L"unknown option '--palce': did you mean --place? (see other scan --help)"},
      {{L"--palce=run", L"scan"}, L"unknown option '--palce': did you mean --place? (see other scan --help)"},
      {{L"check", L"--palce", L"x"}, L"unknown option '--palce' (see other check --help)"},  // not check's
      {{L"check", L"--jsno", L"x"}, L"unknown option '--jsno': did you mean --json? (see other check --help)"},
      {{L"--all"}, L"option --all needs a command (see other --help)"},
      {{L"check"}, L"check needs texts, - or --input FILE (see other check --help)"},
      {{L"scan", L"--input", L"f"}, L"option --input does not apply to scan (see other scan --help)"},
      {{L"scan", L"--place", L","}, L"option --place needs a place name (see other scan --list-places)"},
      {{L"check", L"--ansi", L"-"}, L"no --ansi here"},
      {{L"--site"}, L"option --site needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.args.size());
    EXPECT_EQ(UsageMessage(c.args, program), c.message);
  }
  EXPECT_EQ(UsageMessage({L"crc"}, RefcheckOptions()), L"crc needs a file (see refcheck crc --help)");
}

}  // namespace
}  // namespace host
