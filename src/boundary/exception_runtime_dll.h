// The parts of the C++ runtime's exception support that refcheck.dll brings
// itself, so that an unload gives back what a load took.
//
// The runtime linked into the DLL (GCC's, statically) keeps three things
// for the life of the process that it creates on first use, once per copy of
// itself, which is once per load of the DLL:
//   - its registry of frame tables, a semaphore: replaced by the DLL's own
//     frame table (frame_table.h), built at load, released at unload;
//   - the per-thread state of exceptions being thrown and caught
//     (__cxa_get_globals), in emulated thread-local storage: a TLS index
//     and a semaphore, and a block per thread that threw. Here a TLS index
//     taken at load and a block per thread, released at thread detach and
//     at unload;
//   - the emergency buffer for exceptions thrown while memory is exhausted,
//     about 18.5 KiB, freed at unload through the runtime's own
//     __gnu_cxx::__freeres.
//
// The start runs before any other constructor of the DLL and the stop after
// every destructor (crtbegin_dll.c), so that no exception can be thrown
// outside them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Builds the frame table of the records from `ehFrameBegin` on and takes the
// TLS index. Returns 0 when no TLS index was left: the DLL must not load.
int RefcheckExceptionRuntimeStart(const void* ehFrameBegin);

// Frees everything the start and the threads took. Safe after a failed start.
void RefcheckExceptionRuntimeStop(void);

// Whether the start succeeded (DllMain fails the load when it did not).
int RefcheckExceptionRuntimeReady(void);

// Frees the calling thread's exception state (DLL_THREAD_DETACH).
void RefcheckExceptionRuntimeReleaseThread(void);

#ifdef __cplusplus
}
#endif
