/*
 * Answers the verdict rules' questions by converting each text to UTF-16 units, asking the
 * platform seam and converting the reply back. The object keeps no state, so its calls need no
 * order. A failed call comes back as an ordinary value: Nothing, the text unchanged, no value or
 * an empty folder.
 */
#include "verdict/platform_file_lookup.h"

#include <vector>

#include "platform/platform.h"

namespace verdict {
namespace {

// The first buffer of an expansion: the text's length and room to grow.
constexpr size_t kExpansionHeadroom = 512;

std::wstring Folder(uint32_t (*get)(char16_t*, uint32_t)) {
  char16_t buffer[platform::kMaxPath + 1];
  const uint32_t n = get(buffer, platform::kMaxPath + 1);
  // The upper bound keeps the view inside the buffer when the reported length is larger than it.
  return (n == 0 || n > platform::kMaxPath) ? std::wstring() : FromSeamText(std::u16string_view(buffer, n));
}

}  // namespace

std::u16string ToSeamText(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t c : text) out.push_back(static_cast<char16_t>(c));
  return out;
}

std::wstring FromSeamText(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  // A surrogate pair stays two elements even where wchar_t is wider.
  for (char16_t c : text) out.push_back(static_cast<wchar_t>(c));
  return out;
}

PathKind PlatformFileLookup::Kind(const std::wstring& path) const {
  long error = 0;
  const uint32_t attributes = platform::GetFileAttributes(ToSeamText(path).c_str(), &error);
  if (attributes == platform::kInvalidFileAttributes) return PathKind::Nothing;
  // Whatever exists without the directory attribute counts as a file.
  return (attributes & platform::kFileAttributeDirectory) ? PathKind::Folder : PathKind::File;
}

bool PlatformFileLookup::IsNetworkDrive(const std::wstring& root) const {
  return platform::IsRemoteDrive(ToSeamText(root).c_str());
}

std::wstring PlatformFileLookup::Expand(const std::wstring& text) const {
  if (text.find(L'%') == std::wstring::npos) return text;
  const std::u16string in = ToSeamText(text);
  std::vector<char16_t> buffer(in.size() + kExpansionHeadroom);
  // The environment may grow between two calls: a few tries, then the text
  // as it stands.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint32_t n =
        platform::ExpandEnvironmentStrings(in.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (n == 0) return text;
    // The count includes the terminating NUL, so a count equal to the buffer's size still fits;
    // the view ends at that NUL.
    if (n <= buffer.size()) return FromSeamText(std::u16string_view(buffer.data()));
    buffer.resize(n);
  }
  return text;
}

std::optional<std::wstring> PlatformFileLookup::Variable(const std::wstring& name) const {
  const std::u16string in = ToSeamText(name);
  std::vector<char16_t> buffer(64);
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint32_t length = 0;
    if (!platform::GetEnvironmentVariable(in.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()), &length)) {
      return std::nullopt;
    }
    // Here the length must stay below the size: 63 units fit the first buffer of 64, while a
    // reported 100 leads to a retry with 101.
    if (length < buffer.size()) return FromSeamText(std::u16string_view(buffer.data(), length));
    buffer.resize(length + 1);
  }
  // A value that outgrew every try is reported like an undefined variable.
  return std::nullopt;
}

std::wstring PlatformFileLookup::SystemFolder() const { return Folder(platform::GetSystemDirectory); }

std::wstring PlatformFileLookup::WindowsFolder() const { return Folder(platform::GetWindowsDirectory); }

}  // namespace verdict
