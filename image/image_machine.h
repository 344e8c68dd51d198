// The machine of check and scan (host/machine.h) as refcheck-image has it:
// the offline installation behind the platform seam, the library's verdict
// rules called directly (the function behind the JudgeReference export), the
// file lookups through the seam and the registry from the installation's
// hives (image_registry.h).
//
// For a scan of several profiles the image is opened once for each user
// (the machine's hives with that user's NTUSER.DAT, UsrClass.dat and
// environment), and BecomeUser hands the seam the one asked for.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image_place_files.h"
#include "image_registry.h"
#include "machine.h"
#include "platform/offline/offline_image.h"
#include "verdict/platform_file_lookup.h"

namespace image {

class ImageMachine : public host::Machine {
 public:
  // The image as `options` say (with its --user, if any), opened and handed
  // to the seam when it is first asked for (scan --list-places needs none).
  // Each problem of a hive goes to `report` once, however often the hive is
  // opened. Whatever asks for the image throws host::RuntimeError when it
  // cannot be opened.
  ImageMachine(offline::ImageOptions options, std::function<void(const std::string&)> report);

  const offline::Image& Current() { return Opened(); }

  host::TextJudge JudgeText(bool libraryOnly) override;
  bool IsWow64() override;
  host::Registry& RegistryToScan() override { return registry_; }
  const host::FileLookup& Files() override { return files_; }
  host::PlaceFiles& PlaceFilesToScan() override;
  // The profile --user names, or every profile the installation lists;
  // each is opened when the scan first becomes that user.
  std::vector<std::wstring> UsersToScan() override;
  void BecomeUser(const std::wstring& user) override;
  // The hives not read, or read in part, of every image opened (the
  // machine's once, each user's own).
  std::vector<std::wstring> NotRead() override;

 private:
  offline::Image& Opened();
  void Use(std::shared_ptr<offline::Image> image);
  std::shared_ptr<offline::Image> Open(const std::string& user);

  offline::ImageOptions options_;
  std::function<void(const std::string&)> report_;
  std::vector<std::string> reported_;
  std::shared_ptr<offline::Image> current_;
  std::map<std::wstring, std::shared_ptr<offline::Image>> byUser_;
  ImageRegistry registry_;
  verdict::PlatformFileLookup files_;
  ImagePlaceFiles placeFiles_{registry_, files_};
};

}  // namespace image
