// Command Processor\AutoRun: the commands cmd.exe runs from one line.
#include "cmd_commands.h"

#include <gtest/gtest.h>

#include "reference_printer.h"

namespace host {
namespace {

using Refs = std::vector<Reference>;

// A command line whose program has no extension, as cmd.exe runs it: also
// found by each other extension cmd.exe tries.
Reference CmdCommand(const std::wstring& program, const std::wstring& rest, const std::wstring& quote = L"") {
  Reference reference = Command(quote + program + quote + rest);
  for (const wchar_t* extension : {L".com", L".bat", L".cmd", L".vbs", L".vbe", L".js", L".jse", L".wsf", L".wsh",
                                   L".msc"}) {
    reference.alsoFoundAt.push_back(quote + program + extension + quote + rest);
  }
  return reference;
}

TEST(CmdCommands, SplitsWhereCmdSplitsAndKeepsWhatStartsAFile) {
  const struct {
    const wchar_t* line;
    Refs expected;
  } kCases[] = {
      {L"C:\\Acme\\init.cmd", {Command(L"C:\\Acme\\init.cmd")}},
      {L"\"C:\\Program Files\\Acme\\init.cmd\" /q", {Command(L"\"C:\\Program Files\\Acme\\init.cmd\" /q")}},
      // Separators: &, &&, ||, | outside quotes.
      {L"a.exe & b.exe&&c.exe || d.exe | e.exe",
       {Command(L"a.exe"), Command(L"b.exe"), Command(L"c.exe"), Command(L"d.exe"), Command(L"e.exe")}},
      {L"\"C:\\A & B\\x.exe\" /a", {Command(L"\"C:\\A & B\\x.exe\" /a")}},  // inside quotes: no separator
      {L"x.exe a^&b", {Command(L"x.exe a&b")}},                             // escaped: no separator
      // Redirections are files written, not read: cut out, with their handle.
      {L"\"C:\\x\\init.cmd\" >nul 2>&1", {Command(L"\"C:\\x\\init.cmd\"")}},
      {L"x.exe 1>>\"C:\\log dir\\x.log\" /v", {Command(L"x.exe  /v")}},
      {L">nul x.exe", {Command(L"x.exe")}},
      {L"x2.exe>nul", {Command(L"x2.exe")}},  // a digit inside a name is no handle
      {L">nul", {NotJudged(L">nul")}},
      // @ (echo off for one command) is no part of the program.
      {L"@C:\\x\\a.bat", {Command(L"C:\\x\\a.bat")}},
      // Built-ins run no file; call runs what follows it.
      {L"@echo off & C:\\x\\a.bat", {NotJudged(L"echo off"), Command(L"C:\\x\\a.bat")}},
      {L"echo.hello", {NotJudged(L"echo.hello")}},
      {L"cd\\ & set X=1", {NotJudged(L"cd\\"), NotJudged(L"set X=1")}},
      {L"echotool.exe", {Command(L"echotool.exe")}},
      {L"call regsvr32 /s C:\\x\\a.dll", {CmdCommand(L"regsvr32", L" /s C:\\x\\a.dll"), File(L"C:\\x\\a.dll")}},
      // A program without extension: cmd.exe tries each extension of PATHEXT.
      {L"chcp 65001>nul", {CmdCommand(L"chcp", L" 65001")}},
      {L"\"C:\\x y\\init\" /q", {CmdCommand(L"C:\\x y\\init", L" /q", L"\"")}},
      {L"C:\\Acme.Inc\\init", {CmdCommand(L"C:\\Acme.Inc\\init", L"")}},
      {L"call C:\\x\\a.bat arg || exit", {Command(L"C:\\x\\a.bat arg"), NotJudged(L"exit")}},
      {L"CALL :label", {NotJudged(L"CALL :label")}},
      {L"call", {NotJudged(L"call")}},
      {L"start \"\" C:\\x\\a.exe", {NotJudged(L"start \"\" C:\\x\\a.exe")}},
      // Blocks are cmd's own language: not judged.
      {L"if exist C:\\x\\a.bat (C:\\x\\a.bat)", {NotJudged(L"if exist C:\\x\\a.bat (C:\\x\\a.bat)")}},
      {L"(C:\\x\\a.bat)", {NotJudged(L"(C:\\x\\a.bat)")}},
      // Nothing at all.
      {L"", {}},
      {L" & & ", {}},
      {L"\"unclosed & x", {Command(L"\"unclosed & x")}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Ascii(c.line));
    EXPECT_EQ(CmdCommands(c.line), c.expected);
  }
}

}  // namespace
}  // namespace host
