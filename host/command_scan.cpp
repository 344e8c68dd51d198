// scan: the registry walk, each text checked, what is missing reported.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "commands.h"
#include "errors.h"
#include "registry_walk.h"
#include "service_path.h"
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

std::wstring KeyPath(const PlaceTarget& target) { return std::wstring(RootName(target.root)) + L"\\" + target.pattern; }

// --list-places: CSV has no columns for it, so it is listed as text.
int ListPlaces(const Options& options, Io& io) {
  Report report(options.json ? ReportFormat::Json : ReportFormat::Text, options.quiet, io, "scan");
  report.Head({});
  report.BeginRows("places");
  for (const Place& place : ScanPlaces()) {
    std::vector<std::wstring> keys;
    for (const PlaceTarget& target : place.targets) keys.push_back(KeyPath(target));
    report.Row({{"place", Value::Text(place.id)}, {"description", Value::Text(place.description)},
                {"keys", Value::Texts(keys)}},
               [&] {
                 std::wstring line = place.id;
                 line.resize(std::max<size_t>(line.size() + 2, 15), L' ');
                 std::wstring lines = line + place.description + L"\n";
                 if (options.quiet) return lines;
                 for (const std::wstring& key : keys) lines += L"               " + key + L"\n";
                 return lines;
               });
  }
  report.End();
  return 0;
}

std::wstring ValueLabel(const ScanValue& value) {
  if (value.nameIsText) return std::wstring();
  return value.valueName.empty() ? std::wstring(L"(default)") : L"\"" + EscapeControlChars(value.valueName) + L"\"";
}

// One line naming everything the walk passed over, empty when it read all.
std::wstring NotReadSummary(const ScanCounts& counts) {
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
  if (parts.empty()) return std::wstring();
  std::wstring line = L"not checked: ";
  for (size_t i = 0; i < parts.size(); ++i) line += (i ? L", " : L"") + parts[i];
  return line;
}

// The library's answer depends on the text alone, while a verdict also
// depends on where the text is (its view, whether it is a command line): a
// text found in both views (hundreds of classes name the same system DLL in
// each) is judged once in each context, but the library is asked once. For
// one scan, as its verdicts are.
LibraryCheck AskedOnce(LibraryCheck check) {
  auto answers = std::make_shared<std::unordered_map<std::wstring, bool>>();
  return [check = std::move(check), answers](const wchar_t* text) {
    const auto [found, fresh] = answers->try_emplace(text, false);
    if (fresh) found->second = check(text);
    return found->second;
  };
}

std::wstring FormatSeconds(double seconds) {
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%.2f", seconds);
  return buffer;
}

// The summary's lines: what the walk could not read, then the counts and
// the rate.
std::wstring SummaryText(const ScanCounts& counts, size_t missing, size_t distinct,
                         const std::vector<RegistryView>& views, double seconds, double rate) {
  std::wstring text = NotReadSummary(counts);
  if (!text.empty()) text += L"\n";
  std::wstring viewText = views.size() == 1 ? L"registry view " : L"registry views ";
  for (size_t i = 0; i < views.size(); ++i) viewText += (i ? L" and " : L"") + std::wstring(views[i].name);
  return text + std::to_wstring(missing) + L" missing; checked " + std::to_wstring(counts.values) + L" values (" +
         std::to_wstring(distinct) + L" distinct texts) in " + std::to_wstring(counts.keysRead) + L" keys of " +
         std::to_wstring(counts.placesDone) + L" places, " + viewText + L", in " + FormatSeconds(seconds) + L" s (" +
         std::to_wstring(static_cast<unsigned long long>(rate)) + L" values/s)\n";
}

