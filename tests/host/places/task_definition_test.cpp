// Task definitions: the actions of a file as the Task Scheduler writes it,
// the command line it starts, and what the task refers to.
#include "task_definition.h"

#include <gtest/gtest.h>

#include "reference_printer.h"

namespace host {
namespace {

std::string Utf16LeWithMark(const std::wstring& text) {
  std::string bytes("\xFF\xFE");
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

// The shape of a file the Task Scheduler keeps (registration info,
// triggers, principals, settings), with two Exec actions and a COM handler.
const wchar_t kTaskFile[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
    L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
    L"  <RegistrationInfo>\r\n    <Author>Acme</Author>\r\n    <URI>\\Acme\\Updater</URI>\r\n"
    L"  </RegistrationInfo>\r\n"
    L"  <Triggers><LogonTrigger><Enabled>true</Enabled></LogonTrigger></Triggers>\r\n"
    L"  <Principals><Principal id=\"Author\"><UserId>S-1-5-18</UserId></Principal></Principals>\r\n"
    L"  <Settings>\r\n    <Enabled>false</Enabled>\r\n    <Hidden>true</Hidden>\r\n  </Settings>\r\n"
    L"  <Actions Context=\"Author\">\r\n"
    L"    <Exec>\r\n      <Command>\"C:\\Program Files\\Acme\\update.exe\"</Command>\r\n"
    L"      <Arguments>/silent /log:\"C:\\Acme Logs\\u.log\"</Arguments>\r\n"
    L"    </Exec>\r\n"
    L"    <ComHandler>\r\n      <ClassId>{11111111-2222-3333-4444-555555555555}</ClassId>\r\n"
    L"      <Data><![CDATA[run]]></Data>\r\n    </ComHandler>\r\n"
    L"    <Exec>\r\n      <Command>\r\n        tool.exe\r\n      </Command>\r\n"
    L"      <WorkingDirectory>%ProgramData%\\Acme</WorkingDirectory>\r\n    </Exec>\r\n"
    L"  </Actions>\r\n"
    L"</Task>\r\n";

TEST(TaskFile, ActionsOfAFileAsTheTaskSchedulerWritesIt) {
  const TaskParse parsed = ParseTaskFile(Utf16LeWithMark(kTaskFile));
  ASSERT_TRUE(parsed.ok) << Ascii(parsed.error);
  EXPECT_FALSE(parsed.task.enabled);
  ASSERT_EQ(parsed.task.execs.size(), 2u);
  EXPECT_EQ(parsed.task.execs[0].command, L"\"C:\\Program Files\\Acme\\update.exe\"");
  EXPECT_EQ(parsed.task.execs[0].arguments, L"/silent /log:\"C:\\Acme Logs\\u.log\"");
  EXPECT_EQ(parsed.task.execs[0].workingDirectory, L"");
  EXPECT_EQ(parsed.task.execs[1].command, L"tool.exe");  // blanks and line ends around it go
  EXPECT_EQ(parsed.task.execs[1].workingDirectory, L"%ProgramData%\\Acme");
  ASSERT_EQ(parsed.task.comHandlers.size(), 1u);
  EXPECT_EQ(parsed.task.comHandlers[0].classId, L"{11111111-2222-3333-4444-555555555555}");

  EXPECT_EQ(TaskReferences(parsed.task),
            (std::vector<Reference>{
                Command(L"\"C:\\Program Files\\Acme\\update.exe\" /silent /log:\"C:\\Acme Logs\\u.log\""),
                {L"tool.exe", ReferenceKind::CommandLine, {L"%ProgramData%\\Acme\\tool.exe"}},
                Folder(L"%ProgramData%\\Acme"),
                {L"{11111111-2222-3333-4444-555555555555}", ReferenceKind::ClassId, {}},
            }));
}

TEST(TaskFile, FilesThatAreNoTaskDefinitionSayWhy) {
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"not XML", "MZ\x90\x00"},
      {"another root", "<Job><Actions/></Job>"},
      {"cut short", Utf16LeWithMark(std::wstring(kTaskFile).substr(0, 400))},
      {"empty", ""},
  };
  for (const auto& c : kCases) {
    const TaskParse parsed = ParseTaskFile(c.bytes);
    EXPECT_FALSE(parsed.ok) << c.what;
    EXPECT_FALSE(parsed.error.empty()) << c.what;
  }
  // A task without actions, or with actions of other kinds, refers to nothing.
  const TaskParse none = ParseTaskFile("<Task><Actions><SendEmail><To>a@b</To></SendEmail></Actions></Task>");
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(TaskReferences(none.task).empty());
  EXPECT_TRUE(none.task.enabled);
  // An Exec without its program and a ComHandler without its class: shown,
  // not judged.
  const TaskParse empty =
      ParseTaskFile("<Task><Actions><Exec/><ComHandler><ClassId> </ClassId></ComHandler></Actions></Task>");
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(TaskReferences(empty.task), (std::vector<Reference>{NotJudged(L""), NotJudged(L"")}));
}

TEST(TaskFile, TheCommandLineTheTaskSchedulerStarts) {
  const struct {
    TaskExec exec;
    Reference expected;
  } kCases[] = {
      {{L"C:\\Acme\\a.exe", L"", L""}, Command(L"C:\\Acme\\a.exe")},
      {{L"C:\\Acme\\a.exe", L"/x", L""}, Command(L"C:\\Acme\\a.exe /x")},
      // A blank in the program: quoted, so that it is one file.
      {{L"C:\\Program Files\\A\\a.exe", L"/x", L""}, Command(L"\"C:\\Program Files\\A\\a.exe\" /x")},
      {{L"C:\\Program Files\\A\\a.exe", L"", L""}, Command(L"C:\\Program Files\\A\\a.exe")},
      {{L"\"C:\\Program Files\\A\\a.exe\"", L"/x", L""}, Command(L"\"C:\\Program Files\\A\\a.exe\" /x")},
      {{L"%windir%\\system32\\cmd.exe", L"/c x", L"C:\\Work"}, Command(L"%windir%\\system32\\cmd.exe /c x")},
      // A program without a full path is also looked for where the task starts.
      {{L"tool.exe", L"-a", L"C:\\Tools\\"}, {L"tool.exe -a", ReferenceKind::CommandLine, {L"C:\\Tools\\tool.exe"}}},
      {{L"bin\\tool", L"", L"C:\\Tools"}, {L"bin\\tool", ReferenceKind::CommandLine, {L"C:\\Tools\\bin\\tool"}}},
      {{L"\"my tool.exe\"", L"", L"C:\\Tools"},
       {L"\"my tool.exe\"", ReferenceKind::CommandLine, {L"C:\\Tools\\my tool.exe"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Ascii(c.exec.command + L" | " + c.exec.arguments + L" | " + c.exec.workingDirectory));
    EXPECT_EQ(ExecCommandLine(c.exec), c.expected);
  }
}

}  // namespace
}  // namespace host
