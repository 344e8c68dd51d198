#include "scan_summary.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "task_definition.h"
#include "text.h"

namespace host {
namespace {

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

// "1 place", "2 places".
std::wstring Counted(uint64_t n, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

// The summary's lines: what the walk could not read, the parts not read at
// all, then the counts and the rate.
std::wstring SummaryText(const ScanTotals& totals, const std::vector<RegistryView>& views, double rate) {
  const ScanCounts& counts = totals.counts;
  const FileCounts& files = totals.files;
  const size_t notRegistered = totals.notRegistered;
  const size_t distinct = totals.distinct;
  const double seconds = totals.seconds;
  const std::vector<std::wstring> notRead = totals.NotRead();
  std::wstring text = NotReadSummary(counts, files);
  if (!text.empty()) text += L"\n";
  for (const std::wstring& part : notRead) text += L"incomplete: " + EscapeControlChars(part) + L"\n";
  std::wstring viewText = views.size() == 1 ? L"registry view " : L"registry views ";
  for (size_t i = 0; i < views.size(); ++i) viewText += (i ? L" and " : L"") + std::wstring(views[i].name);
  std::wstring findings = std::to_wstring(totals.missing) + L" missing";
  if (notRegistered) {
    findings += L", " + std::to_wstring(notRegistered) + (notRegistered == 1 ? L" class" : L" classes") +
                L" not registered";
  }
  if (!notRead.empty()) findings += L" in what could be read (the scan is incomplete)";
  if (totals.baseline) findings += L", " + std::to_wstring(totals.setAside) + L" set aside as in the baseline";
  std::wstring where = Counted(counts.keysRead, L"key", L"keys");
  if (files.files) where += L" and " + Counted(files.files, L"file", L"files");
  return text + findings + L"; checked " + Counted(counts.values, L"value", L"values") + L" (" +
         Counted(distinct, L"distinct text", L"distinct texts") + L") in " + where + L" of " +
         Counted(counts.placesDone, L"place", L"places") + L", " + viewText + L", in " + FormatSeconds(seconds) +
         L" s (" + std::to_wstring(static_cast<unsigned long long>(rate)) + L" values/s)\n";
}

}  // namespace

std::vector<std::wstring> ScanTotals::NotRead() const {
  std::vector<std::wstring> parts = machineNotRead;
  std::vector<std::wstring> ids;
  for (const Place* place : counts.placesNotRead) {
    if (std::find(ids.begin(), ids.end(), place->id) != ids.end()) continue;
    ids.emplace_back(place->id);
    parts.push_back(L"place " + std::wstring(place->id) + L" not read: nothing it reads could be opened or listed");
  }
  return parts;
}

void WriteScanSummary(Report& report, const ScanTotals& totals, const std::vector<RegistryView>& views,
                      const std::wstring& baselineFile) {
  const ScanCounts& counts = totals.counts;
  const FileCounts& files = totals.files;
  const double rate = totals.seconds > 0 ? static_cast<double>(counts.values) / totals.seconds : 0.0;
  const std::vector<std::wstring> notRead = totals.NotRead();
  std::vector<std::wstring> placeIds;
  for (const Place* place : counts.placesNotRead) {
    if (std::find(placeIds.begin(), placeIds.end(), place->id) == placeIds.end()) placeIds.emplace_back(place->id);
  }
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
                  {"distinct_texts", Value::Count(totals.distinct)},
                  {"missing", Value::Count(totals.missing)},
                  {"classes_not_registered", Value::Count(totals.notRegistered)},
                  {"complete", Value::Bool(notRead.empty())},
                  {"not_read", Value::Texts(notRead)},
                  {"places_not_read", Value::Texts(placeIds)},
                  {"set_aside", Value::Count(totals.setAside)},
                  {"baseline", baselineFile.empty() ? Value::Null() : Value::Text(baselineFile)},
                  {"seconds", Value::Real(totals.seconds)},
                  {"values_per_second", Value::Real(rate)}},
                 SummaryText(totals, views, rate));
}

}  // namespace host
