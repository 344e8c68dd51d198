// Load and unload of refcheck.dll as the host sees them.
#include <windows.h>

#include "boundary/exception_runtime_dll.h"
#include "boundary/module_context_win.h"
#include "pathcheck/system_folders.h"

// The C runtime's start-up code calls this before DllMain to apply run-time
// pseudo-relocations (references to data in other DLLs that the linker could
// not bind), and the runtime's own version imports VirtualProtect to make
// pages writable for them. This DLL has none: it is linked with
// --disable-auto-import and --disable-runtime-pseudo-reloc, so the linker
// refuses to create one. This empty version keeps the runtime's, and
// VirtualProtect, out of the image.
extern "C" void _pei386_runtime_relocator(void) {}

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // Without a TLS index for its exception state (the process has none
      // left) the library's first error would end the host: the load fails
      // instead, and LoadLibrary returns null.
      if (!RefcheckExceptionRuntimeReady()) return FALSE;
      // The system folders and the drive list are facts of the process:
      // loaded here, before any export can run, and read-only afterwards. Out
      // of memory this early leaves them empty; loading still succeeds.
      try {
        pathcheck::LoadProcessFacts();
      } catch (...) {
        pathcheck::ReleaseProcessFacts();
      }
      // A probe of a drive without a medium must fail quietly instead of
      // raising a system dialog in the host. Flags the host already set stay.
      SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
      boundary::RecordModuleContext();
      break;
    case DLL_THREAD_DETACH:
      // A thread that threw inside the library has exception state of its
      // own; those still alive at unload are freed then.
      RefcheckExceptionRuntimeReleaseThread();
      break;
    case DLL_PROCESS_DETACH:
      // The error mode is deliberately left as it is: other code in the host
      // may rely on it by now.
      boundary::ReleaseModuleContext();
      pathcheck::ReleaseProcessFacts();
      break;
    default:
      break;
  }
  return TRUE;
}
