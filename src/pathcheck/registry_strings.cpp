#include "pathcheck/registry_strings.h"

namespace pathcheck {

namespace {

// Access masks: read and write first; read alone only after ERROR_ACCESS_DENIED.
struct AccessMasks {
  uint32_t first;
  uint32_t retry;
};

AccessMasks MasksFor(RegistryView view) {
  switch (view) {
    case RegistryView::k32: return {0x2021F, 0x20219};  // ... | KEY_WOW64_32KEY
    case RegistryView::k64: return {0x2011F, 0x20119};  // ... | KEY_WOW64_64KEY
    case RegistryView::kProcess: break;
  }
  return {0x2001F, 0x20019};  // KEY_READ | KEY_WRITE, then KEY_READ
}

// Far beyond any path, and small enough that the buffer's size in bytes
// stays within 32 bits and the string type's int lengths.
constexpr uint32_t kMaxValueBuffer = 0x10000000u;

bool IsStringType(uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz;
}

// Reads the value into `text` and its type into `*typeRead`; leaves `text`
// empty when it is missing, of another type or malformed.
void ReadStringValue(platform::RegistryKey key, const CString& valueName, CString& text,
                     uint32_t* typeRead) {
  uint32_t type = 0;
  uint32_t size = 0;
  if (platform::RegQueryValueEx(key, valueName.c_str(), &type, nullptr, &size) !=
          platform::kErrorSuccess ||
      !IsStringType(type)) {
    return;
  }
  // The size is in bytes; taking it as a count of characters leaves room to
  // spare, and a buffer of at least MAX_PATH characters holds any path.
  const uint32_t capacity = size > platform::kMaxPath ? size : platform::kMaxPath;
  if (capacity > kMaxValueBuffer) return;

  CString value;
  char16_t* buffer = value.GetBuffer(static_cast<int>(capacity));
  buffer[0] = u'\0';
  uint32_t bytes = capacity * static_cast<uint32_t>(sizeof(char16_t));
  // The value may have changed since the size query: a larger value no longer
  // fits, a new type is refused.
  const long status = platform::RegQueryValueEx(key, valueName.c_str(), &type,
                                                reinterpret_cast<uint8_t*>(buffer), &bytes);
  const uint32_t chars = bytes / sizeof(char16_t);
  const bool ok = status == platform::kErrorSuccess && IsStringType(type) &&
                  bytes <= capacity * sizeof(char16_t) && bytes % sizeof(char16_t) == 0 &&
                  (bytes == 0 || buffer[chars - 1] == u'\0');
  // A value stored without its NUL is refused rather than read past its end.
  if (!ok || bytes == 0) buffer[0] = u'\0';
  buffer[capacity] = u'\0';
  value.ReleaseBuffer();
  if (!ok) return;
  *typeRead = type;
  text = value;
  if (!text.IsEmpty()) {
    text.TrimRight();
    text.TrimLeft();
  }
}

}  // namespace

bool ReadRegistryStringValue(platform::RegistryKey root, const CString& keyPath,
                             const CString& valueName, RegistryView view, CString& text,
                             uint32_t* type) {
  text.Empty();
  *type = 0;
  const AccessMasks masks = MasksFor(view);
  platform::UniqueRegistryKey key;
  long status = platform::RegOpenKeyEx(root, keyPath.c_str(), masks.first, key.Put());
  // A process that may not write the key (not elevated) still reads it.
  if (status == platform::kErrorAccessDenied) {
    status = platform::RegOpenKeyEx(root, keyPath.c_str(), masks.retry, key.Put());
  }
  if (status != platform::kErrorSuccess || key.Get() == 0) return false;
  ReadStringValue(key.Get(), valueName, text, type);
  return true;
}

bool ReadRegistryString(platform::RegistryKey root, CString keyPath, CString valueName,
                        CString& text) {
  uint32_t type = 0;
  return ReadRegistryStringValue(root, keyPath, valueName, RegistryView::kProcess, text, &type);
}

bool ReadRegistryString32(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text) {
  uint32_t type = 0;
  return ReadRegistryStringValue(root, keyPath, valueName, RegistryView::k32, text, &type);
}

bool ReadRegistryString64(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text) {
  uint32_t type = 0;
  return ReadRegistryStringValue(root, keyPath, valueName, RegistryView::k64, text, &type);
}

}  // namespace pathcheck
