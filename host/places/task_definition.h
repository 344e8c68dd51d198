// A scheduled task's definition (the XML file the Task Scheduler keeps for
// each task under its Tasks folder) and the references it holds: each Exec
// action's program with its arguments and working folder, and each
// ComHandler action's class.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "folder_walk.h"
#include "place_reference.h"

namespace host {

struct TaskExec {
  std::wstring command;           // <Command>, blanks and line ends around it removed
  std::wstring arguments;         // <Arguments>
  std::wstring workingDirectory;  // <WorkingDirectory>
};

struct TaskComHandler {
  std::wstring classId;  // <ClassId>
};

struct TaskDefinition {
  // <Settings><Enabled>false</Enabled>: the task never runs, but what it
  // names is still the leftover a cleanup looks for.
  bool enabled = true;
  std::vector<TaskExec> execs;
  std::vector<TaskComHandler> comHandlers;
};

struct TaskParse {
  bool ok = false;
  std::wstring error;  // why the file is no task definition, when not ok
  TaskDefinition task;
};

// The definition in a task file's bytes (xml_reader.h decodes and parses
// them): the root element must be <Task>; its <Actions> are read.
TaskParse ParseTaskFile(std::string_view bytes);

// The command line the Task Scheduler starts for an Exec action: the
// program, in quotes when it has a blank in it and is not quoted already,
// then the arguments. A program without a folder (or with a relative one) is
// also looked for in the working folder, which the task starts in.
//   {"C:\Program Files\A\a.exe", "/x", ""} => "\"C:\Program Files\A\a.exe\" /x"
//   {"tool.exe", "", "C:\Tools"}           => "tool.exe", also found at C:\Tools\tool.exe
Reference ExecCommandLine(const TaskExec& exec);

// Everything the task refers to: each Exec action's command line and its
// working folder (a folder that must exist: the task cannot start without
// it), in their order, then each ComHandler action's class id. An action
// without its program or class is not judged.
std::vector<Reference> TaskReferences(const TaskDefinition& task);

// The largest task file that is read. Definitions are a few kilobytes; a
// larger file is counted and passed over, its bytes never read.
inline constexpr unsigned long kMaxTaskFileBytes = 1024 * 1024;

struct TaskFile {
  std::wstring path;  // the folder given, then the names below it
  std::wstring name;  // the task's name as the Task Scheduler shows it: "\Acme\Updater"
  enum class Status { Read, NotATask, TooLarge, Denied, Unreadable };
  Status status = Status::Unreadable;
  std::wstring problem;  // for NotATask and Unreadable: why
  TaskDefinition task;   // when Read
};

// Reads every file below `folder` (with its subfolders, links not followed)
// through `list` and `read`, and hands each on, read or not, with why not: a
// file over kMaxTaskFileBytes is not read, one that does not parse is
// NotATask.
void ReadTaskFiles(const std::wstring& folder, const FolderLister& list, const FileReader& read,
                   const std::function<void(const TaskFile&)>& onTask, FolderWalkCounts& counts);

}  // namespace host
