// refcheck-image's folder places, read inside an image: the
// shortcut folders where the installation's hives put them (User Shell
// Folders, then Shell Folders, then the defaults), shortcuts read from their
// bytes, the native Tasks folder (named in lower case, as a Wine prefix has
// it) under the name refcheck.exe shows, and nothing read through a link,
// least of all one out of the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/platform_offline.h"
#include "program.h"
#include "support/hives/test_image.h"

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A shortcut whose one target is LinkInfo's local path, with arguments.
std::string Shortcut(const std::string& target, const std::string& arguments = "") {
  std::string out;
  Put32(out, 0x4C);
  out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  Put32(out, arguments.empty() ? 0x02 : 0x22);
  Put32(out, 0x20);
  out += std::string(24, '\0');
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 1);
  out += std::string(12, '\0');
  const uint32_t base = 0x1C + 17;
  const uint32_t suffix = base + static_cast<uint32_t>(target.size()) + 1;
  for (uint32_t v : {suffix + 1, 0x1Cu, 1u, 0x1Cu, base, 0u, suffix, 17u, 3u, 0u, 0x10u}) Put32(out, v);
  out.push_back('\0');
  out += target + '\0' + '\0';
  if (!arguments.empty()) {
    out.push_back(static_cast<char>(arguments.size()));
    out.push_back('\0');
    out += arguments;
  }
  Put32(out, 0);
  return out;
}

const char* const kTask = R"(<?xml version="1.0" encoding="UTF-8"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <Actions Context="Author"><Exec><Command>C:\Gone\task.exe</Command></Exec></Actions>
</Task>
)";

constexpr const char16_t* kExplorer = u"Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr const char16_t* kUserExplorer = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
const std::string kCommonStartup = "ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp";

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunImage(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::istringstream in;
  const int status = image::RunImageProgram(args, in, out, err);
  return Outcome{status, out.str(), err.str()};
}

// key, value name, text, verdict of each CSV record (the texts here hold no
// comma or quote).
using Row = std::tuple<std::string, std::string, std::string, std::string>;
std::set<Row> Rows(const std::string& csv) {
  std::set<Row> rows;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::stringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    if (cells.size() >= 6) rows.insert({cells[1], cells[2], cells[4], cells[5]});
  }
  return rows;
}

class ImageFolderPlaces : public ::testing::TestWithParam<bool> {
 protected:
  ImageFolderPlaces() : image_(hives::TestImage::Windows(GetParam())) {
    // The common Startup folder from User Shell Folders, expanded; the
    // user's Start Menu from Shell Folders alone; the user's Startup by
    // default; the user's Desktop a link out of the image.
    // (A 32-bit program reads the machine's in its own view.)
    for (const char16_t* view : {u"", u"Wow6432Node\\"}) {
      image_.software.SetString(view + std::u16string(kExplorer) + u"\\User Shell Folders", u"Common StartUp",
                                u"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp",
                                hives::kRegExpandSz);
    }
    image_.user.SetString(std::u16string(kUserExplorer) + u"\\Shell Folders", u"Start Menu",
                          u"C:\\Users\\alice\\Menu");
    image_.AddFile(kCommonStartup + "/gone.lnk", Shortcut("C:\\Gone\\gone.exe"));
    image_.AddFile(kCommonStartup + "/notes.txt", "notes");
    image_.AddFile(kCommonStartup + "/desktop.ini", "[.ShellClassInfo]");
    // A subfolder of Startup: Start Menu entries, shortcuts only.
    image_.AddFile(kCommonStartup + "/Acme/sub.lnk", Shortcut("C:\\Gone\\sub.exe"));
    image_.AddFile(kCommonStartup + "/Acme/plain.txt", "not started");
    // Explorer, a 64-bit program on a 64-bit installation, looks in the
    // native System32: a file only in SysWOW64 is not the one it starts.
    const std::string native = "Windows/System32/", wow64 = GetParam() ? "Windows/SysWOW64/" : "Windows/System32/";
    image_.AddFile(wow64 + "zq-wow64only.exe");
    image_.AddFile(native + "zq-native.exe");
    image_.AddFile(native + "zq-both.exe");
    image_.AddFile(wow64 + "zq-both.exe");
    for (const char* name : {"zq-wow64only", "zq-native", "zq-both"}) {
      image_.AddFile(std::string("Users/alice/Menu/Programs/System/") + name + ".lnk",
                     Shortcut(std::string("C:\\Windows\\System32\\") + name + ".exe"));
    }
    image_.AddFile("Program Files/Acme/acme.exe");
    image_.AddFile("Users/alice/Menu/Programs/Acme/acme.lnk", Shortcut("C:\\Program Files\\Acme\\acme.exe", "/tray"));
    image_.AddFile("Users/alice/Menu/Programs/Acme/readme.txt", "not a shortcut");
    image_.AddFile("Users/alice/Menu/Programs/broken.lnk", "damaged");
    image_.AddFile("Users/alice/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup/user.lnk",
                   Shortcut("C:\\Gone\\user.exe"));
    // A folder of the image linked into the Start Menu: not entered.
    image_.AddFile("Elsewhere/linked.lnk", Shortcut("C:\\Gone\\linked.exe"));
    image_.AddSymlink("Users/alice/Menu/Programs/Linked", image_.Path("Elsewhere"));
    outside_ = std::make_unique<hives::TempFolder>();
    std::filesystem::create_directories(outside_->Path());
    std::ofstream(outside_->Path() + "/outside.lnk", std::ios::binary) << Shortcut("C:\\Gone\\outside.exe");
    image_.AddSymlink("Users/alice/Desktop", outside_->Path());
    image_.AddFile("Windows/System32/tasks/Acme/Update", kTask);
    image_.WriteHives();
  }
  ~ImageFolderPlaces() override { offline::UseImage(nullptr); }

