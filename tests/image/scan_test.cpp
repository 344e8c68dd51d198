// refcheck-image scan on an image of two profiles: the machine's keys read
// once, each user's own keys (HKCU, and the user's classes) in that user's
// pass and judged in that user's environment, every row naming its user;
// with --user one profile, and the report refcheck.exe gives, without the
// user's field.
#include <gtest/gtest.h>

#include <algorithm>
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
    findings.insert({cells.at(1), cells.at(2), cells.at(5), cells.size() > 8 ? cells.at(8) : "-"});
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
  EXPECT_EQ(header, "place,key,value_name,view,text,verdict,check,checked_text,user");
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
  EXPECT_NE(run.out.find("missing  run  [shared]  user bob  " + kHkcuRun + "  \"Tool\" = %APPDATA%\\Acme\\tool.exe\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("]  " + kMachineRun + "  \"MachineGone\""), std::string::npos) << run.out;
  run = RunProgram(Args({"--json"}));
  EXPECT_NE(run.out.find("\"views\":[\"32\",\"64\"],\"users\":[\"alice\",\"bob\"],\"results\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"verdict\":\"missing\",\"check\":\"library\",\"user\":\"bob\"}"), std::string::npos);
}

TEST_F(ImageScan, OneUserGivesTheReportOfRefcheckExe) {
  const Outcome run = RunProgram(Args({"--csv", "--user", "bob"}));
  EXPECT_EQ(run.status, 1);
  std::string header;
  const std::set<Finding> findings = Findings(run.out, header);
  EXPECT_EQ(header, "place,key,value_name,view,text,verdict,check,checked_text");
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

}  // namespace
