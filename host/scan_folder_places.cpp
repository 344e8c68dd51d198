#include "scan_folder_places.h"

#include "shortcut_link.h"
#include "task_definition.h"

namespace host {
namespace {

// The field of a task's action that holds a reference of this kind.
const wchar_t* TaskField(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::CommandLine: return L"Exec";
    case ReferenceKind::Folder: return L"WorkingDirectory";
    case ReferenceKind::ClassId: return L"ComHandler";
    case ReferenceKind::File:
    case ReferenceKind::NotJudged: break;
  }
  return L"action";
}

}  // namespace

void ScanFolderPlace(const Place& place, PlaceFiles& placeFiles, FileCounts& files,
                     const std::function<void(const Found&, Reference)>& onReference) {
  const FolderLister list = [&](const std::wstring& folder, bool recursive, const std::vector<std::wstring>& skip,
                                const std::function<void(const FolderFile&)>& onFile, FolderWalkCounts& counts) {
    placeFiles.ListFiles(folder, recursive, skip, onFile, counts);
  };
  if (place.files == FilePlace::Shortcuts) {
    const std::vector<ShortcutFolder> shortcutFolders = placeFiles.ShortcutFolders();
    std::vector<std::wstring> paths;
    for (const ShortcutFolder& folder : shortcutFolders) paths.push_back(folder.path);
    for (const ShortcutFolder& folder : shortcutFolders) {
      ListShortcutItems(
          folder, paths, list,
          [&](const ShortcutItem& item) {
            ++files.files;
            if (item.role == FolderItemRole::SelfReference) {
              onReference({&place, item.file, L"file", false, L"file", item.file},
                          {item.file, ReferenceKind::File, {}});
              return;
            }
            const ShortcutLink link = placeFiles.ReadShortcut(item.file);
            const wchar_t* field = L"target";
            std::wstring text = link.path;
            if (!link.arguments.empty()) text += L" " + link.arguments;
            switch (link.target) {
              case ShortcutLink::Target::FileSystem: break;
              case ShortcutLink::Target::ShellItem: field = L"shell item"; break;
              case ShortcutLink::Target::Advertised: field = L"advertised"; break;
              case ShortcutLink::Target::Unreadable:
                ++files.filesUnreadable;
                field = L"unreadable";
                text = link.error;
                break;
            }
            onReference({&place, item.file, field, false, L"file", text}, ShortcutReference(link));
          },
          files.folders);
    }
    return;
  }
  const std::wstring tasksFolder = placeFiles.TasksFolder();
  if (tasksFolder.empty()) return;
  const FileReader read = [&](const std::wstring& path, size_t maxBytes, std::string& bytes, std::wstring& problem) {
    return placeFiles.ReadBytes(path, maxBytes, bytes, problem);
  };
  ReadTaskFiles(
      tasksFolder, list, read,
      [&](const TaskFile& task) {
        switch (task.status) {
          case TaskFile::Status::Read: break;
          case TaskFile::Status::NotATask: ++files.filesNotTasks; return;
          case TaskFile::Status::TooLarge: ++files.filesTooLarge; return;
          case TaskFile::Status::Denied:
          case TaskFile::Status::Unreadable: ++files.filesUnreadable; return;
        }
        ++files.files;
        for (Reference& reference : TaskReferences(task.task)) {
          const Found where{&place, task.path, TaskField(reference.kind), false, L"file", reference.text};
          onReference(where, std::move(reference));
        }
      },
      files.folders);
}

}  // namespace host
