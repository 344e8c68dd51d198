// refcheck-image scan on an image of two profiles: the machine's keys read
// once, each user's own keys (HKCU, and the user's classes) in that user's
// pass and judged in that user's environment, every row naming its user;
// with --user one profile, and the report refcheck.exe gives, without the
// user's field.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/platform_offline.h"
#include "program.h"
#include "support/hives/test_image.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunProgram(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::istringstream in;
  const int status = image::RunImageProgram(args, in, out, err);
  return Outcome{status, out.str(), err.str()};
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + separator.size();
  }
}

// key, value name, verdict, user: of every CSV record (the planted texts
// hold no comma or quote).
using Finding = std::tuple<std::string, std::string, std::string, std::string>;

std::set<Finding> Findings(const std::string& csv, std::string& header) {
  std::vector<std::string> lines = Split(csv, "\r\n");
  header = lines.empty() ? std::string() : lines.front();
  std::set<Finding> findings;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::vector<std::string> cells = Split(lines[i], ",");
    // The user's column stands before the id, the last.
    findings.insert({cells.at(1), cells.at(2), cells.at(5), cells.size() > 9 ? cells.at(8) : "-"});
  }
  return findings;
}

constexpr const char16_t* kRun = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char16_t* kHook = u"CLSID\\{0D1E0D1E-0000-4000-8000-000000000001}\\InprocServer32";

