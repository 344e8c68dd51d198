// refcheck-image on the registry places of an installation whose system
// folders hold a file only in SysWOW64, one only in System32 and one in both:
// what only 64-bit programs read (a service's FailureCommand, LSA's
// packages, the machine's Run entries of either view, a class of the 64-bit
// view) is missing where they look, and what 32-bit programs read is not;
// on a 32-bit installation every one is there. And a program before a list
// in its arguments is judged alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

#include "platform/platform_offline.h"
#include "program.h"
#include "support/csv_fields.h"
#include "support/hives/test_image.h"

namespace {

// "verdict check" of each record, by its text.
std::map<std::string, std::string> VerdictsByText(const std::string& csv) {
  std::map<std::string, std::string> out;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> fields = test_support::CsvFields(line);
    if (fields.size() >= 8) out[fields[4]] = fields[5] + " " + fields[6];
  }
  return out;
}

class ImageReaders : public ::testing::TestWithParam<bool> {
 protected:
  ImageReaders() : image_(hives::TestImage::Windows(GetParam())) {
    const bool is64 = GetParam();
    const std::string wow64 = is64 ? "Windows/SysWOW64/" : "Windows/System32/";
    image_.AddFile(wow64 + "zqwow64.dll");
    image_.AddFile(wow64 + "zqwow64.exe");
    image_.AddFile("Windows/System32/zqnative.dll");
    image_.AddFile("Windows/System32/zqboth.dll");
    image_.AddFile(wow64 + "zqboth.dll");
    image_.AddFile("Windows/System32/drivers/etc/zqhosts");
    const std::u16string services = u"ControlSet001\\Services\\";
    image_.system.SetString(services + u"ZqWow64", u"FailureCommand", u"%SystemRoot%\\System32\\zqwow64.exe restart",
                            hives::kRegExpandSz);
    image_.system.SetString(services + u"ZqList", u"FailureCommand", u"C:\\Gone\\mrt.exe /S \"A=1.2;B=3.4\"");
    std::vector<uint8_t> packages;
    for (char16_t c : std::u16string(u"zqwow64\0\0", 9)) {
      packages.push_back(static_cast<uint8_t>(c & 0xFF));
      packages.push_back(static_cast<uint8_t>(c >> 8));
    }
    image_.system.SetValue(u"ControlSet001\\Control\\Lsa", u"Notification Packages", hives::kRegMultiSz, packages);
    image_.system.SetString(u"ControlSet001\\Control\\Print\\Monitors\\ZqBoth", u"Driver", u"zqboth.dll");
    image_.system.SetString(u"ControlSet001\\Control\\Print\\Monitors\\ZqEtc", u"Driver",
                            u"C:\\Windows\\System32\\drivers\\etc\\zqhosts");
    const std::u16string run = u"Microsoft\\Windows\\CurrentVersion\\Run";
    image_.software.SetString(run, u"Wow64 64", u"C:\\WINDOWS\\system32\\zqwow64.exe /tray");
    // What a 32-bit program reads (on a 32-bit installation, the one view).
    const std::u16string view32 = is64 ? u"Wow6432Node\\" : u"";
    image_.software.SetString(view32 + run, u"Wow64 32", u"C:\\WINDOWS\\system32\\zqwow64.exe /tray32");
    const std::u16string uninstall = u"Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zq";
    image_.software.SetString(view32 + uninstall, u"DisplayIcon", u"%SystemRoot%\\System32\\zqnative.dll,0");
    image_.software.SetString(uninstall, u"UninstallString", u"%SystemRoot%\\System32\\zqwow64.exe /uninstall");
    image_.WriteHives();
  }
  ~ImageReaders() override { offline::UseImage(nullptr); }

  hives::TestImage image_;
};

TEST_P(ImageReaders, WhoReadsAnEntryDecidesWhichSystemFolderHoldsItsFile) {
  std::ostringstream out, err;
  std::istringstream in;
  const int status = image::RunImageProgram({"scan", "--image", image_.Root(), "--user", "alice", "--place",
                                             "services,lsa-packages,print-monitors,run,uninstall", "--csv", "--all"},
                                            in, out, err);
  EXPECT_EQ(status, 1) << err.str();
  // Found by a 32-bit program, not by a 64-bit one.
  const std::string wow64Only = GetParam() ? "missing native-reader" : "found library";
  const std::map<std::string, std::string> expected = {
      {"%SystemRoot%\\System32\\zqwow64.exe restart", wow64Only},
      {"zqwow64", wow64Only},
      {"C:\\WINDOWS\\system32\\zqwow64.exe /tray", wow64Only},
      // Explorer, a 64-bit program, starts the 32-bit view's Run entries too.
      {"C:\\WINDOWS\\system32\\zqwow64.exe /tray32", wow64Only},
      {"%SystemRoot%\\System32\\zqwow64.exe /uninstall", wow64Only},
      // Read by 32-bit programs, a file only in the native folder is there.
      {"%SystemRoot%\\System32\\zqnative.dll,0", GetParam() ? "found sysnative" : "found library"},
      {"zqboth.dll", "found library"},
      {"C:\\Windows\\System32\\drivers\\etc\\zqhosts", "found library"},
      {"C:\\Gone\\mrt.exe /S \"A=1.2;B=3.4\"", "missing program-alone"},
  };
  const std::map<std::string, std::string> verdicts = VerdictsByText(out.str());
  for (const auto& [text, verdict] : expected) {
    SCOPED_TRACE(text);
    ASSERT_EQ(verdicts.count(text), 1u) << out.str();
    EXPECT_EQ(verdicts.at(text), verdict);
  }
}

INSTANTIATE_TEST_SUITE_P(Bits, ImageReaders, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Windows64" : "Windows32"; });

}  // namespace
