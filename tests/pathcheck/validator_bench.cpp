// CheckPathReference through the DLL against a bare PathFileExistsW on the
// same texts, measured side by side in one process, for two builds of
// refcheck.dll at once: the one being measured ("after") and an earlier one
// ("before"), each loaded from its own file and called by ordinal as any host
// calls it. scripts/bench-validator.sh builds both and runs this program in
// both Wine prefixes.
//
//   validator_bench AFTER.dll BEFORE.dll TEXTS [ROUNDS]
//
// TEXTS is UTF-8, one text a line behind its set's name and a tab:
//   scan<TAB>"C:\Program Files\App\app.exe" /x
// Two more sets are made here: "existing", exact paths of files that exist,
// found by listing the folders a 32-bit program sees (so that under WOW64
// system32 is the redirected one), and "long", texts of up to 32,767
// characters.
//
// Each text is first validated once by each DLL with every import that asks
// the file system counted (their import address tables patched): the
// queries per text, and whether both DLLs give the same answer. The patches
// are then undone and the three calls are timed in turn, text by text,
// ROUNDS times (default 5), the fastest of each kept; a text whose bare
// lookup takes a few microseconds is called several times in a row for one
// measurement. The earlier DLL's long texts are timed in their one counted
// call only (it took seconds for some). A set's ratio is the sum of its
// texts' times over the sum of the bare lookups'. REFCHECK_BENCH_EACH=1 adds
// a row for every text; REFCHECK_BENCH_SETS=scan,missing measures only those
// sets.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "refcheck.h"

namespace {

// --- Counting the queries ------------------------------------------------------

enum Query { kAttributes, kExists, kNetwork, kOnPath, kSearch, kQualify, kProtection, kRegistry, kQueries };
int g_counts[kQueries];

using SfcIsFileProtectedFn = BOOL(WINAPI*)(HANDLE, LPCWSTR);

// The real functions, which the counted ones call.
decltype(&GetFileAttributesW) g_getFileAttributes = GetFileAttributesW;
decltype(&PathFileExistsW) g_pathFileExists = PathFileExistsW;
decltype(&PathIsNetworkPathW) g_pathIsNetworkPath = PathIsNetworkPathW;
decltype(&PathFindOnPathW) g_pathFindOnPath = PathFindOnPathW;
decltype(&SearchPathW) g_searchPath = SearchPathW;
decltype(&PathSearchAndQualifyW) g_pathSearchAndQualify = PathSearchAndQualifyW;
decltype(&RegOpenKeyExW) g_regOpenKeyEx = RegOpenKeyExW;
decltype(&GetProcAddress) g_getProcAddress = GetProcAddress;
SfcIsFileProtectedFn g_sfcIsFileProtected = nullptr;

DWORD WINAPI CountedGetFileAttributes(LPCWSTR path) {
  ++g_counts[kAttributes];
  return g_getFileAttributes(path);
}
BOOL WINAPI CountedPathFileExists(LPCWSTR path) {
  ++g_counts[kExists];
  return g_pathFileExists(path);
}
BOOL WINAPI CountedPathIsNetworkPath(LPCWSTR path) {
  ++g_counts[kNetwork];
  return g_pathIsNetworkPath(path);
}
BOOL WINAPI CountedPathFindOnPath(LPWSTR file, LPCWSTR* dirs) {
  ++g_counts[kOnPath];
  return g_pathFindOnPath(file, dirs);
}
DWORD WINAPI CountedSearchPath(LPCWSTR path, LPCWSTR file, LPCWSTR extension, DWORD length,
                               LPWSTR buffer, LPWSTR* part) {
  ++g_counts[kSearch];
  return g_searchPath(path, file, extension, length, buffer, part);
}
BOOL WINAPI CountedPathSearchAndQualify(LPCWSTR path, LPWSTR buffer, UINT size) {
  ++g_counts[kQualify];
  return g_pathSearchAndQualify(path, buffer, size);
}
LSTATUS WINAPI CountedRegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                                   PHKEY result) {
  ++g_counts[kRegistry];
  return g_regOpenKeyEx(key, subKey, options, access, result);
}
BOOL WINAPI CountedSfcIsFileProtected(HANDLE rpc, LPCWSTR path) {
  ++g_counts[kProtection];
  return g_sfcIsFileProtected(rpc, path);
}
// The DLL looks SfcIsFileProtected up at run time; it gets the counted one.
FARPROC WINAPI CountedGetProcAddress(HMODULE module, LPCSTR name) {
  FARPROC found = g_getProcAddress(module, name);
  if (found != nullptr && HIWORD(name) != 0 && std::strcmp(name, "SfcIsFileProtected") == 0) {
    g_sfcIsFileProtected = reinterpret_cast<SfcIsFileProtectedFn>(reinterpret_cast<void*>(found));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(CountedSfcIsFileProtected));
  }
  return found;
}

