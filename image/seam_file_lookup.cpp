#include "seam_file_lookup.h"

#include <vector>

#include "platform/platform.h"
#include "platform/platform_offline.h"
#include "seam_registry.h"

namespace image {

host::PathKind SeamFileLookup::Kind(const std::wstring& path) const {
  long error = 0;
  const uint32_t attributes = platform::GetFileAttributes(ToSeamText(path).c_str(), &error);
  if (attributes == platform::kInvalidFileAttributes) return host::PathKind::Nothing;
  return (attributes & platform::kFileAttributeDirectory) ? host::PathKind::Folder : host::PathKind::File;
}

bool SeamFileLookup::IsNetworkDrive(const std::wstring& root) const {
  return platform::PathIsNetworkPath(ToSeamText(root).c_str());
}

std::wstring SeamFileLookup::Expand(const std::wstring& text) const {
  if (text.find(L'%') == std::wstring::npos) return text;
  const std::u16string in = ToSeamText(text);
  std::vector<char16_t> buffer(in.size() + 512);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint32_t n = platform::ExpandEnvironmentStrings(in.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (n == 0) return text;
    if (n <= buffer.size()) return FromSeamText(std::u16string_view(buffer.data()));
    buffer.resize(n);
  }
  return text;
}

// The seam has no call for one variable; the environment it expands with
// is the image's, asked directly.
std::optional<std::wstring> SeamFileLookup::Variable(const std::wstring& name) const {
  const auto image = offline::CurrentImage();
  if (!image) return std::nullopt;
  const std::u16string* value = image->Environment().Find(ToSeamText(name));
  if (value == nullptr) return std::nullopt;
  return FromSeamText(*value);
}

std::wstring SeamFileLookup::SystemFolder() const {
  char16_t buffer[platform::kMaxPath + 1];
  const uint32_t n = platform::GetSystemDirectory(buffer, platform::kMaxPath + 1);
  return (n == 0 || n > platform::kMaxPath) ? std::wstring() : FromSeamText(std::u16string_view(buffer, n));
}

std::wstring SeamFileLookup::WindowsFolder() const {
  const auto image = offline::CurrentImage();
  return image ? FromSeamText(image->WindowsFolder()) : std::wstring();
}

}  // namespace image