// The places as a further user's pass reads them: only their keys of HKCU,
// with the keys of HKCR read where that user's own classes lie. Places left
// without targets are dropped.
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
  const LibraryCheck library = machine.CheckPathReference();
  const bool wow64 = machine.IsWow64();
  if (!wow64 && !options.view.empty() && options.view != L"32") {
    throw UsageError{L"there is no 64-bit registry view to scan: this is 32-bit Windows"};
  }
  const std::vector<RegistryView> views = ViewsToScan(wow64, options.view);
  std::vector<std::wstring> viewNames;
  for (const RegistryView& view : views) viewNames.emplace_back(view.name);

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
  std::vector<const Place*> passPlaces = places;
  std::unique_ptr<Checker> checker;
  size_t distinct = 0;

  // The same text turns up in many keys (hundreds of classes name the same
  // system DLL); the verdict depends on the text and its context alone, so it
  // is asked once for each (in each user's pass).
  std::unordered_map<std::wstring, Verdict> verdicts;
  size_t missing = 0;
  auto showProgress = [&](const ScanCounts& counts) {
    // Values are checked once a place's keys are read in every view, so the
    // keys read show progress in between.
    report.Progress(L"scanning: " + (nameUsers ? L"user " + user + L", " : std::wstring()) +
                    std::to_wstring(counts.placesDone) + L"/" + std::to_wstring(passPlaces.size()) +
                    L" places, " + std::to_wstring(counts.keysRead) + L" keys read, " +
                    std::to_wstring(counts.values) + L" values checked, " + std::to_wstring(missing) + L" missing");
  };
  auto onValue = [&](const ScanValue& value) {
    std::wstring checkedText = value.text;
    if (value.place->servicePaths) {
      if (auto win32 = ServicePathAsWin32(value.text)) checkedText = *win32;
    }
    // A 64-bit program reads the 64-bit view and the keys both views share;
    // and a 64-bit one starts every command line, whichever view holds it
    // (explorer both Run keys, the service manager every image).
    const TextContext context{wow64 && (value.view != L"32" || value.commandLine), value.commandLine};
    const wchar_t contextMark = static_cast<wchar_t>(L'0' + context.nativeView * 2 + context.commandLine);
    const std::wstring cacheKey = contextMark + checkedText;
    auto found = verdicts.find(cacheKey);
    if (found == verdicts.end()) found = verdicts.emplace(cacheKey, checker->Decide(checkedText, context)).first;
    const Verdict& verdict = found->second;
    if (verdict.missing) ++missing;
    if (!verdict.missing && !options.all) return;
    const std::wstring valueName = value.nameIsText ? std::wstring() : value.valueName;
    const std::wstring word = VerdictWord(verdict);
    // A key of HKLM is the machine's, whichever user's pass read it.
    const std::wstring machineRoot = std::wstring(RootName(RootKey::LocalMachine)) + L"\\";
    const std::wstring rowUser = value.key.rfind(machineRoot, 0) == 0 ? std::wstring() : user;
    auto line = [&] {
      std::wstring text = word + L"  " + value.place->id + L"  [" + value.view + L"]  ";
      if (nameUsers && !rowUser.empty()) text += L"user " + EscapeControlChars(rowUser) + L"  ";
      text += EscapeControlChars(value.key) + L"  ";
      const std::wstring label = ValueLabel(value);
      if (!label.empty()) text += label + L" = ";
      text += EscapeControlChars(value.text);
      if (checkedText != value.text) text += L"  (checked as " + EscapeControlChars(checkedText) + L")";
      return text + CheckNote(verdict) + L"\n";
    };
    if (nameUsers) {
      report.Row({{"place", Value::Text(value.place->id)},
                  {"key", Value::Text(value.key)},
                  {"value_name", Value::Text(valueName)},
                  {"name_is_text", Value::Bool(value.nameIsText)},
                  {"view", Value::Text(value.view)},
                  {"text", Value::Text(value.text)},
                  {"checked_text", Value::Text(checkedText)},
                  {"verdict", Value::Text(word)},
                  {"check", Value::Text(DecidingCheckName(verdict.check))},
                  {"user", Value::Text(rowUser)}},
                 line);
      return;
    }
    report.Row({{"place", Value::Text(value.place->id)},
                {"key", Value::Text(value.key)},
                {"value_name", Value::Text(valueName)},
                {"name_is_text", Value::Bool(value.nameIsText)},
                {"view", Value::Text(value.view)},
                {"text", Value::Text(value.text)},
                {"checked_text", Value::Text(checkedText)},
                {"verdict", Value::Text(word)},
                {"check", Value::Text(DecidingCheckName(verdict.check))}},
               line);
  };

  ScanCounts counts;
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
      ownPlaces = UserPlaces(places);
      passPlaces.clear();
      for (const Place& place : ownPlaces) passPlaces.push_back(&place);
      distinct += verdicts.size();
      verdicts.clear();
      counts.placesDone = 0;
    } else if (!users.empty()) {
      user = users.front();
    }
    checker = std::make_unique<Checker>(AskedOnce(library), wow64, options.libraryOnly, machine.Files());
    WalkRegistry(machine.RegistryToScan(), passPlaces, views, onValue, showProgress, counts);
    if (pass == 0) placesDone = counts.placesDone;
  }
  counts.placesDone = placesDone;
  distinct += verdicts.size();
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
                  {"values_checked", Value::Count(counts.values)},
                  {"distinct_texts", Value::Count(distinct)},
                  {"missing", Value::Count(missing)},
                  {"seconds", Value::Real(seconds)},
                  {"values_per_second", Value::Real(rate)}},
                 SummaryText(counts, missing, distinct, views, seconds, rate));
  report.End();
  return missing ? 1 : 0;
}

}  // namespace host
