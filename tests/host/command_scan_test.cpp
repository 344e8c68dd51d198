// The scan command on a machine held in memory: the place table walked over
// a registry in memory, the verdict rules judging with the library replaced by
// a list of missing texts that counts what it is asked and the files by a
// list of those that exist. What the report says, and that a text is judged
// once per context however many keys and views hold it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "commands.h"
#include "errors.h"
#include "help.h"
#include "refcheck_options.h"
#include "host/memory_place_files.h"
#include "host/memory_registry.h"
#include "scan_places.h"
#include "host/string_output.h"
#include "text.h"
#include "verdict/verdict_rules.h"

namespace host {
namespace {

// Files as a set of paths that exist (compared without ASCII case), an
// environment without variables.
class SetOfFiles : public FileLookup {
 public:
  PathKind Kind(const std::wstring& path) const override {
    if (folders.count(ToLowerAscii(path))) return PathKind::Folder;
    return files.count(ToLowerAscii(path)) ? PathKind::File : PathKind::Nothing;
  }
  bool IsNetworkDrive(const std::wstring&) const override { return false; }
  std::wstring Expand(const std::wstring& text) const override { return text; }
  std::optional<std::wstring> Variable(const std::wstring&) const override { return std::nullopt; }
  std::wstring SystemFolder() const override { return L"C:\\windows\\system32"; }
  std::wstring WindowsFolder() const override { return L"C:\\windows"; }

  std::set<std::wstring> files;    // lower case
  std::set<std::wstring> folders;  // lower case
};

class MemoryMachine : public Machine {
 public:
  explicit MemoryMachine(bool wow64) : wow64_(wow64) {}
  TextJudge JudgeText(bool libraryOnly) override {
    checker = std::make_unique<verdict::VerdictRules>(
        [this](const wchar_t* text) {
          ++asked[text];
          return missing.count(text) == 0;
        },
        wow64_, libraryOnly, files);
    return [this](const std::wstring& text, PlaceKind kind, View view) {
      return verdict::JudgeWith(*checker, wow64_, text, kind, view);
    };
  }
  bool IsWow64() override { return wow64_; }
  Registry& RegistryToScan() override { return registry; }
  const FileLookup& Files() override { return files; }
  PlaceFiles& PlaceFilesToScan() override { return placeFiles; }

  MemoryRegistry registry;
  MemoryPlaceFiles placeFiles;
  SetOfFiles files;
  std::set<std::wstring> missing;
  std::map<std::wstring, int> asked;
  std::unique_ptr<verdict::VerdictRules> checker;