  hives::TestImage image_;
  std::unique_ptr<hives::TempFolder> outside_;
};

TEST_P(ImageFolderPlaces, TheInstallationsFoldersAreReadInsideTheImage) {
  const Outcome run =
      RunImage({"scan", "--image", image_.Root(), "--user", "alice", "--place", "shortcuts,tasks", "--csv", "--all"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::set<Row> rows = Rows(run.out);
  const std::string startup = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
  const std::string tasks = GetParam() ? "C:\\Windows\\Sysnative\\Tasks" : "C:\\Windows\\system32\\Tasks";
  const std::set<Row> expected = {
      {startup + "\\gone.lnk", "target", "C:\\Gone\\gone.exe", "missing"},
      {startup + "\\notes.txt", "file", startup + "\\notes.txt", "found"},
      {startup + "\\Acme\\sub.lnk", "target", "C:\\Gone\\sub.exe", "missing"},
      {"C:\\Users\\alice\\Menu\\Programs\\System\\zq-wow64only.lnk", "target",
       "C:\\Windows\\System32\\zq-wow64only.exe", GetParam() ? "missing" : "found"},
      {"C:\\Users\\alice\\Menu\\Programs\\System\\zq-native.lnk", "target",
       "C:\\Windows\\System32\\zq-native.exe", "found"},
      {"C:\\Users\\alice\\Menu\\Programs\\System\\zq-both.lnk", "target", "C:\\Windows\\System32\\zq-both.exe",
       "found"},
      {"C:\\Users\\alice\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\user.lnk", "target",
       "C:\\Gone\\user.exe", "missing"},
      {"C:\\Users\\alice\\Menu\\Programs\\Acme\\acme.lnk", "target", "C:\\Program Files\\Acme\\acme.exe /tray",
       "found"},
      {"C:\\Users\\alice\\Menu\\Programs\\broken.lnk", "unreadable",
       "not a shell link (its header is not a shell link's)", "not-judged"},
      {tasks + "\\Acme\\Update", "Exec", "C:\\Gone\\task.exe", "missing"},
  };
  EXPECT_EQ(rows, expected) << run.out;
  // The linked folder is not entered, and nothing out of the image is read.
  EXPECT_EQ(run.out.find("linked.exe"), std::string::npos);
  EXPECT_EQ(run.out.find("outside"), std::string::npos);

  const Outcome json =
      RunImage({"scan", "--image", image_.Root(), "--user", "alice", "--place", "shortcuts,tasks", "--json"});
  EXPECT_NE(json.out.find("\"folders_not_entered\":1,"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"files_read\":10,"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"files_unreadable\":1,"), std::string::npos) << json.out;
}

INSTANTIATE_TEST_SUITE_P(Bits, ImageFolderPlaces, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Windows64" : "Windows32"; });

}  // namespace
