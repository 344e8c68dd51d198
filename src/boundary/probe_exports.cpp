// The two system probes as the host calls them: without the call frame, on
// the caller's thread. Ordinals and names are set in refcheck.def. A failure
// reads as the negative answer, as every failure of the probes does.
#include <windows.h>

#include "boundary/export_answer.h"
#include "probes/probes.h"
#include "refcheck.h"

extern "C" {

// Ordinal 21, no name.
bool REFCHECK_CDECL IsWow64(void) noexcept {
  return boundary::CatchAllAs(false, [] { return probes::IsWow64(); });
}

// Ordinal 31, exported as ?IsInternetConnected@@YAHPB_W@Z (int __cdecl
// IsInternetConnected(const wchar_t*)). The argument is never read, so any
// pointer, null included, gives the same answer.
int REFCHECK_CDECL IsInternetConnected(const wchar_t* /*ignored*/) noexcept {
  return boundary::CatchAllAs(0, [] { return probes::IsInternetConnected(); });
}

}  // extern "C"

// The header declares this export to MSVC-ABI C++ hosts only; its type must
// still be the one the header gives every host.
[[maybe_unused]] constexpr RefcheckIsInternetConnectedFn kIsInternetConnectedHasTheHeadersType = &IsInternetConnected;
