// A scan of a registry planted with hostile data: a key name longer than
// Windows allows beside ordinary broken entries, values of the wrong type in
// every place where a text belongs, strings without their NUL, with an odd
// byte count or an embedded NUL, a 1 MB and a 20 MB value, 20,000 values
// under one key, keys 100 deep, lone surrogates and control characters in
// names and texts, a self-referencing variable and a deeply nested rundll32
// line. Every ordinary broken entry must still be reported, every thing not
// read counted, every output format well formed, and nothing planted changed.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "support/csv_fields.h"
#include "support/program_runner_win.h"
#include "text.h"

namespace host {
namespace {

constexpr const wchar_t* kCv = L"Software\\Microsoft\\Windows\\CurrentVersion";
const std::wstring kGone = L"C:\\RefcheckHostile\\";  // a folder that does not exist

using Output = scratch::ProgramRun;

// refcheck.exe scan ARGS, ended after a generous time so that a hang fails
// the test.
Output Scan(const std::vector<std::wstring>& args) {
  std::vector<std::wstring> all = {L"scan"};
  all.insert(all.end(), args.begin(), args.end());
  scratch::RunSettings settings;
  settings.inputDevice = L"NUL";
  settings.timeoutMs = 300000;
  return scratch::RunRefcheck(all, std::string(), settings);
}

// The scan's JSON has lone surrogates as \uDxxx escapes, which RFC 8259
// allows but this parser refuses; each becomes the literal text "\udxxx"
// (its backslash escaped) before parsing. Escapes are found token by token,
// so an escaped backslash followed by "ud800" is left alone.
nlohmann::json ParseScanJson(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == 'u' && i + 2 < text.size() && (text[i + 2] == 'd' || text[i + 2] == 'D')) {
      out += "\\\\";  // the escape itself becomes text
      continue;
    }
    out += text[i];
    out += text[++i];
  }
  return nlohmann::json::parse(out);
}

// A text as ParseScanJson gives it back: UTF-8, a lone surrogate as "\udxxx".
std::string AsParsed(const std::wstring& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c < 0xD800 || c > 0xDFFF) continue;
    out += ToUtf8(text.substr(run, i - run)) + "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    run = i + 1;
  }
  return out + ToUtf8(text.substr(run));
}

// --- Planting ------------------------------------------------------------------

struct PlantedKey {
  HKEY root;
  std::wstring path;
  bool created;  // by this test: removed whole afterwards; else only our values
};

class Planter {
 public:
  ~Planter() { Remove(); }

