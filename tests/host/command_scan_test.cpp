// The scan command on a machine held in memory: the place table walked over
// a registry in memory, the library replaced by a list of missing texts that
// counts what it is asked, the files by a list of those that exist. What the
// report says, and that the library is asked once per text however many
// keys and views hold it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>

#include "commands.h"
#include "host/memory_registry.h"
#include "scan_places.h"
#include "host/string_output.h"
#include "text.h"

namespace host {
namespace {

// Files as a set of paths that exist (compared without ASCII case), an
// environment without variables.
class SetOfFiles : public FileLookup {
 public:
  PathKind Kind(const std::wstring& path) const override {
    return files.count(ToLowerAscii(path)) ? PathKind::File : PathKind::Nothing;
  }
  bool IsNetworkDrive(const std::wstring&) const override { return false; }
  std::wstring Expand(const std::wstring& text) const override { return text; }
  std::optional<std::wstring> Variable(const std::wstring&) const override { return std::nullopt; }
  std::wstring SystemFolder() const override { return L"C:\\windows\\system32"; }
  std::wstring WindowsFolder() const override { return L"C:\\windows"; }

  std::set<std::wstring> files;  // lower case
};

class MemoryMachine : public Machine {
 public:
  explicit MemoryMachine(bool wow64) : wow64_(wow64) {}
  LibraryCheck CheckPathReference() override {
    return [this](const wchar_t* text) {
      ++asked[text];
      return missing.count(text) == 0;
    };
  }
  bool IsWow64() override { return wow64_; }
  Registry& RegistryToScan() override { return registry; }
  const FileLookup& Files() override { return files; }

  MemoryRegistry registry;
  SetOfFiles files;
  std::set<std::wstring> missing;
  std::map<std::wstring, int> asked;

 private:
  bool wow64_;
};

struct Scanned {
  int status;
  nlohmann::json json;
};

Scanned Scan(MemoryMachine& machine, std::vector<std::wstring> places = {}) {
  StringOutput out, err;
  ProgressLine progress(err, true);
  Io io{out, err, progress};
  Options options;
  options.command = Command::Scan;
  options.json = true;
  options.all = true;
  options.places = std::move(places);
  const int status = RunScan(options, machine, io);
  EXPECT_EQ(err.bytes, "");
  return {status, nlohmann::json::parse(out.bytes)};
}

const wchar_t kClass[] = L"CLSID\\{5EFC7A11-0000-4000-8000-000000000001}\\InprocServer32";

TEST(ScanCommand, AsksTheLibraryOncePerTextWhicheverKeysAndViewsHoldIt) {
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
  // Judged in three contexts (the 32-bit view; what 64-bit programs read; a
  // command line), asked once.
  EXPECT_EQ(scan.json["summary"]["distinct_texts"], 3);
  EXPECT_EQ(machine.asked[gone], 1);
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

}  // namespace
}  // namespace host