struct Patch {
  const char* name;
  void* counted;
};
const Patch kPatches[] = {
    {"GetFileAttributesW", reinterpret_cast<void*>(CountedGetFileAttributes)},
    {"PathFileExistsW", reinterpret_cast<void*>(CountedPathFileExists)},
    {"PathIsNetworkPathW", reinterpret_cast<void*>(CountedPathIsNetworkPath)},
    {"PathFindOnPathW", reinterpret_cast<void*>(CountedPathFindOnPath)},
    {"SearchPathW", reinterpret_cast<void*>(CountedSearchPath)},
    {"PathSearchAndQualifyW", reinterpret_cast<void*>(CountedPathSearchAndQualify)},
    {"RegOpenKeyExW", reinterpret_cast<void*>(CountedRegOpenKeyEx)},
    {"GetProcAddress", reinterpret_cast<void*>(CountedGetProcAddress)},
};

// Points every import slot of `module` named in kPatches at the counted
// function (counted true) or back at the real one, whose address the slot
// held before. Returns how many slots were changed.
int PatchImports(HMODULE module, bool counted, std::vector<std::pair<void**, void*>>& saved) {
  if (!counted) {
    for (auto& [slot, original] : saved) {
      DWORD protection = 0;
      VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
      *slot = original;
      VirtualProtect(slot, sizeof(void*), protection, &protection);
    }
    const int n = static_cast<int>(saved.size());
    saved.clear();
    return n;
  }
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  for (; descriptor->Name != 0; ++descriptor) {
    const DWORD namesAt = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk
                                                              : descriptor->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Patch& patch : kPatches) {
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), patch.name) != 0) continue;
        void** slot = reinterpret_cast<void**>(&slots->u1.Function);
        DWORD protection = 0;
        VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
        saved.emplace_back(slot, *slot);
        *slot = patch.counted;
        VirtualProtect(slot, sizeof(void*), protection, &protection);
      }
    }
  }
  return static_cast<int>(saved.size());
}

// --- The texts --------------------------------------------------------------------

struct Text {
  std::string set;
  std::wstring text;
};

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text, size_t most = 70) {
  std::string out;
  for (wchar_t c : text.substr(0, most)) out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  if (text.size() > most) out += "...";
  return out;
}

std::vector<Text> ReadTexts(const char* path) {
  std::vector<Text> texts;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return texts;
  std::string line;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    if (c == EOF || c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) texts.push_back({line.substr(0, tab), Widen(line.substr(tab + 1))});
      line.clear();
      if (c == EOF) break;
      continue;
    }
    line += static_cast<char>(c);
  }
  std::fclose(file);
  return texts;
}

