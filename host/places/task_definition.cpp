#include "task_definition.h"

#include "relative_name.h"
#include "xml_reader.h"

namespace host {
namespace {

std::wstring TrimXmlSpace(std::wstring_view text) {
  const size_t start = text.find_first_not_of(L" \t\r\n");
  if (start == std::wstring_view::npos) return std::wstring();
  const size_t end = text.find_last_not_of(L" \t\r\n");
  return std::wstring(text.substr(start, end - start + 1));
}

std::wstring ChildText(const XmlElement& element, std::wstring_view name) {
  const XmlElement* child = element.Child(name);
  return child ? TrimXmlSpace(child->text) : std::wstring();
}

}  // namespace

TaskParse ParseTaskFile(std::string_view bytes) {
  TaskParse out;
  std::wstring text;
  if (!DecodeXmlBytes(bytes, text, out.error)) return out;
  XmlDocument document = ParseXml(text);
  if (!document.ok) {
    out.error = document.error + L" (at character " + std::to_wstring(document.errorOffset) + L")";
    return out;
  }
  if (document.root.name != L"Task") {
    out.error = L"the root element is <" + document.root.name + L">, not <Task>";
    return out;
  }
  if (const XmlElement* settings = document.root.Child(L"Settings")) {
    out.task.enabled = ChildText(*settings, L"Enabled") != L"false";
  }
  if (const XmlElement* actions = document.root.Child(L"Actions")) {
    for (const XmlElement& action : actions->children) {
      if (action.name == L"Exec") {
        out.task.execs.push_back(
            {ChildText(action, L"Command"), ChildText(action, L"Arguments"), ChildText(action, L"WorkingDirectory")});
      } else if (action.name == L"ComHandler") {
        out.task.comHandlers.push_back({ChildText(action, L"ClassId")});
      }
    }
  }
  out.ok = true;
  return out;
}

Reference ExecCommandLine(const TaskExec& exec) {
  Reference out{exec.command, ReferenceKind::CommandLine, {}};
  const bool quoted = !exec.command.empty() && exec.command.front() == L'"';
  if (!exec.arguments.empty()) {
    if (!quoted && exec.command.find_first_of(L" \t") != std::wstring::npos) out.text = L"\"" + exec.command + L"\"";
    out.text += L" " + exec.arguments;
  }
  std::wstring program = exec.command;
  if (quoted) {
    const size_t close = program.find(L'"', 1);
    program = program.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  }
  if (!exec.workingDirectory.empty() && !program.empty() && !IsFullPath(program)) {
    out.alsoFoundAt.push_back(InFolder(exec.workingDirectory, program));
  }
  return out;
}

std::vector<Reference> TaskReferences(const TaskDefinition& task) {
  std::vector<Reference> out;
  for (const TaskExec& exec : task.execs) {
    if (exec.command.empty()) {
      out.push_back({std::wstring(), ReferenceKind::NotJudged, {}});
    } else {
      out.push_back(ExecCommandLine(exec));
    }
    if (!exec.workingDirectory.empty()) out.push_back({exec.workingDirectory, ReferenceKind::Folder, {}});
  }
  for (const TaskComHandler& handler : task.comHandlers) {
    out.push_back({handler.classId, handler.classId.empty() ? ReferenceKind::NotJudged : ReferenceKind::ClassId, {}});
  }
  return out;
}

void ReadTaskFiles(const std::wstring& folder, const FolderLister& list, const FileReader& read,
                   const std::function<void(const TaskFile&)>& onTask, FolderWalkCounts& counts) {
  list(folder, true, {},
       [&](const FolderFile& file) {
         TaskFile task;
         task.path = file.path;
         task.name = L"\\" + file.relative;
         std::string bytes;
         switch (read(file.path, kMaxTaskFileBytes, bytes, task.problem)) {
           case FileRead::Read: task.status = TaskFile::Status::Read; break;
           case FileRead::TooLarge: task.status = TaskFile::Status::TooLarge; break;
           case FileRead::Denied: task.status = TaskFile::Status::Denied; break;
           case FileRead::Unreadable: task.status = TaskFile::Status::Unreadable; break;
         }
         if (task.status == TaskFile::Status::Read) {
           TaskParse parsed = ParseTaskFile(bytes);
           if (parsed.ok) {
             task.task = std::move(parsed.task);
           } else {
             task.status = TaskFile::Status::NotATask;
             task.problem = std::move(parsed.error);
           }
         }
         onTask(task);
       },
       counts);
}

}  // namespace host