  // Creates the key. The first of its parents that did not exist yet is
  // what gets removed afterwards (and dumped); a key that existed keeps
  // everything but the values set here.
  HKEY Key(HKEY root, const std::wstring& path) {
    std::wstring top = path;
    bool created = false;
    for (size_t end = 0; end != std::wstring::npos;) {
      end = path.find(L'\\', end + 1);
      const std::wstring prefix = path.substr(0, end);
      HKEY probe = nullptr;
      if (RegOpenKeyExW(root, prefix.c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS) {
        top = prefix;
        created = true;
        break;
      }
      RegCloseKey(probe);
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot create " << AsParsed(path);
      return nullptr;
    }
    const bool known = std::any_of(keys_.begin(), keys_.end(), [&](const PlantedKey& k) {
      return k.root == root && path.size() >= k.path.size() &&
             ToLowerAscii(path.substr(0, k.path.size())) == ToLowerAscii(k.path) &&
             (path.size() == k.path.size() || path[k.path.size()] == L'\\');
    });
    if (!known) keys_.push_back({root, top, created});
    opened_.push_back(key);
    return key;
  }

  void Value(HKEY key, const std::wstring& name, DWORD type, const void* data, size_t size) {
    const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                                          static_cast<DWORD>(size));
    if (status != ERROR_SUCCESS) ADD_FAILURE() << "cannot set " << AsParsed(name) << ": " << status;
    values_.push_back({key, name});
  }
  void Text(HKEY key, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ) {
    Value(key, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  void Dword(HKEY key, const std::wstring& name, DWORD value) { Value(key, name, REG_DWORD, &value, sizeof value); }

  const std::vector<PlantedKey>& Keys() const { return keys_; }

  void Remove() {
    for (const auto& [key, name] : values_) RegDeleteValueW(key, name.c_str());
    values_.clear();
    for (HKEY key : opened_) RegCloseKey(key);
    opened_.clear();
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) {
      if (it->created) RegDeleteTreeW(it->root, it->path.c_str()), RegDeleteKeyW(it->root, it->path.c_str());
    }
    keys_.clear();
  }

 private:
  std::vector<PlantedKey> keys_;
  std::vector<HKEY> opened_;
  std::vector<std::pair<HKEY, std::wstring>> values_;
};

// Every key below `path` with every value: type, size and bytes exactly.
void Dump(HKEY root, const std::wstring& path, std::vector<std::string>& into, int depth = 0) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    into.push_back("absent " + AsParsed(path));
    return;
  }
  std::vector<wchar_t> name(32768);
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(name.size()), type = 0, size = static_cast<DWORD>(data.size());
    LSTATUS status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      data.resize(size);
      nameLength = static_cast<DWORD>(name.size());
      status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
    }
    if (status != ERROR_SUCCESS) break;
    into.push_back(AsParsed(path) + "|" + AsParsed(std::wstring(name.data(), nameLength)) + "|" +
                   std::to_string(type) + "|" + std::to_string(size) + "|" +
                   std::string(reinterpret_cast<const char*>(data.data()), size));
  }
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(name.data(), length);
  }
  RegCloseKey(key);
  if (depth > 200) return;
  for (const std::wstring& sub : subkeys) Dump(root, path + L"\\" + sub, into, depth + 1);
}

std::vector<std::string> DumpAll(const Planter& planter) {
  std::vector<std::string> dump;
  for (const PlantedKey& key : planter.Keys()) {
    dump.push_back("key " + std::to_string(reinterpret_cast<uintptr_t>(key.root)) + " " + AsParsed(key.path));
    Dump(key.root, key.path, dump);
  }
  return dump;
}

// One finding the scan must report: where, and the exact text.
struct Expected {
  std::string keySuffix;  // the end of the key path as the scan shows it
  std::wstring valueName;
  std::wstring text;
};

uint64_t Count(const nlohmann::json& summary, const char* name) { return summary[name].get<uint64_t>(); }