// Files that exist, as a 32-bit program names them: every `step`th entry of
// `folder` that is a file and ends in one of the extensions.
void AddExisting(std::vector<Text>& texts, const std::wstring& folder, int step, int most) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  int seen = 0;
  int taken = 0;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::wstring name = found.cFileName;
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) continue;
    std::wstring extension = name.substr(dot);
    CharLowerW(extension.data());
    if (extension != L".exe" && extension != L".dll" && extension != L".sys" && extension != L".ocx" &&
        extension != L".cpl" && extension != L".tlb" && extension != L".txt" && extension != L".ini") {
      continue;
    }
    if (seen++ % step != 0) continue;
    texts.push_back({"existing", folder + L"\\" + name});
    if (++taken >= most) break;
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(value) : std::wstring();
}

// Texts of up to 32,767 characters: long names, long command lines, deep
// folders that do not exist, ".." and device names over and over, and texts
// made of path-like pieces.
void AddLong(std::vector<Text>& texts) {
  const std::wstring system32 = L"C:\\windows\\system32\\";
  auto fill = [](std::wstring text, const std::wstring& piece, size_t length) {
    while (text.size() < length) text += piece;
    return text.substr(0, length);
  };
  texts.push_back({"long", fill(system32, L"x", 16000)});
  texts.push_back({"long", fill(system32, L"a", 32767)});
  texts.push_back({"long", fill(system32, L"gone words and more words ", 32767)});
  texts.push_back({"long", fill(system32, L"gone\\", 32767)});
  texts.push_back({"long", fill(L"C:\\windows\\notepad.exe ", L"/argument ", 32767)});
  texts.push_back({"long", fill(L"C:\\Program Files\\Gone\\gone ", L"--option C:\\Data\\file.txt ", 32767)});
  texts.push_back({"long", fill(L"rundll32 ", L"x.dll,y ", 1208)});
  texts.push_back({"long", fill(system32, L"..\\system32\\", 32767)});
  texts.push_back({"long", fill(L"C:\\Gone\\", L"nul.txt\\", 32767)});
  texts.push_back({"long", fill(L"\"C:\\Program Files\\Gone\\gone.exe\" ", L"\"C:\\Data\\x.txt\" ", 32767)});
  std::mt19937 random(18);
  const wchar_t* const pieces[] = {L"C:\\", L"windows", L"system32", L"Program Files", L"gone",
                                   L"..", L"app.exe", L"x.dll", L" ", L"\\", L"\\", L"/x", L",1"};
  for (int i = 0; i < 6; ++i) {
    std::wstring text;
    const size_t length = 2000 + std::uniform_int_distribution<size_t>(0, 30767)(random);
    while (text.size() < length) {
      text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    }
    texts.push_back({"long", text.substr(0, 32767)});
  }
}

// --- Measuring --------------------------------------------------------------------

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Measured {
  double bare = 1e30, after = 1e30, before = 1e30;  // fastest, in seconds
  int afterQueries[kQueries] = {};
  int beforeQueries[kQueries] = {};
  bool afterAnswer = false, beforeAnswer = false;
};

int FileQueries(const int* counts) {
  return counts[kAttributes] + counts[kExists] + counts[kOnPath] + counts[kSearch] + counts[kQualify];
}

// Seconds per call, over `repeats` calls in a row.
template <typename F>
double Time(F call, int repeats, const LARGE_INTEGER& frequency) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < repeats; ++i) call();
  QueryPerformanceCounter(&end);
  return Seconds(start, end, frequency) / repeats;
}

// Calls of a text in a row for one measurement: enough for about 200 us of
// the bare lookup, so that a lookup of a few microseconds is not lost in the
// clock's own cost, and at most 50.
int RepeatsFor(double bareSeconds) {
  return static_cast<int>(std::clamp(200e-6 / std::max(bareSeconds, 1e-9), 1.0, 50.0));
}

struct SetSummary {
  const char* name;
  const char* goal;
  double goalRatio;  // 0: no ratio goal
};