 private:
  bool wow64_;
};

struct Scanned {
  int status;
  nlohmann::json json;
};

Scanned Scan(MemoryMachine& machine, std::vector<std::wstring> places = {}, bool all = true,
             const std::wstring& view = L"", const Baseline* baseline = nullptr) {
  StringOutput out, err;
  ProgressLine progress(err, true);
  Io io{out, err, progress};
  Options options;
  options.command = Command::Scan;
  options.json = true;
  options.all = all;
  options.view = view;
  options.places = std::move(places);
  if (baseline) options.baselineFile = L"saved.json";
  const int status = RunScan(options, machine, io, baseline);
  EXPECT_EQ(err.bytes, "");
  return {status, nlohmann::json::parse(out.bytes)};
}

// The plain text a scan of the given places writes.
std::string ScanText(MemoryMachine& machine, std::vector<std::wstring> places) {
  StringOutput out, err;
  ProgressLine progress(err, true);
  Io io{out, err, progress};
  Options options;
  options.command = Command::Scan;
  options.places = std::move(places);
  RunScan(options, machine, io);
  EXPECT_EQ(err.bytes, "");
  return out.bytes;
}

const wchar_t kClass[] = L"CLSID\\{5EFC7A11-0000-4000-8000-000000000001}\\InprocServer32";

TEST(ScanCommand, JudgesATextOncePerContextWhicheverKeysAndViewsHoldIt) {
  MemoryMachine machine(true);
  const std::wstring gone = L"C:\\gone\\server.dll";
  machine.missing.insert(gone);
  // The same text in a class of each view (CLSID is a key of each view), in
  // another class of both (a key of each with the same values), and in the
  // Run key of the user, which both views share.
  machine.registry.Key(RootKey::ClassesRoot, kClass, Sharing::Only32).Text(L"", gone);
  machine.registry.Key(RootKey::ClassesRoot, kClass, Sharing::Only64).Text(L"", gone);
  machine.registry.Key(RootKey::ClassesRoot, L"CLSID\\{5EFC7A11-0000-4000-8000-000000000002}\\InprocServer32")
      .Text(L"", gone);
  machine.registry.Key(RootKey::CurrentUser, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run")
      .Text(L"agent", gone);

  const Scanned scan = Scan(machine, {L"clsid", L"run"});
  EXPECT_EQ(scan.status, 1);
  std::multiset<std::string> views;
  for (const auto& row : scan.json["results"]) {
    EXPECT_EQ(row["verdict"], "missing");
    EXPECT_EQ(row["text"], ToUtf8(gone));
    views.insert(row["view"].get<std::string>());
  }
  EXPECT_EQ(views, (std::multiset<std::string>{"32", "32", "64", "64", "shared"}));
  // Judged once in each of three contexts (the 32-bit view; what 64-bit
  // programs read; a command line), whichever keys hold it.
  EXPECT_EQ(scan.json["summary"]["distinct_texts"], 3);
  EXPECT_EQ(machine.asked[gone], 3);
}

// Under WOW64 this process sees the 32-bit system folder where a path says
// system32. Who reads a place decides whether that is the file: a 64-bit
// component (the service manager, Explorer for both views' Run entries)
// loads from the native folder, where these files are not; a class of the
// 32-bit view is created by 32-bit programs; App Paths, one key for both,
// serves either.
TEST(ScanCommand, WhoReadsAPlaceDecidesWhoseSystemFolderItIsJudgedIn) {
  MemoryMachine machine(true);
  machine.files.files.insert(L"c:\\windows\\system32\\wow.dll");
  machine.files.files.insert(L"c:\\windows\\system32\\wow.exe");
  machine.missing.insert(L"C:\\windows\\Sysnative\\wow.dll");
  machine.missing.insert(L"C:\\windows\\Sysnative\\wow.exe /restart");
  machine.missing.insert(L"C:\\windows\\Sysnative\\wow.exe");
  const std::wstring dll = L"C:\\windows\\system32\\wow.dll", command = L"C:\\windows\\system32\\wow.exe /restart";
  machine.registry.Key(RootKey::LocalMachine, L"System\\CurrentControlSet\\Services\\svc").Text(L"FailureCommand", command);
  machine.registry.Key(RootKey::LocalMachine, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", Sharing::Only32)
      .Text(L"agent", command);
  machine.registry.Key(RootKey::ClassesRoot, kClass, Sharing::Only32).Text(L"", dll);
  machine.registry.Key(RootKey::ClassesRoot, kClass, Sharing::Only64).Text(L"", dll);
  machine.registry.Key(RootKey::CurrentUser, L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wow.exe")
      .Text(L"", L"C:\\windows\\system32\\wow.exe");

  const Scanned scan = Scan(machine, {L"services", L"run", L"clsid", L"app-paths"});
  EXPECT_EQ(scan.status, 1);
  std::map<std::string, std::string> byPlace;
  for (const auto& row : scan.json["results"]) {
    byPlace[row["place"].get<std::string>() + " " + row["view"].get<std::string>()] =
        row["verdict"].get<std::string>() + " " + row["check"].get<std::string>() + " " +
        row["checked_text"].get<std::string>();
  }
  // (The rows show the text the place holds; the check names what decided.)
  EXPECT_EQ(byPlace, (std::map<std::string, std::string>{
                         {"services shared", "missing native-reader C:\\windows\\system32\\wow.exe /restart"},
                         {"run 32", "missing native-reader C:\\windows\\system32\\wow.exe /restart"},
                         {"clsid 64", "missing native-reader C:\\windows\\system32\\wow.dll"},
                         {"clsid 32", "found library C:\\windows\\system32\\wow.dll"},
                         {"app-paths shared", "found library C:\\windows\\system32\\wow.exe"},
                     }));
}

TEST(ScanCommand, ReportsThePlacesItReadsAndWhatItCouldNotRead) {
  MemoryMachine machine(false);
  const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  machine.files.files.insert(L"c:\\tools\\here.exe");
  machine.missing.insert(L"C:\\tools\\gone.exe");
  machine.registry.Key(RootKey::CurrentUser, run)
      .Text(L"here", L"C:\\tools\\here.exe")
      .Text(L"gone", L"C:\\tools\\gone.exe")
      .NotText(L"number");
  machine.registry.Key(RootKey::LocalMachine, L"System\\CurrentControlSet\\Services\\locked").Denied();

  const Scanned scan = Scan(machine);
  EXPECT_EQ(scan.status, 1);
  std::map<std::string, std::string> verdicts;
  for (const auto& row : scan.json["results"]) verdicts[row["value_name"]] = row["verdict"];
  EXPECT_EQ(verdicts, (std::map<std::string, std::string>{{"gone", "missing"}, {"here", "found"}}));
  const auto& summary = scan.json["summary"];
  EXPECT_EQ(summary["places"], ScanPlaces().size());
  EXPECT_EQ(summary["values_checked"], 2);
  EXPECT_EQ(summary["values_not_text"], 1);
  // The services' two targets both meet the denied key: it is counted once.
  EXPECT_EQ(summary["keys_denied"], 1);
  EXPECT_EQ(scan.json["views"], nlohmann::json::array({"native"}));
}

TEST(ScanCommand, TextLinesTellEachValueNameApartAndCountInTheRightNumber) {
  MemoryMachine machine(false);
  const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  machine.missing = {L"C:\\gone\\a.exe", L"C:\\gone\\b.exe", L"C:\\gone\\c.exe"};
  // A name holding quotes and the separator, a name that reads like the
  // default value, and the default value itself.
  machine.registry.Key(RootKey::CurrentUser, run)
      .Text(L"Zz \"quoted\", name", L"C:\\gone\\a.exe")
      .Text(L"(default)", L"C:\\gone\\b.exe")
      .Text(L"", L"C:\\gone\\c.exe");
  const std::string text = ScanText(machine, {L"run"});
  const std::string key = "HKCU\\" + ToUtf8(run);
  EXPECT_NE(text.find(key + "  \"Zz \"\"quoted\"\", name\" = C:\\gone\\a.exe  [id "), std::string::npos) << text;
  EXPECT_NE(text.find(key + "  \"(default)\" = C:\\gone\\b.exe  [id "), std::string::npos) << text;
  EXPECT_NE(text.find(key + "  (default) = C:\\gone\\c.exe  [id "), std::string::npos) << text;
  EXPECT_NE(text.find("3 missing; checked 3 values (3 distinct texts) in 1 key of 1 place, "), std::string::npos)
      << text;
}

TEST(ScanCommand, ItsHelpNamesEveryMemberItsJsonHas) {
  MemoryMachine machine(true);
  machine.missing.insert(L"C:\\gone\\a.exe");
  machine.registry.Key(RootKey::CurrentUser, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run")
      .Text(L"a", L"C:\\gone\\a.exe");
  const Scanned scan = Scan(machine, {L"run"});
  ASSERT_EQ(scan.json["results"].size(), 1u);
  std::vector<std::string> members;
  for (const auto& [name, value] : scan.json.items()) members.push_back(name);
  for (const auto& [name, value] : scan.json["results"][0].items()) members.push_back(name);
  for (const auto& [name, value] : scan.json["summary"].items()) members.push_back(name);
  EXPECT_GT(members.size(), 30u);
  const std::wstring help = CommandHelp(RefcheckOptions(), Command::Scan);
  for (const std::string& name : members) {
    // A whole word of the help: "files_read" is not found in "files_read_x".
    bool named = false;
    for (size_t at = help.find(FromUtf8(name)); at != std::wstring::npos && !named;
         at = help.find(FromUtf8(name), at + 1)) {
      const auto wordChar = [](wchar_t c) { return iswalnum(c) || c == L'_'; };
      const size_t end = at + name.size();
      named = (at == 0 || !wordChar(help[at - 1])) && (end == help.size() || !wordChar(help[end]));
    }
    EXPECT_TRUE(named) << name;
  }
}

TEST(ScanCommand, ABaselineSetsAsideTheFindingsItHoldsAndOnlyThose) {
  MemoryMachine machine(true);
  const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  machine.missing = {L"C:\\gone\\old.exe", L"C:\\gone\\new.exe", L"C:\\gone\\server.dll"};
  machine.files.files.insert(L"c:\\tools\\here.exe");
  machine.registry.Key(RootKey::CurrentUser, run).Text(L"old", L"C:\\gone\\old.exe").Text(L"here", L"C:\\tools\\here.exe");
  // In both views: two findings, told apart by their view.
  machine.registry.Key(RootKey::ClassesRoot, kClass, Sharing::Only32).Text(L"", L"C:\\gone\\server.dll");
  machine.registry.Key(RootKey::ClassesRoot, kClass, Sharing::Only64).Text(L"", L"C:\\gone\\server.dll");
  const Scanned saved = Scan(machine, {L"run", L"clsid"}, false);
  ASSERT_EQ(saved.status, 1);
  ASSERT_EQ(saved.json["results"].size(), 3u);

  // Since then: a new missing value, the old one changed its text, and the
  // 64-bit view's class is gone from the registry.
  machine.registry.Key(RootKey::CurrentUser, run)
      .Text(L"new", L"C:\\gone\\new.exe")
      .Text(L"old", L"C:\\gone\\old.exe /min");
  machine.missing.insert(L"C:\\gone\\old.exe /min");
  machine.registry.Key(RootKey::ClassesRoot, kClass, Sharing::Only64).Text(L"", L"C:\\gone\\other.dll");
  machine.missing.insert(L"C:\\gone\\other.dll");
  const Baseline baseline = Baseline::FromReport(saved.json.dump(), L"saved.json");
  EXPECT_EQ(baseline.Size(), 3u);
  const Scanned later = Scan(machine, {L"run", L"clsid"}, true, L"", &baseline);
  EXPECT_EQ(later.status, 1);
  std::set<std::string> reported;
  for (const auto& row : later.json["results"]) {
    reported.insert(row["view"].get<std::string>() + " " + row["text"].get<std::string>() + " " +
                    row["verdict"].get<std::string>());
  }
  // With --all: the value found is still shown; of the findings only the
  // new ones are.
  EXPECT_EQ(reported, (std::set<std::string>{"shared C:\\gone\\new.exe missing", "shared C:\\gone\\old.exe /min missing",
                                             "shared C:\\tools\\here.exe found", "64 C:\\gone\\other.dll missing"}));
  EXPECT_EQ(later.json["summary"]["set_aside"], 1);  // the 32-bit view's class
  EXPECT_EQ(later.json["summary"]["missing"], 3);
  EXPECT_EQ(later.json["summary"]["baseline"], "saved.json");

  // Everything in the baseline: nothing is missing, status 0. A baseline in
  // JSON Lines is the same baseline.
  const Scanned now = Scan(machine, {L"run", L"clsid"}, false);
  std::string lines = "{\"record\":\"head\",\"command\":\"scan\",\"format_version\":1}\n";
  for (const auto& row : now.json["results"]) {
    nlohmann::json line = row;
    line["record"] = "results";
    lines += line.dump() + "\n";
  }
  lines += "{\"record\":\"summary\"}\n";
  const Baseline all = Baseline::FromReport(lines, L"later.jsonl");
  const Scanned clean = Scan(machine, {L"run", L"clsid"}, false, L"", &all);
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.json["results"].size(), 0u);
  EXPECT_EQ(clean.json["summary"]["set_aside"], 4);
  EXPECT_EQ(clean.json["summary"]["missing"], 0);
  // An id is the same in every run, and tells the views apart.
  std::map<std::string, std::string> idByView, againByView;
  for (const auto& row : saved.json["results"]) {
    if (row["text"] == "C:\\gone\\server.dll") idByView[row["view"]] = row["id"];
  }
  const Scanned again = Scan(machine, {L"clsid"}, false);
  for (const auto& row : again.json["results"]) {
    if (row["text"] == "C:\\gone\\server.dll") againByView[row["view"]] = row["id"];
  }
  ASSERT_EQ(idByView.size(), 2u);
  EXPECT_NE(idByView["32"], idByView["64"]);
  EXPECT_EQ(againByView["32"], idByView["32"]);
}

TEST(Baseline, AReportThatIsNoScanIsRefusedSayingSo) {
  const struct {
    const char* bytes;
    const wchar_t* message;
  } cases[] = {
      {"", L"baseline b.json is no JSON report of a scan (refcheck scan --json or --jsonl)"},
      {"{\"command\":\"check\",\"results\":[]}", L"baseline b.json is no JSON report of a scan (refcheck scan --json or --jsonl)"},
      {"{\"command\":\"scan\",\"results\":{}}", L"baseline b.json is no JSON report of a scan (refcheck scan --json or --jsonl)"},
      {"{\"command\":\"scan\",\"format_version\":2,\"results\":[]}", L"baseline b.json is of a later format than this program reads"},
      {"{\"command\":\"scan\",\"results\":[}", L"baseline b.json is not JSON at byte 30: unexpected character"},
      {"{\"command\":\"scan\"", L"baseline b.json is not JSON at byte 18: expected '}'"},
      {"missing  run  [64]  HKLM\\x", L"baseline b.json is not JSON at byte 1: unexpected character"},
  };
  for (const auto& c : cases) {
    std::wstring message = L"(accepted)";
    try {
      Baseline::FromReport(c.bytes, L"b.json");
    } catch (const RuntimeError& e) {
      message = e.message;
    }
    EXPECT_EQ(message, c.message) << c.bytes;
  }
  // A report without a format version (written before there was one) is read.
  EXPECT_EQ(Baseline::FromReport("{\"command\":\"scan\",\"results\":[{\"verdict\":\"missing\"}]}", L"b").Size(), 1u);
}

// What each judged reference came to, by the text judged: "verdict check".
std::map<std::string, std::string> VerdictsByCheckedText(const nlohmann::json& scan) {
  std::map<std::string, std::string> out;
  for (const auto& row : scan["results"]) {
    out[row["checked_text"].get<std::string>()] =
        row["verdict"].get<std::string>() + " " + row["check"].get<std::string>();
  }
  return out;
}

TEST(ScanCommand, EachPlaceFormatBecomesTheReferencesItHolds) {
  MemoryMachine machine(false);
  const std::wstring cv = L"Software\\Microsoft\\Windows\\CurrentVersion";
  const std::wstring nt = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
  for (const wchar_t* path : {L"c:\\windows\\system32\\kerberos.dll", L"c:\\x\\a.dll", L"c:\\windows\\fonts\\arial.ttf",
                              L"c:\\x\\run.exe", L"c:\\x\\monitor.dll", L"c:\\windows\\system32\\localspl.dll"}) {
    machine.files.files.insert(path);
  }
  for (const wchar_t* text : {L"C:\\windows\\system32\\gonepkg.dll", L"C:\\x\\gone.dll", L"C:\\windows\\Fonts\\gone.fon",
                              L"C:\\x\\gone.cmd", L"C:\\x\\gone-section.dll", L"\"C:\\x\\gone app.exe\" /s",
                              L"C:\\x\\gone app.exe", L"C:\\windows\\system32\\gonemon.dll"}) {
    machine.missing.insert(text);
  }
  machine.registry.Key(RootKey::LocalMachine, L"System\\CurrentControlSet\\Control\\Lsa")
      .MultiText(L"Security Packages", {L"kerberos", L"gonepkg", L"\"\""})
      .Text(L"Authentication Packages", L"msv1_0");  // a list, not a text: counted, not read
  machine.registry.Key(RootKey::LocalMachine, nt + L"\\Windows").Text(L"AppInit_DLLs", L"C:\\x\\a.dll,C:\\x\\gone");
  machine.registry.Key(RootKey::LocalMachine, nt + L"\\Fonts")
      .Text(L"Arial (TrueType)", L"arial.ttf")
      .Text(L"Gone", L"gone.fon");
  machine.registry.Key(RootKey::CurrentUser, L"Software\\Microsoft\\Command Processor")
      .Text(L"AutoRun", L"@echo off & C:\\x\\gone.cmd 2>nul");
  machine.registry.Key(RootKey::LocalMachine, cv + L"\\RunOnceEx\\0001")
      .Text(L"", L"Setting up")
      .Text(L"1", L"C:\\x\\gone-section.dll|DllInstall")
      .Text(L"2", L"||\"C:\\x\\gone app.exe\" /s");
  machine.registry.Key(RootKey::LocalMachine, cv + L"\\RunOnceEx\\Depend").Text(L"1", L"C:\\x\\a.dll");
  machine.registry.Key(RootKey::LocalMachine, L"System\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port")
      .Text(L"Driver", L"localspl.dll");
  machine.registry.Key(RootKey::LocalMachine, L"System\\CurrentControlSet\\Control\\Print\\Monitors\\Gone")
      .Text(L"Driver", L"gonemon.dll");

  const Scanned scan = Scan(machine, {L"lsa-packages", L"appinit", L"fonts", L"cmd-autorun", L"run-once-ex",
                                      L"print-monitors"});
  EXPECT_EQ(scan.status, 1);
  EXPECT_EQ(VerdictsByCheckedText(scan.json),
            (std::map<std::string, std::string>{
                {"C:\\windows\\system32\\kerberos.dll", "found library"},
                {"C:\\windows\\system32\\gonepkg.dll", "missing library"},
                {"C:\\x\\a.dll", "found library"},
                {"C:\\x\\gone.dll", "missing library"},
                {"C:\\windows\\Fonts\\arial.ttf", "found library"},
                {"C:\\windows\\Fonts\\gone.fon", "missing library"},
                {"echo off", "not-judged format"},
                {"C:\\x\\gone.cmd", "missing library"},
                {"C:\\x\\gone-section.dll", "missing library"},
                {"\"C:\\x\\gone app.exe\" /s", "missing library"},
                {"C:\\windows\\system32\\localspl.dll", "found library"},
                {"C:\\windows\\system32\\gonemon.dll", "missing library"},
            }));
  EXPECT_EQ(scan.json["summary"]["missing"], 7);
  EXPECT_EQ(scan.json["summary"]["values_not_text"], 1);
  // Each reference keeps the value it came from.
  for (const auto& row : scan.json["results"]) {
    if (row["checked_text"] == "C:\\x\\gone.dll") {
      EXPECT_EQ(row["text"], "C:\\x\\a.dll,C:\\x\\gone");
      EXPECT_EQ(row["value_name"], "AppInit_DLLs");
    }
  }
}

// cmd.exe runs a command without extension by each extension of PATHEXT, not
// only ".exe" as process start does: chcp is chcp.com, a script init.cmd.
TEST(ScanCommand, CmdAutoRunFindsAProgramByEachExtensionCmdTries) {
  MemoryMachine machine(false);
  for (const wchar_t* path : {L"c:\\windows\\system32\\chcp.com", L"c:\\x\\init.cmd"}) machine.files.files.insert(path);
  // What the library finds by none of the names cmd.exe does not try.
  for (const wchar_t* text : {L"chcp.exe", L"chcp 65001.exe", L"C:\\x\\init", L"C:\\x\\init.exe", L"C:\\x\\gone"}) {
    machine.missing.insert(text);
  }
  for (const wchar_t* extension : {L".exe", L".com", L".bat", L".cmd", L".vbs", L".vbe", L".js", L".jse", L".wsf", L".wsh",
                                   L".msc"}) {
    machine.missing.insert(std::wstring(L"C:\\x\\gone") + extension);
  }
  machine.registry.Key(RootKey::CurrentUser, L"Software\\Microsoft\\Command Processor")
      .Text(L"AutoRun", L"chcp 65001>nul & C:\\x\\init & C:\\x\\gone");

  const Scanned scan = Scan(machine, {L"cmd-autorun"});
  EXPECT_EQ(scan.status, 1);
  EXPECT_EQ(scan.json["summary"]["missing"], 1);
  for (const auto& row : scan.json["results"]) {
    const std::string checked = row["checked_text"];
    SCOPED_TRACE(checked);
    EXPECT_EQ(row["verdict"] == "missing", checked.rfind("C:\\x\\gone", 0) == 0);
  }
}

TEST(ScanCommand, AClassThatIsNotRegisteredIsAFindingOfItsOwn) {
  const std::wstring delayLoad = L"Software\\Microsoft\\Windows\\CurrentVersion\\ShellServiceObjectDelayLoad";
  const std::wstring gone = L"{5EFC7A11-0000-4000-8000-0000000000A1}";
  const std::wstring live = L"{5EFC7A11-0000-4000-8000-0000000000A2}";
  const std::wstring treated = L"{5EFC7A11-0000-4000-8000-0000000000A3}";
  const std::wstring serverGone = L"{5EFC7A11-0000-4000-8000-0000000000A4}";
  const std::wstring only32 = L"{5EFC7A11-0000-4000-8000-0000000000A5}";
  struct Case {
    bool wow64;
    std::map<std::string, std::string> verdicts;  // by checked text
  };
  for (const Case& c : {Case{false,
                             {{ToUtf8(gone), "class-not-registered class-lookup"},
                              {"C:\\x\\live.dll", "found library"},
                              {"C:\\x\\gone.dll", "missing library"},
                              {ToUtf8(only32), "class-not-registered class-lookup"}}},
                        // Under WOW64 a key both views share is read by
                        // programs of either: a class of the 32-bit view is
                        // registered for it.
                        Case{true,
                             {{ToUtf8(gone), "class-not-registered class-lookup"},
                              {"C:\\x\\live.dll", "found library"},
                              {"C:\\x\\gone.dll", "missing library"},
                              {"C:\\x\\only32.dll", "found library"}}}}) {
    SCOPED_TRACE(c.wow64 ? "WOW64" : "32-bit Windows");
    MemoryMachine machine(c.wow64);
    machine.files.files.insert(L"c:\\x\\live.dll");
    machine.files.files.insert(L"c:\\x\\only32.dll");
    machine.missing.insert(L"C:\\x\\gone.dll");
    auto classKey = [&](const std::wstring& id, Sharing sharing) {
      return machine.registry.Key(RootKey::ClassesRoot, L"CLSID\\" + id, sharing);
    };
    for (Sharing sharing : {Sharing::Only32, Sharing::Only64}) {
      classKey(live, sharing).Text(L"", L"Live");
      machine.registry.Key(RootKey::ClassesRoot, L"CLSID\\" + live + L"\\InprocServer32", sharing)
          .Text(L"", L"C:\\x\\live.dll");
      classKey(treated, sharing).Text(L"", L"Treated");
      machine.registry.Key(RootKey::ClassesRoot, L"CLSID\\" + treated + L"\\TreatAs", sharing).Text(L"", serverGone);
      machine.registry.Key(RootKey::ClassesRoot, L"CLSID\\" + serverGone + L"\\InprocServer32", sharing)
          .Text(L"", L"C:\\x\\gone.dll");
    }
    machine.registry.Key(RootKey::ClassesRoot, L"CLSID\\" + only32 + L"\\InprocServer32",
                         c.wow64 ? Sharing::Only32 : Sharing::Only64)
        .Text(L"", L"C:\\x\\only32.dll");
    machine.registry.Key(RootKey::CurrentUser, delayLoad)
        .Text(L"gone", gone)
        .Text(L"live", live)
        .Text(L"treated", treated)
        .Text(L"only32", only32);

    const Scanned scan = Scan(machine, {L"shell-service-objects"});
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(VerdictsByCheckedText(scan.json), c.verdicts);
    EXPECT_EQ(scan.json["summary"]["classes_not_registered"], c.wow64 ? 1 : 2);
    EXPECT_EQ(scan.json["summary"]["missing"], 1);
    if (c.wow64) {
      // With only the 64-bit view scanned, the classes of the 32-bit one
      // are not looked at either.
      const Scanned only64 = Scan(machine, {L"shell-service-objects"}, true, L"64");
      EXPECT_EQ(VerdictsByCheckedText(only64.json).at(ToUtf8(only32)), "class-not-registered class-lookup");
    }
  }

  // Alone, a class that is not registered still makes the exit status 1,
  // and is reported without --all.
  MemoryMachine machine(false);
  machine.registry.Key(RootKey::CurrentUser, delayLoad).Text(L"gone", gone);
  const Scanned scan = Scan(machine, {L"shell-service-objects"}, false);
  EXPECT_EQ(scan.status, 1);
  ASSERT_EQ(scan.json["results"].size(), 1u);
  EXPECT_EQ(scan.json["results"][0]["verdict"], "class-not-registered");
  EXPECT_EQ(scan.json["results"][0]["text"], ToUtf8(gone));
}

TEST(ScanCommand, HandlerKeysNameTheirClassByValueOrByName) {
  MemoryMachine machine(false);
  const std::wstring handlers = L"*\\shellex\\ContextMenuHandlers\\";
  const std::wstring gone = L"{5EFC7A11-0000-4000-8000-0000000000B1}";
  const std::wstring byName = L"{5EFC7A11-0000-4000-8000-0000000000B2}";
  machine.registry.Key(RootKey::ClassesRoot, handlers + L"Acme Menu").Text(L"", gone);
  machine.registry.Key(RootKey::ClassesRoot, handlers + byName);
  machine.registry.Key(RootKey::ClassesRoot, handlers + L"Switched off").Text(L"", L"--" + gone);
  machine.registry.Key(RootKey::ClassesRoot, L"CLSID\\" + byName + L"\\InprocServer32").Text(L"", L"C:\\x\\m.dll");
  machine.files.files.insert(L"c:\\x\\m.dll");

  const Scanned scan = Scan(machine, {L"shell-extensions"});
  EXPECT_EQ(VerdictsByCheckedText(scan.json),
            (std::map<std::string, std::string>{{ToUtf8(gone), "class-not-registered class-lookup"},
                                                {"C:\\x\\m.dll", "found library"}}));
}

// A task definition with one Exec action and one COM handler.
std::string TaskFile(const std::wstring& command, const std::wstring& workingDirectory, const std::wstring& classId) {
  std::wstring xml = L"<?xml version=\"1.0\"?><Task><Actions><Exec><Command>" + command + L"</Command>";
  if (!workingDirectory.empty()) xml += L"<WorkingDirectory>" + workingDirectory + L"</WorkingDirectory>";
  xml += L"</Exec><ComHandler><ClassId>" + classId + L"</ClassId></ComHandler></Actions></Task>";
  return ToUtf8(xml);
}

TEST(ScanCommand, ShortcutsAndTasksAreReadFromTheirFolders) {
  MemoryMachine machine(false);
  MemoryPlaceFiles& files = machine.placeFiles;
  auto link = [](ShortcutLink::Target target, const std::wstring& path, const std::wstring& arguments = L"") {
    ShortcutLink out;
    out.target = target;
    out.path = path;
    out.arguments = arguments;
    return out;
  };
  files.folders = {{ShortcutFolderKind::Startup, true, L"C:\\Menu\\Programs\\Startup"},
                   {ShortcutFolderKind::StartMenu, true, L"C:\\Menu"},
                   {ShortcutFolderKind::Desktop, false, L"C:\\Desk"}};
  files.shortcuts[L"C:\\Menu\\Programs\\Startup\\agent.lnk"] =
      link(ShortcutLink::Target::FileSystem, L"C:\\x\\gone agent.exe", L"/tray");
  files.shortcuts[L"C:\\Menu\\Programs\\Acme\\Acme.lnk"] = link(ShortcutLink::Target::FileSystem, L"C:\\x\\acme.exe");
  files.shortcuts[L"C:\\Menu\\Programs\\Computer.lnk"] = link(ShortcutLink::Target::ShellItem, L"");
  files.shortcuts[L"C:\\Desk\\readme.lnk"] = link(ShortcutLink::Target::FileSystem, L"C:\\x\\gone readme.txt", L"x");
  files.shortcuts[L"C:\\Desk\\Sub\\deep.lnk"] = link(ShortcutLink::Target::FileSystem, L"C:\\x\\gone deep.exe");
  files.files[L"C:\\Menu\\Programs\\Startup\\notes.txt"] = "hello";
  files.files[L"C:\\Menu\\Programs\\Startup\\desktop.ini"] = "[.ShellClassInfo]";
  files.files[L"C:\\Menu\\Programs\\Startup\\damaged.lnk"] = "not a shortcut";
  files.tasksFolder = L"C:\\Tasks";
  files.files[L"C:\\Tasks\\Acme\\Updater"] =
      TaskFile(L"C:\\x\\gone-task.exe", L"", L"{5EFC7A11-0000-4000-8000-0000000000C1}");
  files.files[L"C:\\Tasks\\Tool"] = TaskFile(L"tool.exe", L"C:\\Tools", L"");
  files.files[L"C:\\Tasks\\notes.txt"] = "not a task";
  for (const wchar_t* path : {L"c:\\x\\acme.exe", L"c:\\menu\\programs\\startup\\notes.txt",
                              L"c:\\tools\\tool.exe"}) {
    machine.files.files.insert(path);
  }
  machine.files.folders.insert(L"c:\\tools");
  for (const wchar_t* text : {L"\"C:\\x\\gone agent.exe\" /tray", L"C:\\x\\gone agent.exe", L"C:\\x\\gone readme.txt",
                              L"C:\\x\\gone-task.exe", L"tool.exe"}) {
    machine.missing.insert(text);
  }

  const Scanned scan = Scan(machine, {L"shortcuts", L"tasks"});
  EXPECT_EQ(scan.status, 1);
  std::multiset<std::string> rows;
  for (const auto& row : scan.json["results"]) {
    EXPECT_EQ(row["view"], "file");
    rows.insert(row["key"].get<std::string>() + " | " + row["value_name"].get<std::string>() + " | " +
                row["checked_text"].get<std::string>() + " | " + row["verdict"].get<std::string>());
  }
  // The Startup folder below the Start Menu is read once, as itself; the
  // Desktop without its subfolders; a class id and a working folder of a
  // task each judged; a bare program found in the task's working folder.
  EXPECT_EQ(rows, (std::multiset<std::string>{
                      "C:\\Menu\\Programs\\Startup\\agent.lnk | target | \"C:\\x\\gone agent.exe\" /tray | missing",
                      "C:\\Menu\\Programs\\Startup\\notes.txt | file | C:\\Menu\\Programs\\Startup\\notes.txt | found",
                      "C:\\Menu\\Programs\\Startup\\damaged.lnk | unreadable |  | not-judged",
                      "C:\\Menu\\Programs\\Acme\\Acme.lnk | target | C:\\x\\acme.exe | found",
                      "C:\\Menu\\Programs\\Computer.lnk | shell item |  | not-judged",
                      "C:\\Desk\\readme.lnk | target | C:\\x\\gone readme.txt | missing",
                      "C:\\Tasks\\Acme\\Updater | Exec | C:\\x\\gone-task.exe | missing",
                      "C:\\Tasks\\Acme\\Updater | ComHandler | {5EFC7A11-0000-4000-8000-0000000000C1} | "
                      "class-not-registered",
                      "C:\\Tasks\\Tool | Exec | C:\\Tools\\tool.exe | found",
                      "C:\\Tasks\\Tool | WorkingDirectory | C:\\Tools | found",
                      "C:\\Tasks\\Tool | action |  | not-judged",
                  }));
  const auto& summary = scan.json["summary"];
  EXPECT_EQ(summary["missing"], 3);
  EXPECT_EQ(summary["classes_not_registered"], 1);
  EXPECT_EQ(summary["files_read"], 8);  // 6 items of the shortcut folders and 2 task files
  EXPECT_EQ(summary["files_unreadable"], 1);
  EXPECT_EQ(summary["files_not_tasks"], 1);
}

// A machine with several users (an offline installation's profiles): one
// registry for each, switched by BecomeUser.
class UsersMachine : public MemoryMachine {
 public:
  UsersMachine() : MemoryMachine(false) {}
  std::vector<std::wstring> UsersToScan() override { return users; }
  void BecomeUser(const std::wstring& user) override {
    current = user;
    became.push_back(user);
  }
  Registry& RegistryToScan() override { return current == L"bob" ? bob : registry; }

  std::vector<std::wstring> users{L"alice", L"bob"};
  MemoryRegistry bob;  // alice's is `registry`
  std::wstring current;
  std::vector<std::wstring> became;
};

TEST(ScanCommand, ReadsTheMachinesKeysOnceAndEachUsersOwnKeysNamingTheUser) {
  UsersMachine machine;
  const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  machine.missing = {L"C:\\gone\\machine.exe", L"C:\\gone\\alice.exe", L"C:\\gone\\bob.exe",
                     L"C:\\gone\\bob.dll"};
  // Both registries hold the machine's keys, as each user's view of the
  // installation does: they are read in the first pass only.
  for (MemoryRegistry* registry : {&machine.registry, &machine.bob}) {
    registry->Key(RootKey::LocalMachine, run).Text(L"machine", L"C:\\gone\\machine.exe");
  }
  machine.registry.Key(RootKey::CurrentUser, run).Text(L"alice", L"C:\\gone\\alice.exe");
  machine.bob.Key(RootKey::CurrentUser, run).Text(L"bob", L"C:\\gone\\bob.exe");
  // bob's own classes, read where they lie; the merged classes only in the
  // first user's pass.
  machine.bob.Key(RootKey::CurrentUser, std::wstring(L"Software\\Classes\\") + kClass).Text(L"", L"C:\\gone\\bob.dll");
  machine.bob.Key(RootKey::ClassesRoot, kClass).Text(L"", L"C:\\gone\\bob.dll");

  const Scanned scan = Scan(machine, {L"run", L"clsid"});
  EXPECT_EQ(scan.status, 1);
  EXPECT_EQ(machine.became, (std::vector<std::wstring>{L"alice", L"bob"}));
  EXPECT_EQ(scan.json["users"], nlohmann::json::array({"alice", "bob"}));
  std::multiset<std::string> rows;
  for (const auto& row : scan.json["results"]) {
    rows.insert(row["key"].get<std::string>() + "|" + row["text"].get<std::string>() + "|" +
                row["user"].get<std::string>());
  }
  const std::string hkcuRun = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  EXPECT_EQ(rows, (std::multiset<std::string>{
                      "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run|C:\\gone\\machine.exe|",
                      hkcuRun + "|C:\\gone\\alice.exe|alice",
                      hkcuRun + "|C:\\gone\\bob.exe|bob",
                      "HKCU\\Software\\Classes\\" + ToUtf8(kClass) + "|C:\\gone\\bob.dll|bob",
                  }));
  // The places are counted once, however many users' passes walk them.
  EXPECT_EQ(scan.json["summary"]["places"], 2);
}

// With one user the report is the one of a machine that names none.
TEST(ScanCommand, OneUserIsNotNamed) {
  UsersMachine machine;
  machine.users = {L"alice"};
  machine.missing = {L"C:\\gone\\alice.exe"};
  machine.registry.Key(RootKey::CurrentUser, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run")
      .Text(L"alice", L"C:\\gone\\alice.exe");
  const Scanned scan = Scan(machine, {L"run"});
  EXPECT_EQ(machine.became, (std::vector<std::wstring>{L"alice"}));
  EXPECT_FALSE(scan.json.contains("users"));
  ASSERT_EQ(scan.json["results"].size(), 1u);
  EXPECT_FALSE(scan.json["results"][0].contains("user"));
}

// --- An incomplete scan -------------------------------------------------------

// A machine that could not read parts of itself (an offline installation's
// hives), as Machine::NotRead says.
class IncompleteMachine : public MemoryMachine {
 public:
  IncompleteMachine() : MemoryMachine(false) {}
  std::vector<std::wstring> NotRead() override { return notRead; }
  std::vector<std::wstring> notRead;
};

struct Ran {
  int status;
  std::string out;
  std::string err;
};

Ran ScanAs(Machine& machine, const std::vector<std::wstring>& places, ReportFormat format) {
  StringOutput out, err;
  ProgressLine progress(err, false);
  Io io{out, err, progress};
  Options options;
  options.command = Command::Scan;
  options.json = format == ReportFormat::Json;
  options.csv = format == ReportFormat::Csv;
  options.places = places;
  const int status = RunScan(options, machine, io);
  return {status, out.bytes, err.bytes};
}

const wchar_t kServices[] = L"System\\CurrentControlSet\\Services";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(ScanCommand, APlaceOfWhichNothingCouldBeReadMakesTheScanIncomplete) {
  struct Case {
    const char* name;
    std::function<void(IncompleteMachine&)> plant;
    int status;
    std::vector<std::string> placesNotRead;
  };
  const Case cases[] = {
      {"services denied", [](IncompleteMachine& m) { m.registry.Key(RootKey::LocalMachine, kServices).Denied(); },
       kIncomplete, {"services"}},
      {"services cannot be opened",
       [](IncompleteMachine& m) { m.registry.Key(RootKey::LocalMachine, kServices).FailsToOpen(); }, kIncomplete,
       {"services"}},
      {"services cannot be listed",
       [](IncompleteMachine& m) { m.registry.Key(RootKey::LocalMachine, kServices).ListingCut(); }, kIncomplete,
       {"services"}},
      {"no services at all", [](IncompleteMachine&) {}, 0, {}},
      {"one service denied among those read",
       [](IncompleteMachine& m) {
         m.registry.Key(RootKey::LocalMachine, std::wstring(kServices) + L"\\Acme").Text(L"ImagePath", L"C:\\x\\acme.exe");
         m.registry.Key(RootKey::LocalMachine, std::wstring(kServices) + L"\\Other").Denied();
       },
       0, {}},
      {"services denied, and a Run entry missing",
       [](IncompleteMachine& m) {
         m.registry.Key(RootKey::LocalMachine, kServices).Denied();
         m.registry.Key(RootKey::LocalMachine, kRunKey).Text(L"gone", L"C:\\gone\\agent.exe");
         m.missing.insert(L"C:\\gone\\agent.exe");
       },
       1, {"services"}},
      {"the Tasks folder denied",
       [](IncompleteMachine& m) {
         m.placeFiles.tasksFolder = L"C:\\Tasks";
         m.placeFiles.deniedFolders.push_back(L"C:\\Tasks");
       },
       kIncomplete, {"tasks"}},
      {"every shortcut folder denied",
       [](IncompleteMachine& m) {
         m.placeFiles.folders = {{ShortcutFolderKind::Startup, true, L"C:\\Menu\\Programs\\Startup"}};
         m.placeFiles.deniedFolders.push_back(L"C:\\Menu\\Programs\\Startup");
       },
       kIncomplete, {"shortcuts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncompleteMachine machine;
    machine.files.files.insert(L"c:\\x\\acme.exe");
    c.plant(machine);
    const Ran json = ScanAs(machine, {L"services", L"run", L"tasks", L"shortcuts"}, ReportFormat::Json);
    EXPECT_EQ(json.status, c.status);
    const nlohmann::json summary = nlohmann::json::parse(json.out)["summary"];
    EXPECT_EQ(summary["complete"], c.placesNotRead.empty());
    EXPECT_EQ(summary["places_not_read"].get<std::vector<std::string>>(), c.placesNotRead);
    EXPECT_EQ(summary["not_read"].size(), c.placesNotRead.size());
    const Ran text = ScanAs(machine, {L"services", L"run", L"tasks", L"shortcuts"}, ReportFormat::Text);
    EXPECT_EQ(text.status, c.status);
    for (const std::string& place : c.placesNotRead) {
      EXPECT_NE(text.out.find("incomplete: place " + place + " not read: nothing it reads could be opened or listed\n"),
                std::string::npos)
          << text.out;
    }
    EXPECT_EQ(text.out.find("(the scan is incomplete)") != std::string::npos, !c.placesNotRead.empty()) << text.out;
  }
}

TEST(ScanCommand, WhatTheMachineCouldNotReadIsNamedInEveryFormat) {
  IncompleteMachine machine;
  machine.notRead = {L"hive SYSTEM (C:\\Windows\\System32\\config\\SYSTEM) not read: missing",
                     L"hive NTUSER.DAT (C:\\Users\\alice\\NTUSER.DAT) read in part: 3 keys and 1 value could not be "
                     L"reached"};
  machine.registry.Key(RootKey::LocalMachine, kRunKey).Text(L"tool", L"C:\\x\\acme.exe");
  machine.files.files.insert(L"c:\\x\\acme.exe");

  const Ran json = ScanAs(machine, {L"run"}, ReportFormat::Json);
  EXPECT_EQ(json.status, kIncomplete);
  const nlohmann::json summary = nlohmann::json::parse(json.out)["summary"];
  EXPECT_EQ(summary["complete"], false);
  EXPECT_EQ(summary["missing"], 0);
  EXPECT_EQ(summary["not_read"], nlohmann::json::array({ToUtf8(machine.notRead[0]), ToUtf8(machine.notRead[1])}));
  EXPECT_EQ(summary["places_not_read"], nlohmann::json::array());

  const Ran text = ScanAs(machine, {L"run"}, ReportFormat::Text);
  EXPECT_EQ(text.status, kIncomplete);
  EXPECT_NE(text.out.find("incomplete: hive SYSTEM (C:\\Windows\\System32\\config\\SYSTEM) not read: missing\n"
                          "incomplete: hive NTUSER.DAT (C:\\Users\\alice\\NTUSER.DAT) read in part: 3 keys and 1 "
                          "value could not be reached\n"
                          "0 missing in what could be read (the scan is incomplete); checked 1 value"),
            std::string::npos)
      << text.out;

  // CSV: the records alone on standard output, the summary on standard error.
  const Ran csv = ScanAs(machine, {L"run"}, ReportFormat::Csv);
  EXPECT_EQ(csv.status, kIncomplete);
  EXPECT_EQ(csv.out, "place,key,value_name,view,text,verdict,check,checked_text,id\r\n");
  EXPECT_NE(csv.err.find("incomplete: hive SYSTEM"), std::string::npos) << csv.err;

  // Something missing is still what the status says.
  machine.missing.insert(L"C:\\x\\gone.exe");
  machine.registry.Key(RootKey::LocalMachine, kRunKey).Text(L"gone", L"C:\\x\\gone.exe");
  EXPECT_EQ(ScanAs(machine, {L"run"}, ReportFormat::Json).status, 1);

  // A complete scan says so.
  machine.notRead.clear();
  const Ran complete = ScanAs(machine, {L"run"}, ReportFormat::Json);
  EXPECT_EQ(nlohmann::json::parse(complete.out)["summary"]["complete"], true);
  EXPECT_EQ(nlohmann::json::parse(complete.out)["summary"]["not_read"], nlohmann::json::array());
}

}  // namespace
}  // namespace host
