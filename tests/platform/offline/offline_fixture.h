// The offline tests' fixture: a fresh installation in a temporary folder,
// opened and handed to the seam, and small helpers that ask the seam as the
// library and a host do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pathcheck/drive_root_search.h"
#include "pathcheck/system_folders.h"
#include "platform/platform.h"
#include "platform/platform_offline.h"
#include "support/seam_subkeys.h"
#include "support/hives/test_image.h"

namespace offline_test {

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// GetFileAttributesW's answer alone, and with the error it leaves.
inline uint32_t Attributes(const char16_t* path) {
  long error = 0;
  return platform::GetFileAttributes(path, &error);
}
inline long AttributesError(const char16_t* path) {
  long error = 0;
  platform::GetFileAttributes(path, &error);
  return error;
}

class OfflineTest : public ::testing::Test {
 protected:
  explicit OfflineTest(bool is64Bit = true) : image_(hives::TestImage::Windows(is64Bit)) {}
  ~OfflineTest() override {
    offline::UseImage(nullptr);
    pathcheck::ReleaseDriveList();
    pathcheck::ReleaseSystemFolders();
  }

  // Writes the hives and makes the image the seam's, with the library's
  // facts loaded from it. Null (and a failure) when it cannot be opened.
  std::shared_ptr<offline::Image> Use(offline::ImageOptions options) {
    image_.WriteHives();
    std::string error;
    std::shared_ptr<offline::Image> opened = offline::Image::Open(options, error);
    EXPECT_NE(opened, nullptr) << error;
    offline::UseImage(opened);
    pathcheck::ReleaseDriveList();
    pathcheck::LoadSystemDirectories();
    return opened;
  }
  std::shared_ptr<offline::Image> Use(bool withUser = true) { return Use(image_.Options(withUser)); }

  hives::TestImage image_;
};

// The view bits of an access mask.
constexpr uint32_t kView32 = platform::kKeyWow64_32Key;
constexpr uint32_t kView64 = platform::kKeyWow64_64Key;

// The string value `name` of `path` below `root`, opened with KEY_READ and
// `view`; nothing when the key or the value is not there.
inline std::optional<std::u16string> ReadString(platform::RegistryKey root, const std::u16string& path,
                                                const std::u16string& name, uint32_t view = 0) {
  platform::UniqueRegistryKey key;
  if (platform::RegOpenKeyEx(root, path.c_str(), platform::kKeyRead | view, key.Put()) !=
      platform::kErrorSuccess) {
    return std::nullopt;
  }
  uint32_t type = 0;
  uint32_t size = 0;
  if (platform::RegQueryValueEx(key.Get(), name.c_str(), &type, nullptr, &size) != platform::kErrorSuccess) {
    return std::nullopt;
  }
  std::vector<uint8_t> data(size + 2, 0);
  if (platform::RegQueryValueEx(key.Get(), name.c_str(), &type, data.data(), &size) != platform::kErrorSuccess) {
    return std::nullopt;
  }
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c == u'\0') break;
    text += c;
  }
  return text;
}

using seam_test::SubkeyNames;

inline std::vector<std::u16string> ValueNames(platform::RegistryKey key) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0;; ++i) {
    std::vector<char16_t> name(platform::kValueNameBufferLength);
    uint32_t length = platform::kValueNameBufferLength;
    if (platform::RegEnumValue(key, i, name.data(), &length, nullptr, nullptr, nullptr) !=
        platform::kErrorSuccess) {
      break;
    }
    names.emplace_back(name.data(), length);
  }
  return names;
}

inline size_t CurrentOpenKeys() {
  const auto image = offline::CurrentImage();
  return image ? image->Registry().OpenKeyCount() : 0;
}

inline std::u16string Identity(platform::RegistryKey key) {
  char16_t buffer[1024];
  uint32_t length = 1024;
  if (platform::QueryRegistryKeyIdentity(key, buffer, &length) != platform::kErrorSuccess) return u"?";
  return std::u16string(buffer, length);
}

}  // namespace offline_test
