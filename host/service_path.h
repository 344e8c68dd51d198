// Service and driver image paths in the forms the service manager and the
// kernel accept but a Win32 path check does not understand, rewritten as the
// Win32 paths they stand for. Without this, every driver of a real Windows
// machine registered as \SystemRoot\System32\drivers\x.sys or
// System32\DRIVERS\x.sys would be reported missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The Win32 form of an image path, or nothing when it is already one:
//   \SystemRoot\System32\drivers\x.sys => %SystemRoot%\System32\drivers\x.sys
//   System32\DRIVERS\x.sys             => %SystemRoot%\System32\DRIVERS\x.sys
//     (a driver path without a root is relative to the Windows folder)
//   \??\C:\Tools\x.sys                 => C:\Tools\x.sys
// Letter case of the prefixes does not matter; the rest is kept as it is.
std::optional<std::wstring> ServicePathAsWin32(std::wstring_view imagePath);

}  // namespace host
