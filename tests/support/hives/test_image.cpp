#include "support/hives/test_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace hives {
namespace {

std::string MakeTemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/refcheck-image-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

bool IsEmpty(const HiveTree& tree) { return tree.KeyCount() <= 1; }

}  // namespace

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

TempFolder::TempFolder() : path_(MakeTemporaryFolder()) {}
TempFolder::~TempFolder() { RemoveTree(path_); }

TestImage::TestImage() : root_(MakeTemporaryFolder()) {}

TestImage::~TestImage() {
  if (!root_.empty()) RemoveTree(root_);
}

TestImage::TestImage(TestImage&& other) noexcept
    : software(std::move(other.software)),
      system(std::move(other.system)),
      user(std::move(other.user)),
      userClasses(std::move(other.userClasses)),
      root_(std::move(other.root_)) {
  other.root_.clear();
}

std::string TestImage::Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

void TestImage::AddFolder(std::string_view relative) { std::filesystem::create_directories(Path(relative)); }

void TestImage::AddFile(std::string_view relative, std::string_view content) {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void TestImage::AddSymlink(std::string_view relative, const std::string& target) {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::create_symlink(target, path);
}

void TestImage::Remove(std::string_view relative) { RemoveTree(Path(relative)); }

TestImage TestImage::Windows(bool is64Bit) {
  TestImage image;
  image.AddFolder("Windows/System32/config");
  image.AddFolder("Windows/System32/drivers/etc");
  image.AddFolder("Program Files/Common Files");
  image.AddFolder("ProgramData");
  image.AddFolder("Users/Public");
  image.AddFolder("Users/alice/AppData/Local/Microsoft/Windows");
  image.AddFolder("Users/alice/AppData/Roaming");
  if (is64Bit) {
    image.AddFolder("Windows/SysWOW64");
    image.AddFolder("Program Files (x86)/Common Files");
  }

  HiveTree& sw = image.software;
  const std::u16string cv = u"Microsoft\\Windows\\CurrentVersion";
  sw.SetString(u"Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot", u"C:\\Windows");
  sw.SetString(cv, u"ProgramFilesDir", u"C:\\Program Files");
  sw.SetString(cv, u"CommonFilesDir", u"C:\\Program Files\\Common Files");
  if (is64Bit) {
    sw.SetString(cv, u"ProgramFilesDir (x86)", u"C:\\Program Files (x86)");
    sw.SetString(cv, u"CommonFilesDir (x86)", u"C:\\Program Files (x86)\\Common Files");
    sw.SetString(u"Wow6432Node\\" + cv, u"ProgramFilesDir", u"C:\\Program Files (x86)");
  }
  const std::u16string profiles = u"Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  sw.SetString(profiles, u"ProgramData", u"%SystemDrive%\\ProgramData", kRegExpandSz);
  sw.SetString(profiles, u"Public", u"%SystemDrive%\\Users\\Public", kRegExpandSz);
  sw.SetString(profiles, u"ProfilesDirectory", u"%SystemDrive%\\Users", kRegExpandSz);
  sw.SetString(profiles + u"\\S-1-5-18", u"ProfileImagePath", u"%systemroot%\\system32\\config\\systemprofile",
               kRegExpandSz);
  sw.SetString(profiles + u"\\" + kAliceSid, u"ProfileImagePath", u"%SystemDrive%\\Users\\alice", kRegExpandSz);

  HiveTree& sys = image.system;
  sys.SetDword(u"Select", u"Current", 1);
  const std::u16string env = u"ControlSet001\\Control\\Session Manager\\Environment";
  sys.SetString(env, u"PROCESSOR_ARCHITECTURE", is64Bit ? u"AMD64" : u"x86");
  sys.SetString(env, u"OS", u"Windows_NT");
  sys.SetString(env, u"ComSpec", u"%SystemRoot%\\system32\\cmd.exe", kRegExpandSz);
  sys.SetString(env, u"Path", u"%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem", kRegExpandSz);
  sys.SetString(env, u"TEMP", u"%SystemRoot%\\TEMP", kRegExpandSz);
  sys.SetString(env, u"windir", u"%SystemRoot%", kRegExpandSz);
  sys.SetString(u"ControlSet001\\Control\\ComputerName\\ComputerName", u"ComputerName", u"EVIDENCE-PC");

  image.user.SetString(u"Environment", u"TEMP", u"%USERPROFILE%\\AppData\\Local\\Temp", kRegExpandSz);
  image.user.SetString(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                       u"AppData", u"%USERPROFILE%\\AppData\\Roaming", kRegExpandSz);
  image.userClasses.AddKey(u"Local Settings");
  return image;
}

void TestImage::WriteHives() {
  auto write = [&](const HiveTree& tree, const std::string& relative) {
    if (IsEmpty(tree)) return;
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::string error;
    if (!tree.Write(Path(relative), &error)) throw std::runtime_error(error);
  };
  write(software, "Windows/System32/config/SOFTWARE");
  write(system, "Windows/System32/config/SYSTEM");
  write(user, "Users/alice/NTUSER.DAT");
  write(userClasses, "Users/alice/AppData/Local/Microsoft/Windows/UsrClass.dat");
}

offline::ImageOptions TestImage::Options(bool withUser) const {
  offline::ImageOptions options;
  options.root = root_;
  if (withUser) options.user = "alice";
  return options;
}

}  // namespace hives
