// The converter from Wine's registry files to hive files: the text format
// read in all its forms, the keys sorted into the hives Windows keeps, and
// the result read back through the offline registry as Wine would read it.
#include "support/hives/wine_registry.h"

#include <gtest/gtest.h>

#include "offline_fixture.h"

namespace {

using namespace offline_test;
using hives::WineRegistryFile;

const char kSystemReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Classes\\\\.txt] 1798089966\n"
    "#time=1dd9367469cd234\n"
    "@=\"txtfile\"\n"
    "\"Content Type\"=\"text/plain\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1798089967\n"
    "\"SystemRoot\"=\"C:\\\\windows\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\ProfileList\\\\S-1-5-21-0-0-0-1000] 1798089971\n"
    "\"ProfileImagePath\"=\"C:\\\\users\\\\root\"\n"
    "\n"
    "[Software\\\\Acme\\\\Strange \\\"name\\\" \\xd83c\\xdf0e]] 1798089971\n"
    "\"Path\"=str(2):\"%SystemRoot%\\\\system32\\\\acme.dll\"\n"
    "\"Multi\"=str(7):\"a\\0b\\0\"\n"
    "\"Quoted \\\"value\\\"\"=\"\\\"C:\\\\Program Files\\\\x.exe\\\" %1\"\n"
    "\"Data\"=hex:01,02,\\\n"
    "  03,ff\n"
    "\"Empty\"=hex:\n"
    "\"Odd\"=hex(ffff0007):03,00,00,00\n"
    "\"Flags\"=dword:0000002a\n"
    "\"Tab\"=\"a\\tb\\x00e9\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\Classes] 1798089962\n"
    "#link\n"
    "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,65,00,67,00,69,00,73,00,74,00,72,00,79,00,5c,00,4d,00,61,00,\\\n"
    "  63,00,68,00,69,00,6e,00,65,00,5c,00,53,00,6f,00,66,00,74,00,77,00,61,00,72,00,65,00,5c,00,\\\n"
    "  43,00,6c,00,61,00,73,00,73,00,65,00,73,00,5c,00,57,00,6f,00,77,00,36,00,34,00,33,00,32,00,\\\n"
    "  4e,00,6f,00,64,00,65,00\n"
    "\n"
    "[Software\\\\Classes\\\\Wow6432Node\\\\.txt] 1798089966\n"
    "@=\"txtfile32\"\n"
    "\n"
    "[Software\\\\Wine] 1798089966\n"
    "\n"
    "[System\\\\Select] 1798089967\n"
    "\"Current\"=dword:00000001\n"
    "\n"
    "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment] 1798089967\n"
    "\"PROCESSOR_ARCHITECTURE\"=\"AMD64\"\n"
    "\n"
    "[Hardware\\\\Description\\\\System] 1798089967\n"
    "\"Identifier\"=\"AT compatible\"\n";

const char kUserReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "[Environment] 1798089966\n"
    "\"TEMP\"=\"C:\\\\users\\\\root\\\\Temp\"\n"
    "\n"
    "[Software\\\\Classes] 1798090459\n"
    "\n"
    "[Software\\\\Classes\\\\.mine] 1798090459\n"
    "@=\"minefile\"\n"
    "\n"
    "[Volatile Environment] 1798089971\n"
    "\"APPDATA\"=\"C:\\\\users\\\\root\\\\AppData\\\\Roaming\"\n";

const hives::WineKey* FindKey(const WineRegistryFile& file, const std::u16string& path) {
  for (const hives::WineKey& key : file.keys) {
    if (key.path == path) return &key;
  }
  return nullptr;
}

const hives::WineValue* FindValue(const hives::WineKey& key, const std::u16string& name) {
  for (const hives::WineValue& value : key.values) {
    if (value.name == name) return &value;
  }
  return nullptr;
}

