// refcheck.dll's own frame lookup and per-thread exception state; see
// exception_runtime_dll.h. Compiled into the DLL only: every other program
// of the project keeps its runtime's own.
#include "boundary/exception_runtime_dll.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "boundary/frame_table.h"

// The emergency exception buffer's release (libstdc++, eh_alloc.cc), meant
// for tools that look for leaks at exit and declared in no header.
namespace __gnu_cxx {
void __freeres();
}

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

boundary::FrameTable g_frames;

// What the unwinder gets back with an FDE (libgcc's struct dwarf_eh_bases):
// the text and data bases, zero for a table registered without them, and
// the start of the function.
struct UnwindBases {
  void* textBase;
  void* dataBase;
  void* function;
};

// The runtime's __cxa_eh_globals: the stack of caught exceptions and the
// count of exceptions thrown and not yet caught.
struct ExceptionGlobals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};

// One thread's state, on the list of all of them so that the unload frees
// those of threads still alive.
struct ThreadState {
  ExceptionGlobals globals;
  ThreadState* next;
  ThreadState* previous;
};

DWORD g_stateIndex = TLS_OUT_OF_INDEXES;
CRITICAL_SECTION g_statesLock;  // guards g_states and the links
ThreadState* g_states = nullptr;

// The DLL's section that holds `address`: its start and size.
bool SectionHolding(const void* address, const unsigned char** start, size_t* size) {
  const auto* base = reinterpret_cast<const unsigned char*>(&__ImageBase);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  const uintptr_t rva = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    const DWORD extent = section->Misc.VirtualSize != 0 ? section->Misc.VirtualSize : section->SizeOfRawData;
    if (rva >= section->VirtualAddress && rva - section->VirtualAddress < extent) {
      *start = base + section->VirtualAddress;
      *size = extent;
      return true;
    }
  }
  return false;
}

void Unlink(ThreadState* state) {
  if (state->previous != nullptr) {
    state->previous->next = state->next;
  } else {
    g_states = state->next;
  }
  if (state->next != nullptr) state->next->previous = state->previous;
}

ExceptionGlobals* ThisThreadsGlobals() {
  // Without its TLS index the DLL does not load; a constructor that ran
  // before that was decided cannot throw either.
  if (g_stateIndex == TLS_OUT_OF_INDEXES) std::abort();
  // TlsGetValue clears the last-error code; whoever throws or catches keeps
  // theirs.
  const DWORD lastError = GetLastError();
  auto* state = static_cast<ThreadState*>(TlsGetValue(g_stateIndex));
  if (state == nullptr) {
    state = static_cast<ThreadState*>(std::calloc(1, sizeof(ThreadState)));
    // As the runtime's emulated thread-local storage does: a throw that
    // cannot keep its state cannot go on.
    if (state == nullptr) std::abort();
    EnterCriticalSection(&g_statesLock);
    state->next = g_states;
    if (g_states != nullptr) g_states->previous = state;
    g_states = state;
    LeaveCriticalSection(&g_statesLock);
    TlsSetValue(g_stateIndex, state);
  }
  SetLastError(lastError);
  return &state->globals;
}

}  // namespace

extern "C" {

int RefcheckExceptionRuntimeStart(const void* ehFrameBegin) {
  const unsigned char* section = nullptr;
  size_t size = 0;
  size_t first = 0;
  if (SectionHolding(ehFrameBegin, &section, &size)) {
    first = static_cast<size_t>(static_cast<const unsigned char*>(ehFrameBegin) - section);
  } else {
    // Not in a section of the DLL: then only the record of length zero
    // that ends them bounds the walk, as it bounds the runtime's own.
    section = static_cast<const unsigned char*>(ehFrameBegin);
    size = SIZE_MAX - reinterpret_cast<uintptr_t>(ehFrameBegin);
  }
  boundary::BuildFrameTable(g_frames, section, size, first);
  g_stateIndex = TlsAlloc();
  if (g_stateIndex == TLS_OUT_OF_INDEXES) return 0;
  InitializeCriticalSection(&g_statesLock);
  return 1;
}

int RefcheckExceptionRuntimeReady(void) { return g_stateIndex != TLS_OUT_OF_INDEXES; }

void RefcheckExceptionRuntimeReleaseThread(void) {
  if (g_stateIndex == TLS_OUT_OF_INDEXES) return;
  auto* state = static_cast<ThreadState*>(TlsGetValue(g_stateIndex));
  if (state == nullptr) return;
  EnterCriticalSection(&g_statesLock);
  Unlink(state);
  LeaveCriticalSection(&g_statesLock);
  TlsSetValue(g_stateIndex, nullptr);
  std::free(state);
}

void RefcheckExceptionRuntimeStop(void) {
  __gnu_cxx::__freeres();
  if (g_stateIndex != TLS_OUT_OF_INDEXES) {
    // No thread runs the library's code any more: the host unloads it only
    // once its calls have returned, and at the end of the process the other
    // threads are gone. So the list is walked without its lock.
    for (ThreadState* state = g_states; state != nullptr;) {
      ThreadState* next = state->next;
      std::free(state);
      state = next;
    }
    g_states = nullptr;
    DeleteCriticalSection(&g_statesLock);
    TlsFree(g_stateIndex);
    g_stateIndex = TLS_OUT_OF_INDEXES;
  }
  boundary::ReleaseFrameTable(g_frames);
}

// The unwinder's question for each frame (libgcc, unwind-dw2.c): defined
// here, it keeps libgcc's registry of frame tables out of the DLL.
const void* _Unwind_Find_FDE(void* pc, UnwindBases* bases) {
  uintptr_t function = 0;
  const unsigned char* fde = boundary::FindFrame(g_frames, reinterpret_cast<uintptr_t>(pc), &function);
  if (fde == nullptr) return nullptr;
  bases->textBase = nullptr;
  bases->dataBase = nullptr;
  bases->function = reinterpret_cast<void*>(function);
  return fde;
}

// The runtime's per-thread exception state (libsupc++, eh_globals.cc):
// defined here, they keep its emulated thread-local storage out of the DLL.
void* __cxa_get_globals(void) noexcept { return ThisThreadsGlobals(); }
void* __cxa_get_globals_fast(void) noexcept { return ThisThreadsGlobals(); }

}  // extern "C"