const SetSummary kSets[] = {
    {"existing", "<= 1.1x", 1.1},
    {"scan", "<= 5x", 5.0},
    {"missing", "<= 25x", 25.0},
    {"long", "each <= 50 ms", 0.0},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: validator_bench AFTER.dll BEFORE.dll TEXTS [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  HMODULE after = LoadLibraryA(argv[1]);
  HMODULE before = LoadLibraryA(argv[2]);
  if (after == nullptr || before == nullptr || after == before) {
    std::fprintf(stderr, "cannot load both DLLs (%s, %s)\n", argv[1], argv[2]);
    return 2;
  }
  auto checkAfter = reinterpret_cast<RefcheckCheckPathReferenceFn>(
      reinterpret_cast<void*>(GetProcAddress(after, MAKEINTRESOURCEA(1))));
  auto checkBefore = reinterpret_cast<RefcheckCheckPathReferenceFn>(
      reinterpret_cast<void*>(GetProcAddress(before, MAKEINTRESOURCEA(1))));
  if (checkAfter == nullptr || checkBefore == nullptr) {
    std::fprintf(stderr, "no CheckPathReference (ordinal 1)\n");
    return 2;
  }

  std::vector<Text> texts;
  const std::wstring windows = Environment(L"SystemRoot");
  AddExisting(texts, windows, 1, 12);
  AddExisting(texts, windows + L"\\system32", 9, 70);
  AddExisting(texts, windows + L"\\system32\\drivers", 3, 8);
  AddExisting(texts, windows + L"\\system32\\wbem", 5, 8);
  AddExisting(texts, Environment(L"ProgramFiles") + L"\\Internet Explorer", 1, 4);
  AddExisting(texts, Environment(L"ProgramFiles") + L"\\Windows NT\\Accessories", 1, 4);
  AddExisting(texts, Environment(L"CommonProgramFiles") + L"\\System\\OLE DB", 1, 4);
  for (Text& text : ReadTexts(argv[3])) texts.push_back(std::move(text));
  AddLong(texts);
  // REFCHECK_BENCH_SETS=missing,long measures those sets only.
  char sets[256] = {};
  if (GetEnvironmentVariableA("REFCHECK_BENCH_SETS", sets, sizeof sets) > 0) {
    const std::string wanted = std::string(",") + sets + ",";
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&](const Text& t) {
                                 return wanted.find("," + t.set + ",") == std::string::npos;
                               }),
                texts.end());
  }

  // The counted pass: queries and answers, one call each. It also fills each
  // DLL's drive list and loads sfc.dll before anything is timed. The earlier
  // DLL's time for a long text is taken here, in its only call: a counted
  // import costs a few nanoseconds, a query microseconds.
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<Measured> results(texts.size());
  std::vector<std::pair<void**, void*>> savedAfter, savedBefore;
  if (PatchImports(after, true, savedAfter) == 0 || PatchImports(before, true, savedBefore) == 0) {
    std::fprintf(stderr, "no imports to count\n");
    return 2;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    const wchar_t* text = texts[i].text.c_str();
    Measured& m = results[i];
    std::memset(g_counts, 0, sizeof g_counts);
    m.afterAnswer = checkAfter(text);
    std::memcpy(m.afterQueries, g_counts, sizeof g_counts);
    std::memset(g_counts, 0, sizeof g_counts);
    const double once = Time([&] { m.beforeAnswer = checkBefore(text); }, 1, frequency);
    if (texts[i].set == "long") m.before = once;
    std::memcpy(m.beforeQueries, g_counts, sizeof g_counts);
  }
  PatchImports(after, false, savedAfter);
  PatchImports(before, false, savedBefore);

  // The timed rounds: the three calls of a text in turn, the fastest kept.
  std::vector<int> repeats(texts.size(), 0);
  volatile bool sink = false;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < texts.size(); ++i) {
      const wchar_t* text = texts[i].text.c_str();
      Measured& m = results[i];
      if (repeats[i] == 0) {
        repeats[i] = RepeatsFor(Time([&] { sink = PathFileExistsW(text) != FALSE; }, 1, frequency));
        if (texts[i].set == "long") repeats[i] = 1;
      }
      const int n = repeats[i];
      m.bare = std::min(m.bare, Time([&] { sink = PathFileExistsW(text) != FALSE; }, n, frequency));
      m.after = std::min(m.after, Time([&] { sink = checkAfter(text); }, n, frequency));
      if (texts[i].set != "long") {
        m.before = std::min(m.before, Time([&] { sink = checkBefore(text); }, n, frequency));
      }
    }
  }
  (void)sink;

  int differing = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (results[i].afterAnswer != results[i].beforeAnswer) {
      ++differing;
      std::printf("answers differ: %s \"%s\": before %d, after %d\n", texts[i].set.c_str(),
                  Narrow(texts[i].text).c_str(), results[i].beforeAnswer, results[i].afterAnswer);
    }
  }

  std::printf("\n| texts | n | bare lookup, us | before, us | after, us | before/bare | after/bare "
              "| goal | queries/text before | after | network before | after | slowest before, ms "
              "| slowest after, ms |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|\n");
  for (const SetSummary& set : kSets) {
    int n = 0;
    double bare = 0, afterSum = 0, beforeSum = 0, slowestAfter = 0, slowestBefore = 0;
    long queriesAfter = 0, queriesBefore = 0, networkAfter = 0, networkBefore = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].set != set.name) continue;
      const Measured& m = results[i];
      ++n;
      bare += m.bare;
      afterSum += m.after;
      beforeSum += m.before;
      slowestAfter = std::max(slowestAfter, m.after);
      slowestBefore = std::max(slowestBefore, m.before);
      queriesAfter += FileQueries(m.afterQueries);
      queriesBefore += FileQueries(m.beforeQueries);
      networkAfter += m.afterQueries[kNetwork];
      networkBefore += m.beforeQueries[kNetwork];
    }
    if (n == 0) continue;
    char goal[64];
    if (set.goalRatio > 0) {
      std::snprintf(goal, sizeof goal, "%s: %s", set.goal, afterSum / bare <= set.goalRatio ? "met" : "missed");
    } else {
      std::snprintf(goal, sizeof goal, "%s: %s", set.goal, slowestAfter <= 0.050 ? "met" : "missed");
    }
    std::printf("| %s | %d | %.0f | %.0f | %.0f | %.2fx | %.2fx | %s | %.1f | %.1f | %.2f | %.2f | %.1f | %.1f |\n",
                set.name, n, bare * 1e6, beforeSum * 1e6, afterSum * 1e6, beforeSum / bare,
                afterSum / bare, goal, static_cast<double>(queriesBefore) / n,
                static_cast<double>(queriesAfter) / n, static_cast<double>(networkBefore) / n,
                static_cast<double>(networkAfter) / n, slowestBefore * 1e3, slowestAfter * 1e3);
  }
  std::printf("\nqueries: GetFileAttributesW, PathFileExistsW, PathFindOnPathW, SearchPathW and "
              "PathSearchAndQualifyW made by the DLL; network: PathIsNetworkPathW. "
              "Answers that differ: %d of %zu.\n",
              differing, texts.size());

  if (GetEnvironmentVariableA("REFCHECK_BENCH_EACH", nullptr, 0) > 0) {
    std::printf("\n| set | text | bare, us | before, us | after, us | queries before | after |\n|---|---|---:|---:|---:|---:|---:|\n");
    for (size_t i = 0; i < texts.size(); ++i) {
      const Measured& m = results[i];
      std::printf("| %s | `%s` | %.1f | %.1f | %.1f | %d | %d |\n", texts[i].set.c_str(),
                  Narrow(texts[i].text).c_str(), m.bare * 1e6, m.before * 1e6, m.after * 1e6,
                  FileQueries(m.beforeQueries), FileQueries(m.afterQueries));
    }
  }
  return differing == 0 ? 0 : 1;
}