TEST(WineRegistry, EveryFormOfTheTextIsRead) {
  WineRegistryFile file;
  std::string error;
  ASSERT_TRUE(hives::ParseWineRegistry(kSystemReg, file, error)) << error;
  EXPECT_EQ(file.relativeTo, u"REGISTRY\\Machine");
  ASSERT_EQ(file.keys.size(), 10u);

  const hives::WineKey* txt = FindKey(file, u"Software\\Classes\\.txt");
  ASSERT_NE(txt, nullptr);
  ASSERT_NE(FindValue(*txt, u""), nullptr);
  EXPECT_EQ(FindValue(*txt, u"")->data, hives::StringData(u"txtfile"));

  const hives::WineKey* strange = FindKey(file, u"Software\\Acme\\Strange \"name\" \U0001F30E]");
  ASSERT_NE(strange, nullptr) << "escapes, a surrogate pair and a \"]\" in a key's name";
  struct Row {
    const char16_t* name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  const std::vector<uint8_t> multi = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
  const Row rows[] = {
      {u"Path", hives::kRegExpandSz, hives::StringData(u"%SystemRoot%\\system32\\acme.dll")},
      {u"Multi", hives::kRegMultiSz, multi},
      {u"Quoted \"value\"", hives::kRegSz, hives::StringData(u"\"C:\\Program Files\\x.exe\" %1")},
      {u"Data", hives::kRegBinary, {0x01, 0x02, 0x03, 0xFF}},
      {u"Empty", hives::kRegBinary, {}},
      {u"Odd", 0xFFFF0007u, {3, 0, 0, 0}},
      {u"Flags", hives::kRegDword, hives::DwordData(42)},
      {u"Tab", hives::kRegSz, hives::StringData(u"a\tb\u00e9")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    const hives::WineValue* value = FindValue(*strange, row.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, row.type);
    EXPECT_EQ(value->data, row.data);
  }
  const hives::WineKey* link = FindKey(file, u"Software\\Wow6432Node\\Classes");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->link);
  EXPECT_EQ(FindValue(*link, u"SymbolicLinkValue")->data.size(), 2 * std::u16string_view(u"\\Registry\\Machine\\Software\\Classes\\Wow6432Node").size());
}

TEST(WineRegistry, TextThatIsNotTheFormatSaysWhere) {
  struct Row {
    const char* text;
    const char* error;
  };
  const Row rows[] = {
      {"REGEDIT4\n", "line 1: not a Wine registry file"},
      {"WINE REGISTRY Version 2\n\"a\"=\"b\"\n", "line 2: a value before any key"},
      {"WINE REGISTRY Version 2\n[k] 1\n\"a\"=dword:xyz\n", "line 3: data that cannot be read"},
      {"WINE REGISTRY Version 2\n[k] 1\n\"a\"=\"unclosed\n", "line 3: data that cannot be read"},
      {"WINE REGISTRY Version 2\n[k] 1\n\"a=\"b\"\n", "line 3: "},
      {"WINE REGISTRY Version 2\n[k 1\n", "line 2: a key without its closing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    WineRegistryFile file;
    std::string error;
    EXPECT_FALSE(hives::ParseWineRegistry(row.text, file, error));
    EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
  }
}

class WinePrefixImage : public ::testing::Test {
 protected:
  ~WinePrefixImage() override { offline::UseImage(nullptr); }
  hives::TestImage image_;
};

TEST_F(WinePrefixImage, TheConvertedHivesReadAsTheRegistryTheyCameFrom) {
  WineRegistryFile system, user;
  std::string error;
  ASSERT_TRUE(hives::ParseWineRegistry(kSystemReg, system, error)) << error;
  ASSERT_TRUE(hives::ParseWineRegistry(kUserReg, user, error)) << error;
  hives::PrefixHives converted = hives::ConvertWineRegistry(system, user);
  EXPECT_EQ(converted.userSid, u"S-1-5-21-0-0-0-1000");
  EXPECT_EQ(converted.keysLeftOut, 1u) << "Hardware";

  image_.AddFolder("windows/system32/config");
  image_.AddFolder("windows/syswow64");
  image_.AddFolder("users/root/AppData/Local/Microsoft/Windows");
  ASSERT_TRUE(converted.software.Write(image_.Path("windows/system32/config/SOFTWARE"), &error)) << error;
  ASSERT_TRUE(converted.system.Write(image_.Path("windows/system32/config/SYSTEM"), &error)) << error;
  ASSERT_TRUE(converted.user.Write(image_.Path("users/root/NTUSER.DAT"), &error)) << error;
  ASSERT_TRUE(converted.userClasses.Write(image_.Path("users/root/AppData/Local/Microsoft/Windows/UsrClass.dat"),
                                          &error))
      << error;

  offline::ImageOptions options;
  options.root = image_.Root();
  options.user = "root";
  std::shared_ptr<offline::Image> image = offline::Image::Open(options, error);
  ASSERT_NE(image, nullptr) << error;
  EXPECT_TRUE(image->Problems().empty());
  EXPECT_EQ(image->WindowsFolder(), u"C:\\windows");
  offline::UseImage(image);

  EXPECT_EQ(ReadString(kClassesRoot, u".txt", u"", kView64), u"txtfile");
  EXPECT_EQ(ReadString(kClassesRoot, u".txt", u"", kView32), u"txtfile32");
  EXPECT_EQ(ReadString(kLocalMachine, u"SOFTWARE\\Wow6432Node\\Classes\\.txt", u"", kView64), u"txtfile32")
      << "through the link key";
  EXPECT_EQ(ReadString(kCurrentUser, u"Environment", u"TEMP"), u"C:\\users\\root\\Temp");
  EXPECT_EQ(ReadString(kCurrentUser, u"Software\\Classes\\.mine", u""), u"minefile");
  EXPECT_EQ(ReadString(kLocalMachine, u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                       u"PROCESSOR_ARCHITECTURE"),
            u"AMD64") << "Wine keeps CurrentControlSet as a key of its own";

  platform::UniqueRegistryKey key;
  ASSERT_EQ(platform::RegOpenKeyEx(kLocalMachine, u"SOFTWARE\\Acme\\Strange \"name\" \U0001F30E]",
                                   offline::kKeyRead | kView64, key.Put()),
            platform::kErrorSuccess);
  uint32_t type = 0;
  uint32_t size = 0;
  ASSERT_EQ(platform::RegQueryValueEx(key.Get(), u"Odd", &type, nullptr, &size), platform::kErrorSuccess);
  EXPECT_EQ(type, 0xFFFF0007u);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(platform::RegQueryValueEx(key.Get(), u"Path", &type, nullptr, &size), platform::kErrorSuccess);
  EXPECT_EQ(type, hives::kRegExpandSz);

  char16_t buffer[256];
  EXPECT_GT(platform::ExpandEnvironmentStrings(u"%APPDATA%", buffer, 256), 0u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\users\\root\\AppData\\Roaming") << "from the Volatile Environment";
}

}  // namespace
