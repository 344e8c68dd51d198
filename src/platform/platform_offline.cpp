// The platform seam answered from an offline installation (platform_offline.h).
#include "platform/platform_offline.h"

#include <algorithm>
#include <mutex>

#include "platform/platform.h"

#include "platform/wide_buffer.h"
#include "platform/windows_name_rules.h"

namespace offline {
namespace {

std::mutex g_imageMutex;
std::shared_ptr<Image> g_image;

std::u16string Text(const char16_t* text) { return platform::TextOf(text); }

}  // namespace

void UseImage(std::shared_ptr<Image> image) {
  std::lock_guard<std::mutex> lock(g_imageMutex);
  g_image = std::move(image);
}

std::shared_ptr<Image> CurrentImage() {
  std::lock_guard<std::mutex> lock(g_imageMutex);
  return g_image;
}

}  // namespace offline

namespace platform {

using offline::CurrentImage;

uint32_t GetFileAttributes(const char16_t* path, long* error) {
  const auto image = CurrentImage();
  if (!image) {
    *error = kErrorAccessDenied;  // no image: nothing can be told
    return kInvalidFileAttributes;
  }
  return image->Attributes(path, error);
}

uint32_t ExpandEnvironmentStrings(const char16_t* text, char16_t* buffer, uint32_t size) {
  const auto image = CurrentImage();
  if (!image) {
    offline::ImageEnvironment none;
    return none.Expand(text, buffer, size);
  }
  return image->Environment().Expand(text, buffer, size);
}

uint32_t GetLogicalDriveStrings(uint32_t length, char16_t* buffer) {
  const auto image = CurrentImage();
  if (!image) return 0;
  return AnswerDriveStrings(image->Files().Letters(), length, buffer);
}

uint32_t GetSystemDirectory(char16_t* buffer, uint32_t size) {
  const auto image = CurrentImage();
  return image ? AnswerPath(image->SystemFolder(), buffer, size) : 0;
}

uint32_t GetWindowsDirectory(char16_t* buffer, uint32_t size) {
  const auto image = CurrentImage();
  return image ? AnswerPath(image->WindowsFolder(), buffer, size) : 0;
}

bool GetEnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size, uint32_t* length) {
  const auto image = CurrentImage();
  if (!image || name == nullptr) return false;
  const std::u16string* value = image->Environment().Find(offline::Text(name));
  if (value == nullptr) return false;
  *length = static_cast<uint32_t>(value->size());
  if (value->size() < size) {
    std::copy(value->begin(), value->end(), buffer);
    buffer[value->size()] = u'\0';
  }
  return true;
}

// A drive the image does not map is answered as a network drive: what is on
// it is not known, so a reference to it is not judged.
bool IsRemoteDrive(const char16_t* root) { return PathIsNetworkPath(root); }

uint32_t GetSystemWow64Directory(char16_t* buffer, uint32_t size) {
  const auto image = CurrentImage();
  return image ? AnswerPath(image->Wow64Folder(), buffer, size) : 0;
}

uint32_t SearchPath(const char16_t* fileName, const char16_t* defaultExtension,
                    uint32_t bufferLength, char16_t* buffer) {
  const auto image = CurrentImage();
  if (!image || fileName == nullptr || fileName[0] == u'\0') return 0;
  const std::u16string name = WithDefaultExtension(offline::Text(fileName), offline::Text(defaultExtension));
  std::u16string found;
  if (IsSearchedForInFolders(name)) {
    found = image->Search(name);
  } else if (image->Attributes(name.c_str()) != kInvalidFileAttributes) {
    found = image->Qualify(name);
  }
  return AnswerPath(found, buffer, bufferLength);
}

bool PathFileExists(const char16_t* path) {
  long error = 0;
  return GetFileAttributes(path, &error) != kInvalidFileAttributes;
}

bool PathIsFileSpec(const char16_t* text) { return text != nullptr && HoldsNoDriveOrBackslash(text); }

bool PathIsNetworkPath(const char16_t* text) {
  if (text == nullptr) return false;
  if (BeginsAsNetworkPath(text)) return true;
  const auto image = CurrentImage();
  return image && (image->OnUnmappedDrive(text) || image->LeadsOutOfImage(text));
}

const char16_t* PathGetArgs(const char16_t* text) {
  return text == nullptr ? nullptr : ArgumentsOf(text);
}

bool PathFindOnPath(char16_t* buffer) {
  const auto image = CurrentImage();
  if (!image || buffer == nullptr) return false;
  const std::u16string name = offline::Text(buffer);
  // Only a name without a drive or a backslash is searched for, as Windows
  // answers: "system32/x.exe" is, "C:\x.exe" and "system32\x.exe" are not.
  if (name.empty() || !HoldsNoDriveOrBackslash(name)) return false;
  const std::u16string found = image->Search(name);
  if (found.empty()) return false;
  return CopyOut(found, buffer, kPathSearchBufferLength);
}

bool PathSearchAndQualify(const char16_t* text, char16_t* buffer, uint32_t size) {
  const auto image = CurrentImage();
  const std::u16string in = offline::Text(text);
  if (!image || in.empty()) return false;
  std::u16string found;
  if (IsSearchedForInFolders(in)) found = image->Search(in);
  if (found.empty()) found = image->Qualify(in);
  if (found.empty()) return false;
  // A qualified path that does not fit: success and the buffer untouched, as
  // Wine answers (the callers empty the buffer first).
  CopyOut(found, buffer, size);
  return true;
}

bool SfcIsFileProtected(const char16_t* path) {
  const auto image = CurrentImage();
  return image && (image->MentionsUnmappedDrive(path) || image->LeadsOutOfImage(path));
}

long RegOpenKeyEx(RegistryKey root, const char16_t* subKey, uint32_t access, RegistryKey* key) {
  const auto image = CurrentImage();
  if (key != nullptr) *key = 0;
  if (!image) return kErrorFileNotFound;
  return image->Registry().Open(root, subKey, access, key);
}

long RegQueryValueEx(RegistryKey key, const char16_t* valueName, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
  const auto image = CurrentImage();
  if (!image) return kErrorFileNotFound;
  return image->Registry().QueryValue(key, valueName, type, data, size);
}

void RegCloseKey(RegistryKey key) {
  if (const auto image = CurrentImage()) image->Registry().Close(key);
}

bool QueryWow64Process(bool* isWow64) {
  const auto image = CurrentImage();
  if (!image) return false;
  *isWow64 = image->Is64Bit();
  return true;
}

bool GetInternetConnectedState(uint32_t* flags) {
  *flags = 0;
  return false;
}

}  // namespace platform
