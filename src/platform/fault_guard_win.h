// Calling IsWow64Process so that a fault inside it cannot take the host down.
//
// GCC on i686 has no __try/__except, so the guard registers a handler of its
// own on the thread's exception chain (FS:[0]) around the one call, the way
// the compiler-generated frames of other toolchains do, and resumes after the
// call when the handler sees a fault.
#pragma once

#include <windows.h>

namespace platform {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE process, PBOOL isWow64);

// Calls fn(process, flag). Returns false when the call returned, with its
// result in *returned; returns true when the call raised a fault (an access
// violation or any other error-severity exception that may be continued),
// with *returned untouched and *flag holding whatever the call left in it.
// Exceptions that are not errors (warnings, informational codes) and those
// that cannot be continued pass on to the handlers further up.
bool CallCatchingFaults(IsWow64ProcessFn fn, HANDLE process, PBOOL flag, BOOL* returned);

}  // namespace platform
