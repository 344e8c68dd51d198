// A Windows installation made in a temporary folder for one test: folders,
// files and links on disk, and hive trees written where Windows keeps them.
// The folder is removed again when the fixture goes (also when the test
// fails).
//
//     hives::TestImage image = hives::TestImage::Windows(/*is64Bit=*/true);
//     image.AddFile("Program Files (x86)/Acme/acme.exe");
//     image.software.SetString(u"Acme", u"Path", u"C:\\Acme");
//     image.WriteHives();
//     std::string error;
//     auto opened = offline::Image::Open(image.Options(), error);
#pragma once

#include <string>
#include <string_view>

#include "platform/offline/offline_image.h"
#include "support/hives/hive_writer.h"

namespace hives {

class TestImage {
 public:
  // An empty folder and empty hive trees.
  TestImage();
  ~TestImage();
  TestImage(TestImage&& other) noexcept;
  TestImage& operator=(TestImage&&) = delete;

  // What a fresh installation holds: Windows\System32 (and SysWOW64 on a
  // 64-bit one), both Program Files, ProgramData, the profile of "alice"
  // (SID kAliceSid), and in the hives the keys the environment, the folders
  // and the profiles are read from.
  static TestImage Windows(bool is64Bit);
  static constexpr const char16_t* kAliceSid = u"S-1-5-21-1-2-3-1001";

  const std::string& Root() const { return root_; }
  std::string Path(std::string_view relative) const;

  void AddFolder(std::string_view relative);
  void AddFile(std::string_view relative, std::string_view content = "MZ");
  void AddSymlink(std::string_view relative, const std::string& target);
  void Remove(std::string_view relative);

  HiveTree software, system, user, userClasses;

  // Writes the four trees where an installation keeps them: SOFTWARE and
  // SYSTEM in Windows\System32\config, the user's in Users\alice (an empty
  // tree writes no file).
  void WriteHives();

  // --image: the folder; --user alice when withUser.
  offline::ImageOptions Options(bool withUser = true) const;

 private:
  std::string root_;
};

// A temporary folder of its own, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void RemoveTree(const std::string& path);

}  // namespace hives
