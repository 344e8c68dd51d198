// scan: the places walked, pass by pass (one for each user a machine lists),
// each reference judged, each finding written as a row (scan_rows.h), and
// what was read summed up at the end (scan_summary.h).
#include <algorithm>
#include <chrono>
#include <memory>

#include "commands.h"
#include "errors.h"
#include "near_names.h"
#include "place_values.h"
#include "reference_judge.h"
#include "registry_walk.h"
#include "scan_folder_places.h"
#include "scan_rows.h"
#include "scan_summary.h"
#include "service_path.h"
#include "verdict.h"

namespace host {

namespace {

std::vector<const Place*> SelectPlaces(const std::vector<std::wstring>& ids, const std::wstring& program) {
  const std::vector<Place>& all = ScanPlaces();
  std::vector<const Place*> chosen;
  for (const Place& place : all) {
    if (ids.empty() || std::find(ids.begin(), ids.end(), place.id) != ids.end()) chosen.push_back(&place);
  }
  for (const std::wstring& id : ids) {
    const bool known = std::any_of(all.begin(), all.end(), [&](const Place& p) { return id == p.id; });
    if (!known) {
      std::vector<std::wstring> placeIds;
      for (const Place& place : all) placeIds.push_back(place.id);
      throw UsageError{L"unknown place '" + id + L"'" + DidYouMean(id, placeIds) + L" " +
                       SeeHelp(program, Command::Scan, L"--list-places")};
    }
  }
  return chosen;
}

// --list-places: CSV has no columns for it, so it is listed as text.
int ListPlaces(const Options& options, Io& io) {
  Report report(options.csv ? ReportFormat::Text : FormatOf(options), options, io, "scan");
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

// One scan: what its passes share (the rows, the totals) and what one pass
// judges with (its user, how many places it walks, the verdicts of that
// user's environment).
class Scan {
 public:
  Scan(const Options& options, Machine& machine, TextJudge judge, Report& report, const std::vector<std::wstring>& users,
       bool wow64, const Baseline* baseline)
      : options_(options),
        baseline_(baseline),
        machine_(machine),
        judgeText_(std::move(judge)),
        report_(report),
        rows_(report, users),
        wow64_(wow64),
        views_(ViewsToScan(wow64, options.view)),
        folders_{machine.Files().SystemFolder(), machine.Files().WindowsFolder()} {
    std::vector<std::wstring> viewNames;
    for (const RegistryView& view : views_) viewNames.emplace_back(view.name);
    rows_.Begin(wow64, viewNames, users);
  }

  // One pass as `user` (empty: the one user this process runs as) over the
  // registry places, then the folder places. placesTotal: what the progress
  // line counts the pass's places against.
  void Pass(const std::wstring& user, const std::vector<const Place*>& registryPlaces,
            const std::vector<const Place*>& folderPlaces, size_t placesTotal) {
    user_ = user;
    placesTotal_ = placesTotal;
    ReferenceJudge judge(judgeText_, machine_.RegistryToScan(), wow64_);
    judge_ = &judge;
    ScanCounts& counts = totals_.counts;
    WalkRegistry(
        machine_.RegistryToScan(), registryPlaces, views_, [&](const ScanValue& value) { OnValue(value); },
        [&](const ScanCounts& now) { Progress(now); }, counts);
    for (const Place* place : folderPlaces) {
      const FolderWalkCounts& folders = totals_.files.folders;
      const size_t listedBefore = folders.foldersRead;
      const size_t failedBefore = folders.foldersDenied + folders.foldersUnreadable;
      ScanFolderPlace(*place, machine_.PlaceFilesToScan(), totals_.files, [&](const Found& where, Reference reference) {
        ++counts.values;
        OnReference(where, reference);
        Progress(counts);
      });
      // Not one of its folders listed, and one refused: nothing of it read.
      if (folders.foldersRead == listedBefore && folders.foldersDenied + folders.foldersUnreadable > failedBefore) {
        counts.placesNotRead.push_back(place);
      }
      ++counts.placesDone;
      Progress(counts);
    }
    totals_.distinct += judge.DistinctTexts();
    judge_ = nullptr;
  }

  ScanTotals& Totals() { return totals_; }
  const std::vector<RegistryView>& Views() const { return views_; }

 private:
  void Progress(const ScanCounts& now) {
    // Values are checked once a place's keys are read in every view, so the
    // keys read show progress in between.
    const size_t notRegistered = totals_.notRegistered;
    report_.Progress(L"scanning: " + (rows_.NamesUsers() ? L"user " + user_ + L", " : std::wstring()) +
                     std::to_wstring(now.placesDone) + L"/" + std::to_wstring(placesTotal_) + L" places, " +
                     std::to_wstring(now.keysRead) + L" keys read, " + std::to_wstring(totals_.files.files) +
                     L" files read, " + std::to_wstring(now.values) + L" values checked, " +
                     std::to_wstring(totals_.missing) + L" missing" +
                     (notRegistered ? L", " + std::to_wstring(notRegistered) + L" classes not registered" : L""));
  }

  void OnValue(const ScanValue& value) {
    const Found where{value.place, value.key, value.valueName, value.nameIsText, value.view, value.text};
    // Service image paths (ImagePath, ServiceDll) in the forms only the
    // system understands are judged as the Win32 paths they stand for; a
    // FailureCommand is a command line like any other.
    const bool imagePath = value.place->servicePaths && value.target && value.target->format == ValueFormat::Text;
    for (Reference& reference : ValueReferences(value, folders_)) {
      if (imagePath) {
        if (auto win32 = ServicePathAsWin32(reference.text)) reference.text = *win32;
      }
      OnReference(where, reference);
    }
  }

  void OnReference(const Found& where, const Reference& reference) {
    // Who reads the place decides whose view of the files it is judged in.
    const View readerView = ReaderView(*where.place, where.view);
    Judged judged;
    for (ViewKind classView : ClassViews(where.view, wow64_, views_)) {
      judged = judge_->Judge(reference, readerView, classView);
      if (judged.verdict.kind != VerdictKind::ClassNotRegistered) break;
    }
    const bool finding = IsFinding(judged.verdict);
    // A finding the baseline holds is known and accepted: not a row, not
    // in the exit status, only counted.
    if (finding && baseline_ && baseline_->Holds(rows_.KeyOf(where, user_))) {
      ++totals_.setAside;
      return;
    }
    if (judged.verdict.missing) ++totals_.missing;
    if (judged.verdict.kind == VerdictKind::ClassNotRegistered) ++totals_.notRegistered;
    if (finding || options_.all) rows_.Add(where, judged, user_);
  }

  const Options& options_;
  const Baseline* baseline_;
  Machine& machine_;
  TextJudge judgeText_;
  Report& report_;
  ScanRows rows_;
  bool wow64_;
  std::vector<RegistryView> views_;
  PlaceFolders folders_;
  ScanTotals totals_;
  std::wstring user_;
  size_t placesTotal_ = 0;
  ReferenceJudge* judge_ = nullptr;  // the pass's
};

}  // namespace

int RunScan(const Options& options, Machine& machine, Io& io, const Baseline* baseline) {
  if (options.listPlaces) return ListPlaces(options, io);
  const std::vector<const Place*> places = SelectPlaces(options.places, options.program);

  const std::vector<std::wstring> users = machine.UsersToScan();
  if (!users.empty()) machine.BecomeUser(users.front());
  TextJudge judge = machine.JudgeText(options.libraryOnly);
  const bool wow64 = machine.IsWow64();
  if (!wow64 && !options.view.empty() && options.view != L"32") {
    throw UsageError{L"there is no 64-bit registry view to scan: this is 32-bit Windows"};
  }
  Report report(FormatOf(options), options, io, "scan");
  Scan scan(options, machine, std::move(judge), report, users, wow64, baseline);
  std::vector<const Place*> registryPlaces;
  std::vector<const Place*> folderPlaces;
  for (const Place* place : places) (place->files == FilePlace::None ? registryPlaces : folderPlaces).push_back(place);

  const auto start = std::chrono::steady_clock::now();
  // One pass for the user this process runs as (no users listed), or one
  // for each user listed (see RunScan in commands.h). The places are
  // counted once: a further user's pass walks some of them again.
  scan.Pass(users.empty() ? std::wstring() : users.front(), registryPlaces, folderPlaces, places.size());
  ScanTotals& totals = scan.Totals();
  const size_t placesDone = totals.counts.placesDone;
  const std::vector<Place> ownPlaces = users.size() > 1 ? UserPlaces(registryPlaces) : std::vector<Place>();
  std::vector<const Place*> own;
  for (const Place& place : ownPlaces) own.push_back(&place);
  for (size_t i = 1; i < users.size(); ++i) {
    machine.BecomeUser(users[i]);
    totals.counts.placesDone = 0;
    scan.Pass(users[i], own, {}, own.size());
  }
  totals.counts.placesDone = placesDone;
  totals.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  io.progress.Clear();

  totals.baseline = baseline != nullptr;
  totals.machineNotRead = machine.NotRead();
  WriteScanSummary(report, totals, scan.Views(), baseline ? options.baselineFile : std::wstring());
  report.End();
  if (totals.missing + totals.notRegistered) return 1;
  return totals.Complete() ? 0 : kIncomplete;
}

}  // namespace host