class ImageScan : public ::testing::Test {
 protected:
  ImageScan() : image_(hives::TestImage::Windows(true)) {
    image_.AddFolder("Users/bob/AppData/Local/Microsoft/Windows");
    image_.AddFolder("Users/bob/AppData/Roaming");
    image_.AddFile("Users/alice/AppData/Roaming/Acme/tool.exe");
    image_.software.SetString(u"Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1-2-3-1002",
                              u"ProfileImagePath", u"%SystemDrive%\\Users\\bob", 2);
    image_.software.SetString(u"Microsoft\\Windows\\CurrentVersion\\Run", u"MachineGone", u"C:\\Gone\\machine.exe");
    // The same text in both users' Run keys: only alice has the program.
    image_.user.SetString(kRun, u"Tool", u"%APPDATA%\\Acme\\tool.exe");
    image_.userClasses.SetString(kHook, u"", u"C:\\Gone\\alicehook.dll");
    image_.WriteHives();
    hives::HiveTree bob, bobClasses;
    bob.SetString(kRun, u"Tool", u"%APPDATA%\\Acme\\tool.exe");
    bobClasses.SetString(kHook, u"", u"C:\\Gone\\bobhook.dll");
    EXPECT_TRUE(bob.Write(image_.Path("Users/bob/NTUSER.DAT")));
    EXPECT_TRUE(bobClasses.Write(image_.Path("Users/bob/AppData/Local/Microsoft/Windows/UsrClass.dat")));
  }
  ~ImageScan() override { offline::UseImage(nullptr); }

  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args{"scan", "--image", image_.Root(), "--place", "run,clsid"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  hives::TestImage image_;
};

const std::string kHkcuRun = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kMachineRun = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST_F(ImageScan, EveryProfileIsScannedAndEachRowNamesItsUser) {
  const Outcome run = RunProgram(Args({"--csv", "--all"}));
  EXPECT_EQ(run.status, 1) << run.err;
  std::string header;
  const std::set<Finding> findings = Findings(run.out, header);
  EXPECT_EQ(header, "place,key,value_name,view,text,verdict,check,checked_text,user,id");
  const Finding expected[] = {
      {kMachineRun, "MachineGone", "missing", ""},
      {kHkcuRun, "Tool", "found", "alice"},
      {kHkcuRun, "Tool", "missing", "bob"},
      {"HKCR\\CLSID\\{0D1E0D1E-0000-4000-8000-000000000001}\\InprocServer32", "", "missing", "alice"},
      {"HKCU\\Software\\Classes\\CLSID\\{0D1E0D1E-0000-4000-8000-000000000001}\\InprocServer32", "", "missing",
       "bob"},
  };
  for (const Finding& finding : expected) {
    SCOPED_TRACE(std::get<0>(finding) + " " + std::get<3>(finding));
    EXPECT_EQ(findings.count(finding), 1u) << run.out;
  }
  // The machine's keys once: not again in bob's pass.
  EXPECT_EQ(std::count_if(findings.begin(), findings.end(),
                          [](const Finding& f) { return std::get<1>(f) == "MachineGone"; }),
            1);
  // bob's classes are not read as alice's, nor alice's as bob's.
  EXPECT_EQ(run.out.find("bobhook.dll,missing,library,C:\\Gone\\bobhook.dll,alice"), std::string::npos);
}

TEST_F(ImageScan, TheUserIsNamedInTextAndJson) {
  Outcome run = RunProgram(Args({}));
  EXPECT_NE(run.out.find("missing  run  [shared]  user bob  " + kHkcuRun + "  \"Tool\" = %APPDATA%\\Acme\\tool.exe  [id "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("]  " + kMachineRun + "  \"MachineGone\""), std::string::npos) << run.out;
  run = RunProgram(Args({"--json"}));
  EXPECT_NE(run.out.find("\"views\":[\"32\",\"64\"],\"users\":[\"alice\",\"bob\"],\"results\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"verdict\":\"missing\",\"check\":\"library\",\"id\":\""), std::string::npos);
  EXPECT_NE(run.out.find("\",\"user\":\"bob\"}"), std::string::npos);
}

TEST_F(ImageScan, OneUserGivesTheReportOfRefcheckExe) {
  const Outcome run = RunProgram(Args({"--csv", "--user", "bob"}));
  EXPECT_EQ(run.status, 1);
  std::string header;
  const std::set<Finding> findings = Findings(run.out, header);
  EXPECT_EQ(header, "place,key,value_name,view,text,verdict,check,checked_text,id");
  EXPECT_EQ(findings.count({kHkcuRun, "Tool", "missing", "-"}), 1u) << run.out;
  EXPECT_EQ(findings.count({"HKCR\\CLSID\\{0D1E0D1E-0000-4000-8000-000000000001}\\InprocServer32", "", "missing",
                            "-"}),
            1u);
  EXPECT_EQ(run.out.find("alicehook"), std::string::npos);
  EXPECT_EQ(RunProgram(Args({"--user", "alice", "--place", "run"})).out.find("Tool"), std::string::npos);
}

TEST_F(ImageScan, AUserWhoseHiveIsGoneIsReportedAndTheOthersAreScanned) {
  image_.Remove("Users/bob/NTUSER.DAT");
  const Outcome run = RunProgram(Args({"--csv"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("refcheck-image: NTUSER.DAT (C:\\Users\\bob\\NTUSER.DAT): missing\n"), std::string::npos)
      << run.err;
  std::string header;
  const std::set<Finding> findings = Findings(run.out, header);
  EXPECT_EQ(findings.count({kMachineRun, "MachineGone", "missing", ""}), 1u) << run.out;
  EXPECT_EQ(run.out.find(",Tool,"), std::string::npos);
}

}  // namespace

namespace {

// The places are the program's own: listing them needs no image, and the
// help names refcheck-image.
TEST(ImageScanCommandLine, ThePlacesAreListedWithoutAnImage) {
  const Outcome list = RunProgram({"scan", "--list-places", "--quiet"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("clsid"), std::string::npos) << list.out;
  const Outcome scan = RunProgram({"scan"});
  EXPECT_EQ(scan.status, 2);
  EXPECT_EQ(scan.err, "refcheck-image: scan needs --image FOLDER, the mounted Windows volume\n");
  const Outcome unknown = RunProgram({"scan", "--image", "/nonexistent", "--place", "nowhere"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown place 'nowhere' (see refcheck-image scan --list-places)"), std::string::npos)
      << unknown.err;
}

// A scan's summary without what changes from run to run.
nlohmann::json Untimed(nlohmann::json summary) {
  summary.erase("seconds");
  summary.erase("values_per_second");
  return summary;
}

TEST_F(ImageScan, JsonLinesAreTheJsonDocumentALineAtATime) {
  for (const char* all : {"--all", "--quiet"}) {
    SCOPED_TRACE(all);
    const Outcome whole = RunProgram(Args({"--json", all}));
    const Outcome lines = RunProgram(Args({"--jsonl", all}));
    EXPECT_EQ(lines.status, whole.status);
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(lines.err, "");
    const nlohmann::json document = nlohmann::json::parse(whole.out);
    // Each line one object: the head first, then the results, the summary last.
    std::vector<std::string> texts = Split(lines.out, "\n");
    ASSERT_EQ(texts.back(), "");
    texts.pop_back();
    ASSERT_GE(texts.size(), 3u);
    nlohmann::json rebuilt = nlohmann::json::object();
    rebuilt["results"] = nlohmann::json::array();
    for (size_t i = 0; i < texts.size(); ++i) {
      nlohmann::json line = nlohmann::json::parse(texts[i]);
      const std::string record = line.at("record");
      line.erase("record");
      const std::string expected = i == 0 ? "head" : i + 1 == texts.size() ? "summary" : "results";
      EXPECT_EQ(record, expected) << texts[i];
      if (record == "head") {
        rebuilt.update(line);
      } else if (record == "results") {
        rebuilt["results"].push_back(line);
      } else {
        rebuilt["summary"] = Untimed(line);
      }
    }
    nlohmann::json untimed = document;
    untimed["summary"] = Untimed(untimed["summary"]);
    EXPECT_EQ(rebuilt, untimed);
    EXPECT_EQ(document["results"].size(), texts.size() - 2);
  }
}

TEST_F(ImageScan, ABaselineLeavesExactlyTheNewFindingsAndTheStatusFollowsThem) {
  for (const char* saveAs : {"--json", "--jsonl"}) {
    SCOPED_TRACE(saveAs);
    const std::string saved = image_.Path("saved.report");
    const Outcome first = RunProgram(Args({saveAs}));
    ASSERT_EQ(first.status, 1);
    std::ofstream(saved, std::ios::binary) << first.out;
    // Nothing new: nothing reported, status 0, the four set aside.
    Outcome run = RunProgram(Args({"--baseline", saved, "--csv"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::string header;
    EXPECT_EQ(Findings(run.out, header).size(), 0u) << run.out;
    EXPECT_NE(run.err.find("0 missing, 4 set aside as in the baseline; "), std::string::npos) << run.err;
  }
  // A new finding in alice's Run key, and one in the machine's; bob's
  // hook and the old Tool findings stay in the baseline.
  const std::string saved = image_.Path("saved.report");
  image_.user.SetString(kRun, u"Fresh", u"C:\\Gone\\fresh.exe");
  image_.software.SetString(u"Microsoft\\Windows\\CurrentVersion\\Run", u"MachineFresh", u"C:\\Gone\\m.exe");
  image_.WriteHives();
  const Outcome run = RunProgram(Args({"--baseline", saved, "--csv"}));
  EXPECT_EQ(run.status, 1) << run.err;
  std::string header;
  EXPECT_EQ(Findings(run.out, header), (std::set<Finding>{{kHkcuRun, "Fresh", "missing", "alice"},
                                                           {kMachineRun, "MachineFresh", "missing", ""}}))
      << run.out;
  EXPECT_NE(run.err.find("2 missing, 4 set aside as in the baseline; "), std::string::npos) << run.err;
  // A report of check is no baseline; a missing file is told.
  const std::string check = image_.Path("check.report");
  std::ofstream(check, std::ios::binary) << "{\"command\":\"check\",\"results\":[]}\n";
  EXPECT_EQ(RunProgram(Args({"--baseline", check})).err,
            "refcheck-image: baseline " + check + " is no JSON report of a scan (refcheck scan --json or --jsonl)\n");
  const Outcome none = RunProgram(Args({"--baseline", image_.Path("none.report")}));
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("none.report"), std::string::npos) << none.err;
}

TEST(ImageScanCommandLine, TheHeadNamesTheFormatAndTheProgramsVersion) {
  const Outcome text = RunProgram({"--version"});
  ASSERT_EQ(text.out.rfind("refcheck-image ", 0), 0u) << text.out;
  const std::string version = text.out.substr(15, text.out.size() - 16);
  for (const char* form : {"--json", "--jsonl"}) {
    const Outcome json = RunProgram({"--version", form});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line";
    const nlohmann::json head = nlohmann::json::parse(json.out);
    EXPECT_EQ(head["command"], "version");
    EXPECT_EQ(head["format_version"], 1);
    EXPECT_EQ(head["program"], "refcheck-image");
    EXPECT_EQ(head["program_version"], version);
  }
  const Outcome places = RunProgram({"scan", "--list-places", "--json"});
  const nlohmann::json list = nlohmann::json::parse(places.out);
  EXPECT_EQ(list["format_version"], 1);
  EXPECT_EQ(list["program_version"], version);
  EXPECT_EQ(RunProgram({"scan", "--json", "--jsonl"}).err,
            "refcheck-image: --json, --jsonl and --csv exclude each other\n");
}

TEST(ImageScanCommandLine, ATypoGetsTheNameMeantAndTheCommandsHelp) {
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"scna", "--image", "/nonexistent"},
       "refcheck-image: unknown command 'scna': did you mean scan? (see refcheck-image --help)\n"},
      {{"scan", "--palce", "run"},
       "refcheck-image: unknown option '--palce': did you mean --place? (see refcheck-image scan --help)\n"},
      {{"--imgae", "/x", "info"},
       "refcheck-image: unknown option '--imgae': did you mean --image? (see refcheck-image info --help)\n"},
      {{"check", "--frobnicate", "x"}, "refcheck-image: unknown option '--frobnicate' (see refcheck-image check --help)\n"},
      {{"scan", "--image", "/nonexistent", "--place", "rnu"},
       "refcheck-image: unknown place 'rnu': did you mean run? (see refcheck-image scan --list-places)\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = RunProgram(c.args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
