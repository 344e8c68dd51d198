// The command line: what is accepted, what each option sets, and a one-line
// usage error (never a half-run command) for everything else.
#include <gtest/gtest.h>

#include <cwchar>

#include "errors.h"
#include "help.h"
#include "options.h"

namespace host {
namespace {

Options Parse(std::vector<std::wstring> args) { return ParseCommandLine(args); }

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
  for (const OptionRow& option : OptionTable()) {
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
