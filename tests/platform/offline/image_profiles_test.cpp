// The profiles of an installation (image_profiles.h): ProfileList's, and
// when it cannot be read the profile folders, said so; a scan then still
// reads each of those users.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "offline_fixture.h"
#include "program.h"

namespace {

using namespace offline_test;

constexpr const char16_t* kRun = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class Profiles : public OfflineTest {
 protected:
  Profiles() {
    // bob and carol have profile folders with hives; Public, Default and
    // a folder without a hive are no users.
    hives::HiveTree bob;
    bob.SetString(kRun, u"Tool", u"C:\\Gone\\bob.exe");
    image_.AddFolder("Users/bob");
    EXPECT_TRUE(bob.Write(image_.Path("Users/bob/NTUSER.DAT")));
    image_.AddFolder("Users/carol");
    EXPECT_TRUE(bob.Write(image_.Path("Users/carol/NTUSER.DAT")));
    image_.AddFile("Users/Default/NTUSER.DAT");
    image_.AddFile("Users/Public/NTUSER.DAT");
    image_.AddFolder("Users/nohive");
    image_.AddFile("Documents and Settings/olduser/NTUSER.DAT");
    image_.AddFile("Documents and Settings/LocalService/NTUSER.DAT");
    // ProfileList names alice and bob only.
    image_.software.SetString(u"Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1-2-3-1002",
                              u"ProfileImagePath", u"%SystemDrive%\\Users\\bob", hives::kRegExpandSz);
  }
};

TEST_F(Profiles, TheListNamesTheProfiles) {
  const auto image = Use(false);
  EXPECT_EQ(image->Profiles(), (std::vector<std::u16string>{u"alice", u"bob"}));
  EXPECT_TRUE(image->Problems().empty()) << image->Problems()[0];
}

TEST_F(Profiles, WithoutTheListTheFoldersAreTheProfilesAndThatIsSaid) {
  const std::vector<std::u16string> folders{u"alice", u"bob", u"carol", u"olduser"};
  const std::string note =
      "SOFTWARE's ProfileList cannot be read: the profiles are the folders of C:\\Users and C:\\Documents and "
      "Settings that hold an NTUSER.DAT (alice, bob, carol, olduser)";
  struct Case {
    const char* name;
    std::function<void(hives::TestImage&)> damage;
  };
  const Case cases[] = {
      {"SOFTWARE missing", [](hives::TestImage& i) { i.Remove("Windows/System32/config/SOFTWARE"); }},
      {"SOFTWARE damaged",
       [](hives::TestImage& i) {
         std::vector<uint8_t> bytes = hives::ReadBytes(i.Path("Windows/System32/config/SOFTWARE"));
         bytes[hives::kChecksumOffset] ^= 1;
         hives::WriteBytes(i.Path("Windows/System32/config/SOFTWARE"), bytes);
       }},
      {"no ProfileList",
       [](hives::TestImage& i) {
         i.software = hives::HiveTree();
         i.software.SetString(u"Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot", u"C:\\Windows");
         i.WriteHives();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image_.WriteHives();
    c.damage(image_);
    std::string error;
    const auto image = offline::Image::Open(image_.Options(false), error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->Profiles(), folders);
    const std::vector<std::string> problems = image->Problems();
    EXPECT_NE(std::find(problems.begin(), problems.end(), note), problems.end()) << problems.back();
  }
}

TEST_F(Profiles, AScanReadsEachProfileFoundAsAFolder) {
  image_.WriteHives();
  image_.Remove("Windows/System32/config/SOFTWARE");
  std::ostringstream out, err;
  std::istringstream in;
  const int status = image::RunImageProgram({"scan", "--image", image_.Root(), "--place", "run", "--json"},
                                            in, out, err);
  EXPECT_EQ(status, 1) << err.str();
  EXPECT_NE(err.str().find("refcheck-image: SOFTWARE's ProfileList cannot be read: the profiles are the folders"),
            std::string::npos)
      << err.str();
  const auto report = nlohmann::json::parse(out.str());
  EXPECT_EQ(report["users"], nlohmann::json::array({"alice", "bob", "carol", "olduser"}));
  std::set<std::string> missingFor;
  for (const auto& row : report["results"]) {
    if (row["verdict"] == "missing") missingFor.insert(row["user"].get<std::string>());
  }
  EXPECT_EQ(missingFor, (std::set<std::string>{"bob", "carol"}));
  // The SOFTWARE hive is still not read: the scan says so.
  EXPECT_EQ(report["summary"]["complete"], false);
}

}  // namespace
