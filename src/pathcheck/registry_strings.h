// Reading string values from the registry. Everything here only reads: a key
// is opened asking for read and write access first and, only when that is
// refused with ERROR_ACCESS_DENIED, again for reading alone.
#pragma once

#include <cstdint>

#include "base/wide_string.h"
#include "platform/platform.h"

namespace pathcheck {

// The registry view a read asks for: the process's own, or explicitly the
// 32-bit (KEY_WOW64_32KEY) or the 64-bit one (KEY_WOW64_64KEY).
enum class RegistryView { kProcess, k32, k64 };

// Reads the REG_SZ or REG_EXPAND_SZ value `valueName` (empty: the default
// value) of `keyPath` under `root` in `view` into `text`, trimmed at both
// ends and taken as stored (not expanded, quotes kept), and its type into
// `*type`. True when the key opened, whether or not a value was read; `text`
// is empty and `*type` 0 when the value is missing, of another type or
// malformed (odd size, not NUL-terminated).
bool ReadRegistryStringValue(platform::RegistryKey root, const CString& keyPath,
                             const CString& valueName, RegistryView view, CString& text,
                             uint32_t* type);

// The same without the type, in the process's default view, the 32-bit view
// and the 64-bit view.
bool ReadRegistryString(platform::RegistryKey root, CString keyPath, CString valueName,
                        CString& text);
bool ReadRegistryString32(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text);
bool ReadRegistryString64(platform::RegistryKey root, CString keyPath, CString valueName,
                          CString& text);

}  // namespace pathcheck
