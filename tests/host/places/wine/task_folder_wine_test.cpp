// Task definition files as the scan will read them: a folder of tasks that
// the test writes (in the encodings the Task Scheduler and other tools
// write), every file read and parsed or passed over with why, each
// reference judged, nothing changed; and the native Tasks folder reached
// from this 32-bit process.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include "classes_reader_win.h"
#include "library.h"
#include "host/places/reference_printer.h"
#include "host/places/wine/planting_win.h"
#include "support/scratch_win.h"
#include "task_folder_win.h"
#include "verdict.h"
#include "win32_machine.h"
#include "win32_file_lookup.h"

namespace host {
namespace {

using places_test::ScratchFolder;

constexpr const wchar_t* kRegistered = L"{5EFC0011-7A3B-4C1D-9E2F-0123456789AB}";
constexpr const wchar_t* kUnregistered = L"{5EFC0012-7A3B-4C1D-9E2F-0123456789AB}";

std::wstring TaskXml(const std::wstring& actions, const wchar_t* enabled = L"true") {
  return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
         L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
         L"  <RegistrationInfo><Author>refcheck test</Author></RegistrationInfo>\r\n"
         L"  <Settings><Enabled>" + std::wstring(enabled) + L"</Enabled></Settings>\r\n"
         L"  <Actions Context=\"Author\">" + actions + L"</Actions>\r\n</Task>\r\n";
}

std::wstring Exec(const std::wstring& command, const std::wstring& arguments = L"", const std::wstring& folder = L"") {
  std::wstring xml = L"<Exec><Command>" + command + L"</Command>";
  if (!arguments.empty()) xml += L"<Arguments>" + arguments + L"</Arguments>";
  if (!folder.empty()) xml += L"<WorkingDirectory>" + folder + L"</WorkingDirectory>";
  return xml + L"</Exec>";
}

std::wstring ComHandler(const std::wstring& id) { return L"<ComHandler><ClassId>" + id + L"</ClassId></ComHandler>"; }

TEST(TaskFolder, EveryFileIsReadAndEveryReferenceJudgedAndNothingWritten) {
  ScratchFolder root(L"tasks");
  ASSERT_TRUE(root.ok());
  const std::wstring live = root / L"Live Apps";
  const std::wstring gone = root / L"Gone";
  for (const wchar_t* name : {L"app.exe", L"tool.exe", L"handler.dll"}) {
    ASSERT_TRUE(places_test::WriteBytes(live + L"\\" + name, "MZ"));
  }
  const bool wow64 = scratch::InWow64Prefix();
  const REGSAM native = wow64 ? KEY_WOW64_64KEY : 0;
  scratch::Keys keys;
  ASSERT_TRUE(keys.Add(L"Software\\Classes\\CLSID\\" + std::wstring(kRegistered), native).SetString(nullptr, L"t"));
  ASSERT_TRUE(keys.Add(L"Software\\Classes\\CLSID\\" + std::wstring(kRegistered) + L"\\InprocServer32", native)
                  .SetString(nullptr, live + L"\\handler.dll"));

  const std::string huge(kMaxTaskFileBytes + 1, ' ');
  const struct {
    std::wstring file;  // below the Tasks folder
    std::string bytes;
  } kFiles[] = {
      // The Task Scheduler's own encoding: UTF-16 with a byte-order mark.
      {L"Acme\\Updater", places_test::Utf16LeWithMark(TaskXml(Exec(gone + L"\\update.exe", L"/silent", gone)))},
      {L"Acme\\Live", places_test::Utf16LeWithMark(TaskXml(Exec(L"\"" + live + L"\\app.exe\"", L"/run", live)))},
      // UTF-8 as other tools write it, with a comment before the root.
      {L"Acme\\Deep\\Bare", "\xEF\xBB\xBF<!-- written by a tool -->\n" +
                                places_test::Utf8(TaskXml(Exec(L"tool.exe", L"", live), L"false"))},
      {L"Handlers", places_test::Utf8(TaskXml(ComHandler(kRegistered) + ComHandler(kUnregistered)))},
      {L"Damaged", "MZ\x90\x00\x03"},
      {L"Huge", huge},
  };
  for (const auto& file : kFiles) ASSERT_TRUE(places_test::WriteBytes(root / (L"Tasks\\" + file.file), file.bytes));
  std::map<std::wstring, places_test::FileState> before;
  for (const auto& file : kFiles) before[file.file] = places_test::StateOf(root / (L"Tasks\\" + file.file));

  std::map<std::wstring, TaskFile> read;
  FolderWalkCounts counts;
  ReadTaskFolder(root / L"Tasks", [&](const TaskFile& task) { read.emplace(task.name, task); }, counts);
  EXPECT_EQ(counts.foldersRead, 3u);  // Tasks, Acme, Acme\Deep
  ASSERT_EQ(read.size(), 6u);

  using Status = TaskFile::Status;
  EXPECT_EQ(read[L"\\Damaged"].status, Status::NotATask);
  EXPECT_FALSE(read[L"\\Damaged"].problem.empty());
  EXPECT_EQ(read[L"\\Huge"].status, Status::TooLarge);
  EXPECT_EQ(read[L"\\Acme\\Deep\\Bare"].path, root / L"Tasks\\Acme\\Deep\\Bare");
  EXPECT_FALSE(read[L"\\Acme\\Deep\\Bare"].task.enabled);

  const struct {
    const wchar_t* task;
    std::vector<Reference> references;
  } kExpected[] = {
      {L"\\Acme\\Updater", {Command(gone + L"\\update.exe /silent"), Folder(gone)}},
      {L"\\Acme\\Live", {Command(L"\"" + live + L"\\app.exe\" /run"), Folder(live)}},
      {L"\\Acme\\Deep\\Bare", {{L"tool.exe", ReferenceKind::CommandLine, {live + L"\\tool.exe"}}, Folder(live)}},
      {L"\\Handlers", {{kRegistered, ReferenceKind::ClassId, {}}, {kUnregistered, ReferenceKind::ClassId, {}}}},
  };
  for (const auto& expected : kExpected) {
    SCOPED_TRACE(Ascii(expected.task));
    const TaskFile& task = read[expected.task];
    ASSERT_EQ(task.status, Status::Read) << Ascii(task.problem);
    EXPECT_EQ(TaskReferences(task.task), expected.references);
  }

  // Judged as the scan will judge them: the Task Scheduler is a 64-bit
  // service under WOW64, and it starts every program as a process.
  Library library;
  const TextJudge judge = LibraryJudge(library, false);
  auto commandLine = [&](const std::wstring& text) { return judge(text, PlaceKind::CommandLine, View::Bit64).verdict; };
  EXPECT_TRUE(commandLine(gone + L"\\update.exe /silent").missing);
  EXPECT_FALSE(commandLine(L"\"" + live + L"\\app.exe\" /run").missing);
  EXPECT_FALSE(commandLine(live + L"\\tool.exe").missing);  // where the task starts
  const ClassValueReader classes = ClassesRootReader(native);
  const ClassServers registered = FollowClassId(kRegistered, classes);
  ASSERT_EQ(registered.status, ClassServers::Status::Registered);
  EXPECT_EQ(registered.servers, std::vector<Reference>{File(live + L"\\handler.dll")});
  EXPECT_FALSE(judge(registered.servers[0].text, PlaceKind::Path, View::Bit64).verdict.missing);
  EXPECT_EQ(FollowClassId(kUnregistered, classes).status, ClassServers::Status::NotRegistered);

  for (const auto& [file, state] : before) {
    EXPECT_TRUE(places_test::StateOf(root / (L"Tasks\\" + file)) == state) << "changed by reading: " << Ascii(file);
  }
}

// The Task Scheduler keeps its files in the native System32\Tasks; under
// WOW64 this process must go through Sysnative to see them.
TEST(TaskFolder, TheNativeFolderIsWhereTheTaskSchedulerKeepsItsFiles) {
  const bool wow64 = scratch::InWow64Prefix();
  const std::wstring folder = NativeTasksFolder(wow64);
  SCOPED_TRACE(Ascii(folder));
  EXPECT_EQ(folder.find(L"\\Sysnative\\Tasks") != std::wstring::npos, wow64);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

  // A task planted there (and removed again) is read from there.
  const std::wstring name = std::wstring(scratch::kTag) + L"-task";
  const std::wstring file = folder + L"\\" + name;
  ASSERT_TRUE(places_test::WriteBytes(file, places_test::Utf16LeWithMark(TaskXml(Exec(L"C:\\Acme\\x.exe")))));
  bool seen = false;
  FolderWalkCounts counts;
  ReadTaskFolder(folder,
                 [&](const TaskFile& task) {
                   if (task.name != L"\\" + name) return;
                   seen = true;
                   EXPECT_EQ(task.status, TaskFile::Status::Read) << Ascii(task.problem);
                   EXPECT_EQ(TaskReferences(task.task), std::vector<Reference>{Command(L"C:\\Acme\\x.exe")});
                 },
                 counts);
  DeleteFileW(file.c_str());
  EXPECT_TRUE(seen);
  if (wow64) {
    // What this process is shown as System32\Tasks is another folder.
    wchar_t system[MAX_PATH];
    const std::wstring redirected = std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)) + L"\\Tasks\\" + name;
    ASSERT_TRUE(places_test::WriteBytes(file, "x"));
    EXPECT_EQ(GetFileAttributesW(redirected.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(file.c_str());
  }
}

}  // namespace
}  // namespace host
