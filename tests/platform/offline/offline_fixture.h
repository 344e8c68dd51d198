// The offline tests' fixture: a fresh installation in a temporary folder,
// opened and handed to the seam, and small helpers that ask the seam as the
// library does and the installation's registry as a host's walk does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pathcheck/system_folders.h"
#include "platform/platform.h"
#include "platform/platform_offline.h"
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
    pathcheck::ReleaseProcessFacts();
  }

  // Writes the hives and makes the image the seam's, with the library's
  // facts loaded from it. Null (and a failure) when it cannot be opened.
  std::shared_ptr<offline::Image> Use(offline::ImageOptions options) {
    image_.WriteHives();
    std::string error;
    std::shared_ptr<offline::Image> opened = offline::Image::Open(options, error);
    EXPECT_NE(opened, nullptr) << error;
    offline::UseImage(opened);
    pathcheck::LoadProcessFacts();
    return opened;
  }
  std::shared_ptr<offline::Image> Use(bool withUser = true) { return Use(image_.Options(withUser)); }

  hives::TestImage image_;
};

// The roots' handles, and the view bits of an access mask.
constexpr uintptr_t kLocalMachine = offline::kLocalMachineHandle;
constexpr uintptr_t kCurrentUser = offline::kCurrentUserHandle;
constexpr uintptr_t kClassesRoot = offline::kClassesRootHandle;
constexpr uint32_t kView32 = offline::kKeyWow64_32Key;
constexpr uint32_t kView64 = offline::kKeyWow64_64Key;

// The string value `name` of `path` below `root`, opened with KEY_READ and
// `view`; nothing when the key or the value is not there.
inline std::optional<std::u16string> ReadString(platform::RegistryKey root, const std::u16string& path,
                                                const std::u16string& name, uint32_t view = 0) {
  platform::UniqueRegistryKey key;
  if (platform::RegOpenKeyEx(root, path.c_str(), offline::kKeyRead | view, key.Put()) !=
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

// What the current installation's registry lists for an open key (or a
// root's handle), as a host's walk asks for it: nothing for a key it does
// not know.
inline offline::OfflineRegistry& CurrentRegistry() { return offline::CurrentImage()->Registry(); }

inline std::vector<std::u16string> SubkeyNames(uintptr_t key) {
  return CurrentRegistry().Subkeys(key).value_or(std::vector<std::u16string>{});
}

inline std::vector<std::u16string> ValueNames(uintptr_t key) {
  std::vector<std::u16string> names;
  if (const auto values = CurrentRegistry().Values(key)) {
    for (const offline::OfflineRegistry::ListedValue& value : *values) names.push_back(value.name);
  }
  return names;
}

inline size_t CurrentOpenKeys() {
  const auto image = offline::CurrentImage();
  return image ? image->Registry().OpenKeyCount() : 0;
}

inline std::u16string Identity(uintptr_t key) { return CurrentRegistry().Identity(key).value_or(u"?"); }

}  // namespace offline_test
