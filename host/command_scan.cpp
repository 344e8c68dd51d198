// scan: the registry walk, each text checked, what is missing reported.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "commands.h"
#include "errors.h"
#include "library.h"
#include "csv.h"
#include "json_writer.h"
#include "win32_registry.h"
#include "registry_walk.h"
#include "service_path.h"
#include "text.h"
#include "verdict.h"
#include "win32_file_lookup.h"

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

int ListPlaces(const Options& options, Io& io) {
  if (options.json) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").StringUtf8("scan");
    json.Key("places").BeginArray();
    for (const Place& place : ScanPlaces()) {
      json.BeginObject();
      json.Key("place").String(place.id);
      json.Key("description").String(place.description);
      json.Key("keys").BeginArray();
      for (const PlaceTarget& target : place.targets) {
        json.String(std::wstring(RootName(target.root)) + L"\\" + target.pattern);
      }
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    io.out.WriteUtf8(json.Text());
    return 0;
  }
  for (const Place& place : ScanPlaces()) {
    std::wstring line = place.id;
    line.resize(std::max<size_t>(line.size() + 2, 15), L' ');
    io.out.Write(line + place.description + L"\n");
    if (options.quiet) continue;
    for (const PlaceTarget& target : place.targets) {
      io.out.Write(L"               " + std::wstring(RootName(target.root)) + L"\\" + target.pattern + L"\n");
    }
  }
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

std::wstring FormatSeconds(double seconds) {
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%.2f", seconds);
  return buffer;
}

}  // namespace

int RunScan(const Options& options, Io& io) {
  if (options.listPlaces) return ListPlaces(options, io);
  const std::vector<const Place*> places = SelectPlaces(options.places);

  Library library;
  const auto check = library.CheckPathReference();
  const bool wow64 = library.IsWow64()();
  const Win32FileLookup files;
  const Checker checker(check, wow64, options.libraryOnly, files);
  if (!wow64 && !options.view.empty() && options.view != L"32") {
    throw UsageError{L"there is no 64-bit registry view to scan: this is 32-bit Windows"};
  }
  const std::vector<RegistryView> views = ViewsToScan(wow64, options.view);

  JsonWriter json;
  if (options.json) {
    json.BeginObject();
    json.Key("command").StringUtf8("scan");
    json.Key("wow64").Bool(wow64);
    json.Key("views").BeginArray();
    for (const RegistryView& view : views) json.String(view.name);
    json.EndArray();
    json.Key("results").BeginArray();
  }
  if (options.csv) {
    io.out.WriteUtf8(
        CsvRecord({L"place", L"key", L"value_name", L"view", L"text", L"verdict", L"check", L"checked_text"}));
  }

  // The same text turns up in many keys (hundreds of classes name the same
  // system DLL); the verdict depends on the text and its context alone, so it
  // is asked once for each.
  std::unordered_map<std::wstring, Verdict> verdicts;
  size_t missing = 0;
  ProgressLine progress(io.err, !options.quiet);
  auto showProgress = [&](const ScanCounts& counts) {
    // Values are checked once a place's keys are read in every view, so the
    // keys read show progress in between.
    progress.Update(L"scanning: " + std::to_wstring(counts.placesDone) + L"/" + std::to_wstring(places.size()) +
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
    if (found == verdicts.end()) found = verdicts.emplace(cacheKey, checker.Decide(checkedText, context)).first;
    const Verdict& verdict = found->second;
    if (verdict.missing) ++missing;
    if (!verdict.missing && !options.all) return;
    const std::wstring valueName = value.nameIsText ? std::wstring() : value.valueName;
    if (options.json) {
      json.BeginObject();
      json.Key("place").String(value.place->id);
      json.Key("key").String(value.key);
      json.Key("value_name").String(valueName);
      json.Key("name_is_text").Bool(value.nameIsText);
      json.Key("view").String(value.view);
      json.Key("text").String(value.text);
      json.Key("checked_text").String(checkedText);
      json.Key("verdict").String(VerdictWord(verdict));
      json.Key("check").String(DecidingCheckName(verdict.check));
      json.EndObject();
    } else if (options.csv) {
      progress.Clear();
      io.out.WriteUtf8(CsvRecord({value.place->id, value.key, valueName, value.view, value.text, VerdictWord(verdict),
                                  DecidingCheckName(verdict.check), checkedText}));
    } else {
      progress.Clear();
      std::wstring line = VerdictWord(verdict) + L"  " + value.place->id + L"  [" + value.view + L"]  " +
                          EscapeControlChars(value.key) + L"  ";
      const std::wstring label = ValueLabel(value);
      if (!label.empty()) line += label + L" = ";
      line += EscapeControlChars(value.text);
      if (checkedText != value.text) line += L"  (checked as " + EscapeControlChars(checkedText) + L")";
      line += CheckNote(verdict) + L"\n";
      io.out.Write(line);
    }
  };

  ScanCounts counts;
  const auto start = std::chrono::steady_clock::now();
  Win32Registry registry;
  WalkRegistry(registry, places, views, onValue, showProgress, counts);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Clear();
  const double rate = seconds > 0 ? static_cast<double>(counts.values) / seconds : 0.0;

  if (options.json) {
    json.EndArray();
    json.Key("summary").BeginObject();
    json.Key("places").Number(static_cast<uint64_t>(counts.placesDone));
    json.Key("keys_read").Number(static_cast<uint64_t>(counts.keysRead));
    json.Key("keys_denied").Number(static_cast<uint64_t>(counts.keysDenied));
    json.Key("keys_unreadable").Number(static_cast<uint64_t>(counts.keysUnreadable));
    json.Key("values_unreadable").Number(static_cast<uint64_t>(counts.valuesUnreadable));
    json.Key("values_too_large").Number(static_cast<uint64_t>(counts.valuesTooLarge));
    json.Key("values_not_text").Number(static_cast<uint64_t>(counts.valuesNotText));
    json.Key("value_size_limit").Number(static_cast<uint64_t>(kMaxValueBytes));
    json.Key("values_checked").Number(static_cast<uint64_t>(counts.values));
    json.Key("distinct_texts").Number(static_cast<uint64_t>(verdicts.size()));
    json.Key("missing").Number(static_cast<uint64_t>(missing));
    json.Key("seconds").Number(seconds);
    json.Key("values_per_second").Number(rate);
    json.EndObject();
    json.EndObject();
    io.out.WriteUtf8(json.Text());
  } else if (!options.quiet) {
    // CSV keeps standard output to its records, so its summary goes to
    // standard error; the plain output ends with it.
    OutputStream& summaryStream = options.csv ? io.err : io.out;
    const std::wstring unread = NotReadSummary(counts);
    if (!unread.empty()) summaryStream.Write(unread + L"\n");
    std::wstring viewText = views.size() == 1 ? L"registry view " : L"registry views ";
    for (size_t i = 0; i < views.size(); ++i) viewText += (i ? L" and " : L"") + std::wstring(views[i].name);
    summaryStream.Write(std::to_wstring(missing) + L" missing; checked " + std::to_wstring(counts.values) +
                        L" values (" + std::to_wstring(verdicts.size()) + L" distinct texts) in " +
                        std::to_wstring(counts.keysRead) + L" keys of " + std::to_wstring(counts.placesDone) +
                        L" places, " + viewText + L", in " + FormatSeconds(seconds) + L" s (" +
                        std::to_wstring(static_cast<unsigned long long>(rate)) + L" values/s)\n");
  }
  return missing ? 1 : 0;
}

}  // namespace host
