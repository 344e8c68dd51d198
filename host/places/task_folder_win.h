// The task definitions under the Task Scheduler's Tasks folder, one XML file
// per task (no extension), in folders as the tasks are grouped.
#pragma once

#include <functional>
#include <string>

#include "folder_walk_win.h"
#include "task_definition.h"

namespace host {

// The native Tasks folder as this process reaches it. The Task Scheduler is
// a native (64-bit) service that keeps its files in the native
// System32\Tasks; a 32-bit process under WOW64 would be shown SysWOW64\Tasks
// there, so it goes through the Sysnative alias.
//   WOW64: C:\Windows\Sysnative\Tasks;  32-bit Windows: C:\Windows\System32\Tasks
std::wstring NativeTasksFolder(bool wow64);

// One file's bytes (FileReader in folder_walk.h), opened for reading only,
// sharing read, write and delete with everyone else.
FileRead ReadFileBytes(const std::wstring& path, size_t maxBytes, std::string& bytes, std::wstring& problem);

// ReadTaskFiles over this machine's files (WalkFolder, ReadFileBytes).
void ReadTaskFolder(const std::wstring& folder, const std::function<void(const TaskFile&)>& onTask,
                    FolderWalkCounts& counts);

}  // namespace host
