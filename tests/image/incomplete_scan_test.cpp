// refcheck-image scan of installations whose hives could not all be read: a
// hive missing, damaged or cut short makes the scan incomplete (exit status
// 3 when nothing read is missing), what was not read is named in every
// format, and what survives of a hive cut short is still scanned.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

#include "commands.h"
#include "platform/platform_offline.h"
#include "program.h"
#include "support/hives/hive_layout.h"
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

constexpr int kServices = 120;

class IncompleteImage : public ::testing::Test {
 protected:
  IncompleteImage() : image_(hives::TestImage::Windows(true)) {
    // Many services, each with an image that is there, so that a SYSTEM
    // hive cut short still holds some of them.
    for (int i = 0; i < kServices; ++i) {
      const std::string name = "Service" + std::to_string(1000 + i);
      image_.AddFile("Windows/System32/drivers/" + name + ".sys");
      image_.system.SetString(u"ControlSet001\\Services\\" + std::u16string(name.begin(), name.end()), u"ImagePath",
                              u"System32\\drivers\\" + std::u16string(name.begin(), name.end()) + u".sys", 2);
    }
    image_.WriteHives();
  }
  ~IncompleteImage() override { offline::UseImage(nullptr); }

  Outcome Scan(const std::string& format, bool all = false) const {
    std::vector<std::string> args{"scan", "--image", image_.Root(), "--user", "alice", "--place", "services,run"};
    if (!format.empty()) args.push_back(format);
    if (all) args.push_back("--all");
    return RunProgram(args);
  }
  std::string SystemFile() const { return image_.Path("Windows/System32/config/SYSTEM"); }

  hives::TestImage image_;
};

TEST_F(IncompleteImage, ASoundImageIsComplete) {
  const Outcome run = Scan("--json");
  EXPECT_EQ(run.status, 0) << run.err;
  const auto summary = nlohmann::json::parse(run.out)["summary"];
  EXPECT_EQ(summary["complete"], true);
  EXPECT_EQ(summary["values_checked"], kServices);
}

TEST_F(IncompleteImage, AHiveThatCouldNotBeReadIsNamedAndTheScanIsIncomplete) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> damage;
    const char* why;
  };
  const Case cases[] = {
      {"missing", [](const std::string& file) { std::remove(file.c_str()); }, "not read: missing"},
      {"damaged header",
       [](const std::string& file) {
         std::vector<uint8_t> bytes = hives::ReadBytes(file);
         bytes[hives::kChecksumOffset] ^= 0x5A;
         hives::WriteBytes(file, bytes);
       },
       "not read: damaged header"},
      {"not a hive", [](const std::string& file) { hives::WriteBytes(file, std::vector<uint8_t>(9000, 'x')); },
       "not read: not a registry hive"},
      {"a SAM in its place",
       [](const std::string& file) {
         hives::HiveTree sam;
         sam.SetDword(u"SAM\\Domains\\Account", u"F", 1);
         sam.Write(file);
       },
       "not read: holds SAM, not SYSTEM (its root holds SAM)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_.WriteHives();
    c.damage(SystemFile());
    const Outcome json = Scan("--json");
    EXPECT_EQ(json.status, host::kIncomplete) << json.err;
    const auto summary = nlohmann::json::parse(json.out)["summary"];
    EXPECT_EQ(summary["complete"], false);
    ASSERT_EQ(summary["not_read"].size(), 2u) << summary.dump();
    EXPECT_EQ(summary["not_read"][0].get<std::string>().rfind(
                  std::string("hive SYSTEM (C:\\Windows\\System32\\config\\SYSTEM) ") + c.why, 0),
              0u)
        << summary["not_read"][0];
    // The keys of the hive are not taken for absent: the place that reads
    // nothing else is named too.
    EXPECT_EQ(summary["places_not_read"], nlohmann::json::array({"services"}));
    EXPECT_EQ(summary["not_read"][1], "place services not read: nothing it reads could be opened or listed");

    const Outcome text = Scan("");
    EXPECT_EQ(text.status, host::kIncomplete);
    EXPECT_NE(text.out.find(std::string("incomplete: hive SYSTEM (C:\\Windows\\System32\\config\\SYSTEM) ") + c.why),
              std::string::npos)
        << text.out;
    const Outcome csv = Scan("--csv");
    EXPECT_EQ(csv.status, host::kIncomplete);
    EXPECT_NE(csv.err.find("incomplete: hive SYSTEM"), std::string::npos) << csv.err;
  }
}

TEST_F(IncompleteImage, AUsersHiveThatCouldNotBeReadMakesTheScanIncomplete) {
  std::remove(image_.Path("Users/alice/NTUSER.DAT").c_str());
  const Outcome run = Scan("--json");
  EXPECT_EQ(run.status, host::kIncomplete) << run.err;
  const auto summary = nlohmann::json::parse(run.out)["summary"];
  ASSERT_GE(summary["not_read"].size(), 1u);
  EXPECT_EQ(summary["not_read"][0], "hive NTUSER.DAT (C:\\Users\\alice\\NTUSER.DAT) not read: missing");
  EXPECT_EQ(summary["values_checked"], kServices);  // the machine's keys are all read
}

// A SYSTEM hive cut short: exactly the services whose cells all lie before
// the cut are scanned (Select, written last, is lost with the cut, so the
// highest control set is read), each found as it was; the rest is counted,
// and the scan is incomplete.
TEST_F(IncompleteImage, WhatSurvivesOfASystemHiveCutShortIsScanned) {
  const std::vector<uint8_t> sound = hives::ReadBytes(SystemFile());
  std::vector<std::pair<size_t, std::string>> services;  // what each needs, its key
  for (const auto& [where, cells] : hives::ValuesAndTheirCells(SystemFile())) {
    if (where.second == "ImagePath") services.emplace_back(cells.needsUpTo, where.first);
  }
  ASSERT_EQ(services.size(), static_cast<size_t>(kServices));
  std::sort(services.begin(), services.end());
  for (size_t share : {10, 45, 90}) {
    // In the cell after the last service that survives.
    const size_t cut = services[services.size() * share / 100].first - 3;
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::set<std::string> expected;
    for (const auto& [needs, key] : services) {
      if (needs <= cut) expected.insert("HKLM\\System\\CurrentControlSet\\Services" + key.substr(key.rfind('\\')));
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), services.size());
    ASSERT_TRUE(hives::WriteBytes(SystemFile(), std::vector<uint8_t>(sound.begin(), sound.begin() + cut)));
    const Outcome run = Scan("--json", true);
    EXPECT_EQ(run.status, host::kIncomplete) << run.err;
    EXPECT_NE(run.err.find("cut short: " + std::to_string(cut) + " of the " + std::to_string(sound.size())),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("is read, the highest control set the hive holds"), std::string::npos) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    std::set<std::string> found;
    for (const auto& row : report["results"]) {
      EXPECT_EQ(row["verdict"], "found") << row.dump();
      found.insert(row["key"].get<std::string>());
    }
    EXPECT_EQ(found, expected);
    const auto& summary = report["summary"];
    EXPECT_EQ(summary["missing"], 0);
    ASSERT_GE(summary["not_read"].size(), 1u);
    EXPECT_EQ(summary["not_read"][0].get<std::string>().rfind(
                  "hive SYSTEM (C:\\Windows\\System32\\config\\SYSTEM) read in part: ", 0),
              0u)
        << summary["not_read"][0];
  }
  // The image is never written.
  EXPECT_EQ(hives::ReadBytes(SystemFile()).size(), services[services.size() * 90 / 100].first - 3);
}

}  // namespace