TEST(HostileRegistry, EveryBrokenEntryIsReportedAndEverythingUnreadCounted) {
  // What the prefix reports before anything is planted.
  const Output before = Scan({L"--json"});
  ASSERT_TRUE(before.status == 0 || before.status == 1) << before.status;
  const nlohmann::json baseline = ParseScanJson(before.out)["summary"];

  Planter plant;
  std::vector<Expected> expected;
  size_t notText = 0;
  auto gone = [&](const std::wstring& name) { return kGone + name; };

  // Run (HKCU, one key for both views): each kind of string as stored.
  const std::wstring run = std::wstring(kCv) + L"\\Run";
  HKEY runKey = plant.Key(HKEY_CURRENT_USER, run);
  plant.Text(runKey, L"RefcheckHostile ordinary", gone(L"ordinary.exe"));
  expected.push_back({"\\Run", L"RefcheckHostile ordinary", gone(L"ordinary.exe")});
  const std::wstring unterminated = gone(L"unterminated.exe");
  plant.Value(runKey, L"RefcheckHostile unterminated", REG_SZ, unterminated.data(),
              unterminated.size() * sizeof(wchar_t));
  expected.push_back({"\\Run", L"RefcheckHostile unterminated", unterminated});
  const std::wstring odd = gone(L"odd.exe");
  plant.Value(runKey, L"RefcheckHostile odd byte count", REG_EXPAND_SZ, odd.data(), odd.size() * sizeof(wchar_t) + 1);
  expected.push_back({"\\Run", L"RefcheckHostile odd byte count", odd});
  const std::wstring embedded = gone(L"embedded.exe") + std::wstring(1, L'\0') + L"C:\\windows\\notepad.exe";
  plant.Value(runKey, L"RefcheckHostile embedded NUL", REG_SZ, embedded.data(), (embedded.size() + 1) * 2);
  expected.push_back({"\\Run", L"RefcheckHostile embedded NUL", gone(L"embedded.exe")});
  const std::wstring oneMegabyte = gone(L"large.exe") + L" " + std::wstring(512 * 1024, L'x');
  plant.Text(runKey, L"RefcheckHostile 1 MB", oneMegabyte);
  expected.push_back({"\\Run", L"RefcheckHostile 1 MB", oneMegabyte});
  const std::wstring strangeName = L"RefcheckHostile \xD800 lone\t\x0001 \xDFFF";
  const std::wstring strangeText = gone(L"lone\xDC00 surrogate\x001B.exe");
  plant.Text(runKey, strangeName, strangeText);
  expected.push_back({"\\Run", strangeName, strangeText});
  const std::wstring longName = L"RefcheckHostile long name " + std::wstring(16000, L'n');
  plant.Text(runKey, longName, gone(L"long-name.exe"));
  expected.push_back({"\\Run", longName, gone(L"long-name.exe")});
  // The library and the host's checks must come back from these.
  SetEnvironmentVariableW(L"REFCHECKHOSTILE", L"%REFCHECKHOSTILE%\\x");
  plant.Text(runKey, L"RefcheckHostile self-referencing", L"%REFCHECKHOSTILE%\\gone.exe", REG_EXPAND_SZ);
  std::wstring nested;
  for (int i = 0; i < 300; ++i) nested += L"rundll32 ";
  plant.Text(runKey, L"RefcheckHostile nested rundll32", nested + gone(L"nested.dll") + L",Entry");
  // Not text where a command line belongs, and one text too large to read.
  const DWORD number = 7;
  const unsigned long long quad = 7;
  plant.Value(runKey, L"RefcheckHostile dword", REG_DWORD, &number, sizeof number);
  plant.Value(runKey, L"RefcheckHostile qword", REG_QWORD, &quad, sizeof quad);
  plant.Value(runKey, L"RefcheckHostile binary", REG_BINARY, "C:\\x", 4);
  plant.Value(runKey, L"RefcheckHostile multi", REG_MULTI_SZ, L"C:\\a.exe\0C:\\b.exe\0", 20 * sizeof(wchar_t));
  plant.Value(runKey, L"RefcheckHostile none", REG_NONE, nullptr, 0);
  notText += 5;
  const std::wstring twentyMegabytes(10 * 1024 * 1024, L'y');
  plant.Text(runKey, L"RefcheckHostile 20 MB", twentyMegabytes);

  // 20,000 values under one key, all present: read, checked once, not shown.
  HKEY many = plant.Key(HKEY_CURRENT_USER, std::wstring(kCv) + L"\\Policies\\Explorer\\Run");
  for (int i = 0; i < 20000; ++i) plant.Text(many, L"RefcheckHostile many " + std::to_wstring(i), L"C:\\windows");

  // Wrong types in each place where a text belongs, beside broken entries.
  HKEY app = plant.Key(HKEY_LOCAL_MACHINE, std::wstring(kCv) + L"\\App Paths\\refcheck-hostile.exe");
  plant.Value(app, L"", REG_BINARY, "ab", 2);
  plant.Dword(app, L"Path", 1);
  notText += 2;
  HKEY uninstall = plant.Key(HKEY_LOCAL_MACHINE, std::wstring(kCv) + L"\\Uninstall\\RefcheckHostile");
  plant.Dword(uninstall, L"DisplayIcon", 1);
  plant.Value(uninstall, L"UninstallString", REG_MULTI_SZ, L"C:\\a.exe\0", 10 * sizeof(wchar_t));
  plant.Value(uninstall, L"InstallLocation", REG_BINARY, "C:", 2);
  plant.Text(uninstall, L"QuietUninstallString", L"\"" + gone(L"uninstall.exe") + L"\" /quiet");
  notText += 3;
  expected.push_back({"\\Uninstall\\RefcheckHostile", L"QuietUninstallString",
                      L"\"" + gone(L"uninstall.exe") + L"\" /quiet"});
  HKEY shared = plant.Key(HKEY_LOCAL_MACHINE, std::wstring(kCv) + L"\\SharedDLLs");
  plant.Dword(shared, gone(L"shared.dll"), 1);
  expected.push_back({"\\SharedDLLs", L"", gone(L"shared.dll")});
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring clsid = classes + L"CLSID\\{52454643-484B-4F53-5449-4C4500000001}";
  plant.Dword(plant.Key(HKEY_LOCAL_MACHINE, clsid + L"\\InprocServer32"), L"", 1);
  plant.Text(plant.Key(HKEY_LOCAL_MACHINE, clsid + L"\\LocalServer32"), L"", gone(L"server.exe") + L" -Embedding");
  notText += 1;
  expected.push_back({"\\LocalServer32", L"", gone(L"server.exe") + L" -Embedding"});
  plant.Value(plant.Key(HKEY_LOCAL_MACHINE, classes + L"RefcheckHostile.type\\shell\\open\\command"), L"",
              REG_BINARY, "x", 1);
  plant.Text(plant.Key(HKEY_LOCAL_MACHINE, classes + L"RefcheckHostile.type\\DefaultIcon"), L"",
             gone(L"icon.dll") + L",3");
  notText += 1;
  expected.push_back({"RefcheckHostile.type\\DefaultIcon", L"", gone(L"icon.dll") + L",3"});
  // Keys 100 deep below a command key: the walk reads the command, not them.
  std::wstring deep = classes + L"RefcheckHostileDeep\\shell\\open\\command";
  plant.Text(plant.Key(HKEY_LOCAL_MACHINE, deep), L"", gone(L"deep.exe") + L" \"%1\"");
  expected.push_back({"RefcheckHostileDeep\\shell\\open\\command", L"", gone(L"deep.exe") + L" \"%1\""});
  for (int i = 0; i < 100; ++i) deep += L"\\d";
  plant.Text(plant.Key(HKEY_LOCAL_MACHINE, deep), L"", gone(L"below.exe"));
  // A type library key name of 256 characters, one more than Windows allows
  // and more than a walk with a 256-character buffer can read, with broken
  // entries below it and after it.
  const std::wstring longKey = L"{RefcheckHostile-" + std::wstring(256 - 18, L'a') + L"}";
  ASSERT_EQ(longKey.size(), 256u);
  plant.Text(plant.Key(HKEY_LOCAL_MACHINE, classes + L"TypeLib\\" + longKey + L"\\1.0\\0\\win32"), L"",
             gone(L"long-key.tlb"));
  expected.push_back({ToUtf8(longKey.substr(200)) + "\\1.0\\0\\win32", L"", gone(L"long-key.tlb")});
  plant.Text(plant.Key(HKEY_LOCAL_MACHINE, classes + L"TypeLib\\{RefcheckHostile-zz-after}\\1.0\\0\\win32"), L"",
             gone(L"after.tlb"));
  expected.push_back({"{RefcheckHostile-zz-after}\\1.0\\0\\win32", L"", gone(L"after.tlb")});
  const std::wstring service = L"System\\CurrentControlSet\\Services\\RefcheckHostile";
  plant.Dword(plant.Key(HKEY_LOCAL_MACHINE, service), L"ImagePath", 1);
  plant.Text(plant.Key(HKEY_LOCAL_MACHINE, service + L"\\Parameters"), L"ServiceDll", gone(L"service.dll"),
             REG_EXPAND_SZ);
  notText += 1;
  expected.push_back({"RefcheckHostile\\Parameters", L"ServiceDll", gone(L"service.dll")});

  const std::vector<std::string> planted = DumpAll(plant);
  const Output json = Scan({L"--json"});
  const Output all = Scan({L"--json", L"--all", L"--place", L"run"});
  const Output csv = Scan({L"--csv"});
  const Output plain = Scan({});
  EXPECT_EQ(DumpAll(plant), planted) << "the scans changed what was planted";
  plant.Remove();

  // JSON: one document, every broken entry in it, everything unread counted.
  EXPECT_EQ(json.status, 1u);
  const nlohmann::json doc = ParseScanJson(json.out);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.keySuffix + " " + AsParsed(e.valueName).substr(0, 60));
    const bool nameIsText = e.valueName.empty() && e.keySuffix == "\\SharedDLLs";
    const bool found = std::any_of(doc["results"].begin(), doc["results"].end(), [&](const nlohmann::json& r) {
      const std::string key = r["key"];
      return key.size() >= e.keySuffix.size() && key.compare(key.size() - e.keySuffix.size(), std::string::npos,
                                                             e.keySuffix) == 0 &&
             r["value_name"] == AsParsed(e.valueName) && r["text"] == AsParsed(e.text) &&
             r["verdict"] == "missing" && r["name_is_text"] == nameIsText;
    });
    EXPECT_TRUE(found);
  }
  const nlohmann::json& summary = doc["summary"];
  EXPECT_EQ(Count(summary, "values_not_text") - Count(baseline, "values_not_text"), notText);
  EXPECT_EQ(Count(summary, "values_too_large") - Count(baseline, "values_too_large"), 1u);
  EXPECT_EQ(Count(summary, "values_unreadable"), Count(baseline, "values_unreadable"));
  EXPECT_EQ(Count(summary, "keys_unreadable"), Count(baseline, "keys_unreadable"));
  EXPECT_GE(Count(summary, "values_checked") - Count(baseline, "values_checked"), 20000u + expected.size());
  EXPECT_EQ(Count(summary, "value_size_limit"), 16u * 1024 * 1024);
  // The values that only must not hang the scan were checked too.
  std::set<std::string> names;
  const nlohmann::json everything = ParseScanJson(all.out);
  for (const auto& r : everything["results"]) names.insert(r["value_name"].get<std::string>());
  EXPECT_EQ(all.status, 1u);
  EXPECT_GE(names.size(), 20000u) << everything["summary"];
  EXPECT_EQ(names.count("RefcheckHostile self-referencing"), 1u) << everything["summary"];
  EXPECT_EQ(names.count("RefcheckHostile nested rundll32"), 1u) << everything["summary"];

  // CSV: a constant column count, one record a line, no NUL anywhere.
  EXPECT_EQ(csv.out.find('\0'), std::string::npos);
  size_t records = 0, lone = 0;
  for (size_t start = 0; start < csv.out.size();) {
    const size_t end = csv.out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a record without its CRLF";
    const std::string record = csv.out.substr(start, end - start);
    EXPECT_EQ(record.find('\n'), std::string::npos);
    const std::vector<std::string> fields = test_support::CsvFields(record);
    EXPECT_EQ(fields.size(), 9u) << record.substr(0, 200);
    if (fields.size() == 9 && fields[2] == ToUtf8(EscapeControlChars(strangeName))) {
      ++lone;
      EXPECT_EQ(fields[4], ToUtf8(EscapeControlChars(strangeText)));
    }
    ++records;
    start = end + 2;
  }
  EXPECT_EQ(lone, 1u) << "the value with lone surrogates in its name, escaped";
  EXPECT_EQ(records, doc["results"].size() + 1);

  // Plain text: each broken entry on one line, then what was not checked,
  // then the summary.
  std::vector<std::string> lines;
  for (size_t start = 0; start < plain.out.size();) {
    const size_t end = plain.out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(plain.out.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(lines.size(), expected.size() + 2);
  EXPECT_NE(lines.back().find(" values/s)"), std::string::npos) << lines.back();
  const std::string& notChecked = lines[lines.size() - 2];
  EXPECT_EQ(notChecked.rfind("not checked: ", 0), 0u) << notChecked;
  EXPECT_NE(notChecked.find(" over the limit of 16 MiB"), std::string::npos) << notChecked;
  EXPECT_NE(notChecked.find(" values that are not text"), std::string::npos) << notChecked;
  const std::string shownName = "\"" + ToUtf8(EscapeControlChars(strangeName)) + "\" = " +
                                ToUtf8(EscapeControlChars(strangeText));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(shownName) != std::string::npos; }),
            1);
  EXPECT_EQ(plain.out.find('\0'), std::string::npos);
}

}  // namespace
}  // namespace host
