#include "help.h"

#include <algorithm>

namespace host {
namespace {

bool TakenBy(const OptionRow& option, Command command) { return (option.commands & Only(command)) != 0; }
bool IsEveryCommands(const OptionRow& option) { return option.commands == kEveryCommand; }

// What this command's help says of the option, or nullptr.
const std::wstring* HelpFor(const OptionRow& option, Command command) {
  for (const CommandHelpText& entry : option.helpFor) {
    if (entry.command == command) return &entry.text;
  }
  return nullptr;
}

// "--quiet, -q" or "--place ID[,ID...]".
std::wstring Label(const OptionRow& option) {
  std::wstring label = option.name;
  if (option.alias) label += std::wstring(L", ") + option.alias;
  if (option.value) label += std::wstring(L" ") + option.value;
  return label;
}

// One option in full: its label, then its help lines from `column` on.
std::wstring Entry(const OptionRow& option, const std::wstring& help, size_t column) {
  std::wstring line = L"  " + Label(option);
  line.resize(std::max(line.size() + 1, column), L' ');
  for (wchar_t c : help) {
    line += c;
    if (c == L'\n') line.append(column, L' ');
  }
  return line + L"\n";
}

// The options of one command. A command with options of its own lists each
// in full, then names the options every command takes; one without lists
// them all on one line, each with what its help says of it there:
//   Options: --json, --quiet (the value alone), --help
std::wstring OptionsOf(const std::vector<OptionRow>& table, const HelpPage& page) {
  const Command command = page.command;
  const bool ownOptions = std::any_of(table.begin(), table.end(), [&](const OptionRow& option) {
    return !IsEveryCommands(option) && TakenBy(option, command) && !option.help.empty();
  });
  std::wstring full;
  std::wstring named;
  for (const OptionRow& option : table) {
    if (!TakenBy(option, command) || option.help.empty()) continue;
    const std::wstring* help = HelpFor(option, command);
    if (!IsEveryCommands(option)) {
      full += Entry(option, help ? *help : option.help, page.column);
      continue;
    }
    if (!option.inCommandHelp) continue;
    if (help && ownOptions) {
      full += Entry(option, *help, page.column);
      continue;
    }
    named += (named.empty() ? L"" : L", ") + std::wstring(option.name);
    if (help) named += L" (" + *help + L")";
  }
  if (!ownOptions) return L"Options: " + named + L"\n";
  return L"Options:\n" + full + L"  " + named + L"\n";
}

const HelpPage* PageOf(const ProgramOptions& program, Command command) {
  for (const HelpPage& page : program.help) {
    if (page.command == command) return &page;
  }
  return nullptr;
}

}  // namespace

std::wstring ProgramHelp(const ProgramOptions& program) {
  const HelpPage* page = PageOf(program, Command::None);
  if (!page) return std::wstring();
  std::wstring text = page->head + L"Options of every command:\n";
  for (const OptionRow& option : OptionTable(program)) {
    if (IsEveryCommands(option) && !option.help.empty()) text += Entry(option, option.help, page->column);
  }
  return text + page->tail;
}

std::wstring CommandHelp(const ProgramOptions& program, Command command) {
  const HelpPage* page = command == Command::None ? nullptr : PageOf(program, command);
  if (!page) return ProgramHelp(program);
  return page->head + OptionsOf(OptionTable(program), *page) + page->tail;
}

}  // namespace host
