// scan: the registry walk, each text checked, what is missing reported.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_map>

#include "commands.h"
#include "errors.h"
#include "place_values.h"
#include "reference_judge.h"
#include "registry_walk.h"
#include "service_path.h"
#include "task_definition.h"
#include "text.h"
#include "verdict.h"

namespace host {

namespace {

std::vector<const Place*> SelectPlaces(const std::vector<std::wstring>& ids) {
  const std::vector<Place>& all = ScanPlaces();
  std::vector<const Place*> chosen;
  for (const Place& place : all) {
    if (ids.empty() || std::find(ids.begin(), ids.end(), place.id) != ids.end()) chosen.push_back(&place);
  }
  for (const std::wstring& id : ids) {
    const bool known = std::any_of(all.begin(), all.end(), [&](const Place& p) { return id == p.id; });
    if (!known) throw UsageError{L"unknown place '" + id + L"' (see refcheck scan --list-places)"};
  }
  return chosen;
}

// --list-places: CSV has no columns for it, so it is listed as text.
int ListPlaces(const Options& options, Io& io) {
  Report report(options.json ? ReportFormat::Json : ReportFormat::Text, options.quiet, io, "scan");
  report.Head({});
  report.BeginRows("places");
  for (const Place& place : ScanPlaces()) {
    const std::vector<std::wstring> keys = PlaceLocations(place);
    report.Row({{"place", Value::Text(place.id)}, {"description", Value::Text(place.description)},
                {"keys", Value::Texts(keys)}, {"read_by", Value::Text(place.readBy.who)}},
               [&] {
                 std::wstring line = place.id;
                 line.resize(std::max<size_t>(line.size() + 2, 15), L' ');
                 std::wstring lines = line + place.description + L"\n";
                 if (options.quiet) return lines;
                 for (const std::wstring& key : keys) lines += L"               " + key + L"\n";
                 return lines + L"               read by " + place.readBy.who + L"\n";
               });
  }
  report.End();
  return 0;
}

// What the walk over the folder places read and could not.
struct FileCounts {
  size_t files = 0;              // shortcuts, files of Startup folders and task files read
  size_t filesUnreadable = 0;    // shortcuts and task files that could not be read
  size_t filesTooLarge = 0;      // task files over kMaxTaskFileBytes
  size_t filesNotTasks = 0;      // files of the Tasks folder that are no task definition
  FolderWalkCounts folders;
};

// One line naming everything the walk passed over, empty when it read all.
std::wstring NotReadSummary(const ScanCounts& counts, const FileCounts& files) {
  std::vector<std::wstring> parts;
  auto add = [&](size_t n, const wchar_t* one, const wchar_t* many) {
    if (n) parts.push_back(std::to_wstring(n) + L" " + (n == 1 ? one : many));
  };
  add(counts.keysDenied, L"key denied to this user", L"keys denied to this user");
  add(counts.keysUnreadable, L"key that could not be opened or listed", L"keys that could not be opened or listed");
  add(counts.valuesUnreadable, L"value that could not be read", L"values that could not be read");
  const std::wstring limit = L" over the limit of " + std::to_wstring(kMaxValueBytes / (1024 * 1024)) + L" MiB";
  add(counts.valuesTooLarge, (L"text value" + limit).c_str(), (L"text values" + limit).c_str());
  add(counts.valuesNotText, L"value that is not text (such as a number) where a text belongs",
      L"values that are not text (such as numbers) where a text belongs");
  add(files.folders.foldersDenied, L"folder denied to this user", L"folders denied to this user");
  add(files.folders.foldersUnreadable, L"folder that could not be listed", L"folders that could not be listed");
  add(files.folders.foldersNotEntered, L"subfolder not entered (a link, or too deep)",
      L"subfolders not entered (links, or too deep)");
  add(files.filesUnreadable, L"file that could not be read", L"files that could not be read");
  const std::wstring taskLimit = L" over the limit of " + std::to_wstring(kMaxTaskFileBytes / 1024) + L" KiB";
  add(files.filesTooLarge, (L"task file" + taskLimit).c_str(), (L"task files" + taskLimit).c_str());
  add(files.filesNotTasks, L"file of the Tasks folder that is no task definition",
      L"files of the Tasks folder that are no task definitions");
  if (parts.empty()) return std::wstring();
  std::wstring line = L"not checked: ";
  for (size_t i = 0; i < parts.size(); ++i) line += (i ? L", " : L"") + parts[i];
  return line;
}

std::wstring FormatSeconds(double seconds) {
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%.2f", seconds);
  return buffer;
}

// The summary's lines: what the walk could not read, then the counts and
// the rate.
std::wstring SummaryText(const ScanCounts& counts, const FileCounts& files, size_t missing, size_t notRegistered,
                         size_t distinct, const std::vector<RegistryView>& views, double seconds, double rate) {
  std::wstring text = NotReadSummary(counts, files);
  if (!text.empty()) text += L"\n";
  std::wstring viewText = views.size() == 1 ? L"registry view " : L"registry views ";
  for (size_t i = 0; i < views.size(); ++i) viewText += (i ? L" and " : L"") + std::wstring(views[i].name);
  std::wstring findings = std::to_wstring(missing) + L" missing";
  if (notRegistered) {
    findings += L", " + std::to_wstring(notRegistered) + (notRegistered == 1 ? L" class" : L" classes") +
                L" not registered";
  }
  std::wstring where = std::to_wstring(counts.keysRead) + L" keys";
  if (files.files) where += L" and " + std::to_wstring(files.files) + L" files";
  return text + findings + L"; checked " + std::to_wstring(counts.values) + L" values (" +
         std::to_wstring(distinct) + L" distinct texts) in " + where + L" of " + std::to_wstring(counts.placesDone) +
         L" places, " + viewText + L", in " + FormatSeconds(seconds) + L" s (" +
         std::to_wstring(static_cast<unsigned long long>(rate)) + L" values/s)\n";
}

// The views whose classes a reference's class id is looked up in: the
// reference's own, or for what programs of either view read (a key both views
// share, a file), the 64-bit one first: of those scanned (--view).
std::vector<ViewKind> ClassViews(const std::wstring& view, bool wow64, const std::vector<RegistryView>& scanned) {
  if (!wow64) return {ViewKind::Native};
  if (view == L"32") return {ViewKind::Bit32};
  if (view == L"64") return {ViewKind::Bit64};
  std::vector<ViewKind> out;
  for (ViewKind kind : {ViewKind::Bit64, ViewKind::Bit32}) {
    for (const RegistryView& one : scanned) {
      if (one.kind == kind) out.push_back(kind);
    }
  }
  return out;
}

// Where a reference was found, as a row of the report shows it.
struct Found {
  const Place* place;
  std::wstring key;        // the registry key, or the file that holds the reference
  std::wstring valueName;  // the value, or the file's field (a shortcut's target, a task's action)
  bool nameIsText;
  std::wstring view;       // a registry view's name, "shared", or "file" for the folder places
  std::wstring text;       // what the place holds
};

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

// The references of one folder place, each with the file that holds it.
// Files are not per registry view: their view is "file".
void ScanFilePlace(const Place& place, PlaceFiles& placeFiles, FileCounts& files,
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

// The places as a further user's pass reads them: only their keys of HKCU,
// with the keys of HKCR read where that user's own classes lie. Places left
// without targets are dropped (the folder places among them: their files are
// read once, in the first pass).
std::vector<Place> UserPlaces(const std::vector<const Place*>& places) {
  std::vector<Place> own;
  for (const Place* place : places) {
    Place copy = *place;
    copy.targets.clear();
    for (PlaceTarget target : place->targets) {
      if (target.root == RootKey::LocalMachine) continue;
      if (target.root == RootKey::ClassesRoot) {
        target.root = RootKey::CurrentUser;
        target.pattern = L"Software\\Classes\\" + target.pattern;
      }
      copy.targets.push_back(std::move(target));
    }
    if (!copy.targets.empty()) own.push_back(std::move(copy));
  }
  return own;
}

}  // namespace

int RunScan(const Options& options, Machine& machine, Io& io) {
  if (options.listPlaces) return ListPlaces(options, io);
  const std::vector<const Place*> places = SelectPlaces(options.places);

  const std::vector<std::wstring> users = machine.UsersToScan();
  const bool nameUsers = users.size() > 1;
  if (!users.empty()) machine.BecomeUser(users.front());
  const TextJudge judgeText = machine.JudgeText(options.libraryOnly);
  const bool wow64 = machine.IsWow64();
  if (!wow64 && !options.view.empty() && options.view != L"32") {
    throw UsageError{L"there is no 64-bit registry view to scan: this is 32-bit Windows"};
  }
  const std::vector<RegistryView> views = ViewsToScan(wow64, options.view);
  std::vector<std::wstring> viewNames;
  for (const RegistryView& view : views) viewNames.emplace_back(view.name);
  const PlaceFolders folders{machine.Files().SystemFolder(), machine.Files().WindowsFolder()};

  Report report(FormatOf(options), options.quiet, io, "scan");
  if (nameUsers) {
    report.Head({{"wow64", Value::Bool(wow64)}, {"views", Value::Texts(viewNames)}, {"users", Value::Texts(users)}});
    report.BeginRows("results",
                     {"place", "key", "value_name", "view", "text", "verdict", "check", "checked_text", "user"});
  } else {
    report.Head({{"wow64", Value::Bool(wow64)}, {"views", Value::Texts(viewNames)}});
    report.BeginRows("results", {"place", "key", "value_name", "view", "text", "verdict", "check", "checked_text"});
  }

  // What one pass over the places judges with: the user's (see RunScan in
  // commands.h), the places of the pass, and the library's answers and the
  // verdicts for that user's environment.
  std::wstring user;
  std::vector<const Place*> registryPlaces;
  std::vector<const Place*> filePlaces;
  for (const Place* place : places) (place->files == FilePlace::None ? registryPlaces : filePlaces).push_back(place);
  std::vector<const Place*> passPlaces = registryPlaces;
  size_t passTotal = places.size();
  std::unique_ptr<ReferenceJudge> judge;
  size_t distinct = 0;

  size_t missing = 0;
  size_t notRegistered = 0;
  ScanCounts counts;
  FileCounts files;
  auto showProgress = [&](const ScanCounts& now) {
    // Values are checked once a place's keys are read in every view, so the
    // keys read show progress in between.
    report.Progress(L"scanning: " + (nameUsers ? L"user " + user + L", " : std::wstring()) +
                    std::to_wstring(now.placesDone) + L"/" + std::to_wstring(passTotal) + L" places, " +
                    std::to_wstring(now.keysRead) + L" keys read, " + std::to_wstring(files.files) +
                    L" files read, " + std::to_wstring(now.values) + L" values checked, " +
                    std::to_wstring(missing) + L" missing" +
                    (notRegistered ? L", " + std::to_wstring(notRegistered) + L" classes not registered" : L""));
  };
  const std::wstring machineRoot = std::wstring(RootName(RootKey::LocalMachine)) + L"\\";
  auto onReference = [&](const Found& where, const Reference& reference) {
    // Who reads the place decides whose view of the files it is judged in.
    const View readerView = ReaderView(*where.place, where.view);
    Judged judged;
    for (ViewKind classView : ClassViews(where.view, wow64, views)) {
      judged = judge->Judge(reference, readerView, classView);
      if (judged.verdict.kind != VerdictKind::ClassNotRegistered) break;
    }
    const Verdict& verdict = judged.verdict;
    if (verdict.missing) ++missing;
    if (verdict.kind == VerdictKind::ClassNotRegistered) ++notRegistered;
    if (!IsFinding(verdict) && !options.all) return;
    const std::wstring& checkedText = judged.checkedText;
    const std::wstring valueName = where.nameIsText ? std::wstring() : where.valueName;
    const std::wstring word = VerdictWord(verdict);
    // A key of HKLM is the machine's, whichever user's pass read it; the
    // folder places' files are read once, not per user.
    const bool machineWide = where.view == L"file" || where.key.rfind(machineRoot, 0) == 0;
    const std::wstring rowUser = machineWide ? std::wstring() : user;
    auto line = [&] {
      std::wstring text = word + L"  " + where.place->id + L"  [" + where.view + L"]  ";
      if (nameUsers && !rowUser.empty()) text += L"user " + EscapeControlChars(rowUser) + L"  ";
      text += EscapeControlChars(where.key) + L"  ";
      if (!where.nameIsText) {
        text += (where.valueName.empty() ? std::wstring(L"(default)")
                                         : L"\"" + EscapeControlChars(where.valueName) + L"\"") +
                L" = ";
      }
      text += EscapeControlChars(where.text);
      if (checkedText != where.text) text += L"  (checked as " + EscapeControlChars(checkedText) + L")";
      return text + CheckNote(verdict) + L"\n";
    };
    std::vector<Field> fields{{"place", Value::Text(where.place->id)},
                              {"key", Value::Text(where.key)},
                              {"value_name", Value::Text(valueName)},
                              {"name_is_text", Value::Bool(where.nameIsText)},
                              {"view", Value::Text(where.view)},
                              {"text", Value::Text(where.text)},
                              {"checked_text", Value::Text(checkedText)},
                              {"verdict", Value::Text(word)},
                              {"check", Value::Text(DecidingCheckName(verdict.check))}};
    if (nameUsers) fields.push_back({"user", Value::Text(rowUser)});
    report.Row(fields, line);
  };

  auto onValue = [&](const ScanValue& value) {
    const Found where{value.place, value.key, value.valueName, value.nameIsText, value.view, value.text};
    // Service image paths (ImagePath, ServiceDll) in the forms only the
    // system understands are judged as the Win32 paths they stand for; a
    // FailureCommand is a command line like any other.
    const bool imagePath = value.place->servicePaths && value.target && value.target->format == ValueFormat::Text;
    for (Reference& reference : ValueReferences(value, folders)) {
      if (imagePath) {
        if (auto win32 = ServicePathAsWin32(reference.text)) reference.text = *win32;
      }
      onReference(where, std::move(reference));
    }
  };

  const auto start = std::chrono::steady_clock::now();
  // One pass for the user this process runs as (no users listed), or one
  // for each user listed. The places are counted once: a further user's
  // pass walks some of them again.
  size_t placesDone = 0;
  std::vector<Place> ownPlaces;
  for (size_t pass = 0; pass < std::max<size_t>(users.size(), 1); ++pass) {
    if (pass > 0) {
      user = users[pass];
      machine.BecomeUser(user);
      ownPlaces = UserPlaces(registryPlaces);
      passPlaces.clear();
      for (const Place& place : ownPlaces) passPlaces.push_back(&place);
      passTotal = passPlaces.size();
      distinct += judge->DistinctTexts();
      counts.placesDone = 0;
    } else if (!users.empty()) {
      user = users.front();
    }
    judge = std::make_unique<ReferenceJudge>(judgeText, machine.RegistryToScan());
    WalkRegistry(machine.RegistryToScan(), passPlaces, views, onValue, showProgress, counts);
    if (pass > 0) continue;
    for (const Place* place : filePlaces) {
      ScanFilePlace(*place, machine.PlaceFilesToScan(), files, [&](const Found& where, Reference reference) {
        ++counts.values;
        onReference(where, std::move(reference));
        showProgress(counts);
      });
      ++counts.placesDone;
      showProgress(counts);
    }
    placesDone = counts.placesDone;
  }
  counts.placesDone = placesDone;
  distinct += judge->DistinctTexts();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  io.progress.Clear();
  const double rate = seconds > 0 ? static_cast<double>(counts.values) / seconds : 0.0;

  report.Summary({{"places", Value::Count(counts.placesDone)},
                  {"keys_read", Value::Count(counts.keysRead)},
                  {"keys_denied", Value::Count(counts.keysDenied)},
                  {"keys_unreadable", Value::Count(counts.keysUnreadable)},
                  {"values_unreadable", Value::Count(counts.valuesUnreadable)},
                  {"values_too_large", Value::Count(counts.valuesTooLarge)},
                  {"values_not_text", Value::Count(counts.valuesNotText)},
                  {"value_size_limit", Value::Count(kMaxValueBytes)},
                  {"files_read", Value::Count(files.files)},
                  {"folders_denied", Value::Count(files.folders.foldersDenied)},
                  {"folders_unreadable", Value::Count(files.folders.foldersUnreadable)},
                  {"folders_not_entered", Value::Count(files.folders.foldersNotEntered)},
                  {"files_unreadable", Value::Count(files.filesUnreadable)},
                  {"files_too_large", Value::Count(files.filesTooLarge)},
                  {"files_not_tasks", Value::Count(files.filesNotTasks)},
                  {"values_checked", Value::Count(counts.values)},
                  {"distinct_texts", Value::Count(distinct)},
                  {"missing", Value::Count(missing)},
                  {"classes_not_registered", Value::Count(notRegistered)},
                  {"seconds", Value::Real(seconds)},
                  {"values_per_second", Value::Real(rate)}},
                 SummaryText(counts, files, missing, notRegistered, distinct, views, seconds, rate));
  report.End();
  return missing + notRegistered ? 1 : 0;
}

}  // namespace host
