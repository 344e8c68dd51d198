// The reader of class_id.h over HKEY_CLASSES_ROOT in one registry view: the
// machine's and the current user's classes merged, as COM sees them.
#pragma once

#include <windows.h>

#include "class_id.h"

namespace host {

// Under WOW64, KEY_WOW64_32KEY reads the classes 32-bit programs create and
// KEY_WOW64_64KEY those of 64-bit programs; 0 is the process's own view. Keys
// are opened for reading only. A text value over kMaxClassValueBytes is
// unreadable, never read.
inline constexpr DWORD kMaxClassValueBytes = 64 * 1024;
ClassValueReader ClassesRootReader(REGSAM view);

}  // namespace host
