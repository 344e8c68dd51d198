#include "seam_registry.h"

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "value_formats.h"

namespace image {
namespace {

// Name buffers start at what Windows documents and grow on "more data" up
// to the longest name a registry call can carry, as refcheck.exe's do.
constexpr uint32_t kLongestName = 32767;
// An entry that keeps failing at every index is a broken key: give up after
// this many failures in a row (there is no count to go by here).
constexpr uint32_t kFailuresInARow = 64;

bool IsStringType(uint32_t type) { return type == platform::kRegSz || type == platform::kRegExpandSz; }
bool IsMultiStringType(uint32_t type) { return type == platform::kRegMultiSz; }

// The code units of data as RegQueryValueEx gave it (no NUL added: the
// offline registry, like Windows, hands over the stored bytes as they are);
// an odd last byte is no character and is dropped.
std::u16string UnitsFromData(const std::vector<uint8_t>& data, uint32_t size) {
  std::u16string units(size / sizeof(char16_t), u'\0');
  if (!units.empty()) std::memcpy(&units[0], data.data(), units.size() * sizeof(char16_t));
  return units;
}

std::wstring TextFromData(const std::vector<uint8_t>& data, uint32_t size) {
  std::u16string text = UnitsFromData(data, size);
  const size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return FromSeamText(text);
}

uint32_t ViewFlag(host::ViewKind view) {
  switch (view) {
    case host::ViewKind::Native: return 0;
    case host::ViewKind::Bit32: return platform::kKeyWow64_32Key;
    case host::ViewKind::Bit64: return platform::kKeyWow64_64Key;
  }
  return 0;
}

bool Grow(std::vector<char16_t>& name) {
  if (name.size() > kLongestName) return false;
  name.resize(std::min<size_t>(name.size() * 2, kLongestName + 1));
  return true;
}

// One value's name, type and size without its data, the name buffer grown
// as needed.
long ValueHeader(platform::RegistryKey key, uint32_t index, std::vector<char16_t>& name, uint32_t& nameLength,
                 uint32_t& type, uint32_t& size) {
  for (;;) {
    nameLength = static_cast<uint32_t>(name.size());
    size = 0;
    const long status = platform::RegEnumValue(key, index, name.data(), &nameLength, &type, nullptr, &size);
    if (status != platform::kErrorMoreData || !Grow(name)) return status;
  }
}

}  // namespace

host::KeyHandle SeamRegistry::Root(host::RootKey root) {
  switch (root) {
    case host::RootKey::LocalMachine: return platform::kLocalMachine;
    case host::RootKey::CurrentUser: return platform::kCurrentUser;
    case host::RootKey::ClassesRoot: return platform::kClassesRoot;
  }
  return platform::kLocalMachine;
}

host::OpenStatus SeamRegistry::Open(host::KeyHandle parent, const std::wstring& subkey, host::ViewKind view,
                                    host::KeyHandle& key) {
  platform::RegistryKey opened = 0;
  const long status =
      platform::RegOpenKeyEx(parent, ToSeamText(subkey).c_str(), platform::kKeyRead | ViewFlag(view), &opened);
  key = status == platform::kErrorSuccess ? opened : 0;
  if (status == platform::kErrorSuccess) return host::OpenStatus::Opened;
  if (status == platform::kErrorFileNotFound || status == platform::kErrorPathNotFound) {
    return host::OpenStatus::NotFound;
  }
  if (status == platform::kErrorAccessDenied) return host::OpenStatus::AccessDenied;
  return host::OpenStatus::Failed;
}

void SeamRegistry::Close(host::KeyHandle key) {
  if (key != 0) platform::RegCloseKey(key);
}

std::vector<std::wstring> SeamRegistry::SubkeyNames(host::KeyHandle key, host::ReadProblems& problems) {
  std::vector<std::wstring> names;
  std::vector<char16_t> name(platform::kKeyNameBufferLength);
  uint32_t failuresInARow = 0;
  for (uint32_t index = 0;;) {
    uint32_t length = static_cast<uint32_t>(name.size());
    const long status = platform::RegEnumKeyEx(key, index, name.data(), &length);
    if (status == platform::kErrorNoMoreItems) break;
    if (status == platform::kErrorMoreData && Grow(name)) continue;
    if (status == platform::kErrorSuccess) {
      names.push_back(FromSeamText(std::u16string_view(name.data(), length)));
      failuresInARow = 0;
      ++index;
      continue;
    }
    ++problems.subkeysUnreadable;
    if (++failuresInARow >= kFailuresInARow) {
      problems.enumerationCut = true;
      break;
    }
    ++index;
  }
  return names;
}

std::vector<host::StringValue> SeamRegistry::StringValues(host::KeyHandle key, host::ReadProblems& problems) {
  std::vector<host::StringValue> values;
  std::vector<char16_t> name(platform::kKeyNameBufferLength);
  std::vector<uint8_t> data;
  uint32_t failuresInARow = 0;
  for (uint32_t index = 0;; ++index) {
    // The header first, so that a value that is no text or too large is
    // never read; the offline registry answers both calls from the hive.
    uint32_t nameLength = 0, type = 0, size = 0;
    long status = ValueHeader(key, index, name, nameLength, type, size);
    if (status == platform::kErrorNoMoreItems) break;
    if (status == platform::kErrorSuccess) {
      failuresInARow = 0;
      if (!IsStringType(type)) {
        ++problems.valuesNotText;
        continue;
      }
      if (size > host::kMaxValueBytes) {
        ++problems.valuesTooLarge;
        continue;
      }
      data.assign(size, 0);
      nameLength = static_cast<uint32_t>(name.size());
      uint32_t read = size;
      status = platform::RegEnumValue(key, index, name.data(), &nameLength, &type, data.data(), &read);
      if (status == platform::kErrorSuccess && IsStringType(type) && read <= size) {
        values.push_back({FromSeamText(std::u16string_view(name.data(), nameLength)), TextFromData(data, read)});
        continue;
      }
    }
    ++problems.valuesUnreadable;
    if (status != platform::kErrorSuccess && ++failuresInARow >= kFailuresInARow) {
      problems.enumerationCut = true;
      break;
    }
  }
  return values;
}

std::vector<std::wstring> SeamRegistry::ValueNames(host::KeyHandle key, host::ReadProblems& problems) {
  std::vector<std::wstring> names;
  std::vector<char16_t> name(platform::kKeyNameBufferLength);
  uint32_t failuresInARow = 0;
  for (uint32_t index = 0;; ++index) {
    uint32_t nameLength = 0, type = 0, size = 0;
    const long status = ValueHeader(key, index, name, nameLength, type, size);
    if (status == platform::kErrorNoMoreItems) break;
    if (status == platform::kErrorSuccess) {
      names.push_back(FromSeamText(std::u16string_view(name.data(), nameLength)));
      failuresInARow = 0;
      continue;
    }
    ++problems.valuesUnreadable;
    if (++failuresInARow >= kFailuresInARow) {
      problems.enumerationCut = true;
      break;
    }
  }
  return names;
}

namespace {

// One value of a type `wanted` takes, its size asked first so that a value
// too large is never read (as the Win32 registry's reads do).
host::ReadStatus ReadTyped(host::KeyHandle key, const std::wstring& name, bool (*wanted)(uint32_t),
                           std::vector<uint8_t>& data, uint32_t& size) {
  const std::u16string valueName = ToSeamText(name);
  uint32_t type = 0;
  size = 0;
  long status = platform::RegQueryValueEx(key, valueName.c_str(), &type, nullptr, &size);
  if (status == platform::kErrorFileNotFound) return host::ReadStatus::Absent;
  if (status != platform::kErrorSuccess) return host::ReadStatus::Unreadable;
  if (!wanted(type)) return host::ReadStatus::NotText;
  if (size > host::kMaxValueBytes) return host::ReadStatus::TooLarge;
  data.assign(size, 0);
  uint32_t read = size;
  status = platform::RegQueryValueEx(key, valueName.c_str(), &type, data.data(), &read);
  if (status != platform::kErrorSuccess || read > size) return host::ReadStatus::Unreadable;
  if (!wanted(type)) return host::ReadStatus::NotText;
  size = read;
  return host::ReadStatus::Read;
}

}  // namespace

host::ReadStatus SeamRegistry::ReadString(host::KeyHandle key, const std::wstring& name, std::wstring& text) {
  std::vector<uint8_t> data;
  uint32_t size = 0;
  const host::ReadStatus status = ReadTyped(key, name, IsStringType, data, size);
  if (status == host::ReadStatus::Read) text = TextFromData(data, size);
  return status;
}

host::ReadStatus SeamRegistry::ReadMultiString(host::KeyHandle key, const std::wstring& name,
                                               std::vector<std::wstring>& items) {
  std::vector<uint8_t> data;
  uint32_t size = 0;
  const host::ReadStatus status = ReadTyped(key, name, IsMultiStringType, data, size);
  if (status == host::ReadStatus::Read) items = host::MultiStringItems(FromSeamText(UnitsFromData(data, size)));
  return status;
}

std::wstring SeamRegistry::Identity(host::KeyHandle key) {
  std::vector<char16_t> buffer(256);
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint32_t length = static_cast<uint32_t>(buffer.size());
    const long status = platform::QueryRegistryKeyIdentity(key, buffer.data(), &length);
    if (status == platform::kErrorSuccess) return FromSeamText(std::u16string_view(buffer.data(), length));
    if (status != platform::kErrorMoreData || length <= buffer.size()) return std::wstring();
    buffer.resize(length);
  }
  return std::wstring();
}

}  // namespace image
