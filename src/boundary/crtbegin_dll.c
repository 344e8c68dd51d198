/*
 * refcheck.dll's own crtbegin.o, linked in place of GCC's (cmake/windows.cmake
 * points the compiler driver at it with -B). Like GCC's, it marks the start of
 * the DLL's exception tables, the .eh_frame records that crtend.o closes, and
 * sets up what exceptions need while the DLL starts: crtend.o's constructor,
 * the first of the DLL's constructors, calls __gcc_register_frame.
 *
 * Why not GCC's own: it registers the tables with libgcc_s_dw2-1.dll whenever
 * the host process has loaded that DLL (every MinGW host built with the
 * shared runtime has), while refcheck.dll unwinds with the libgcc linked into
 * it, which then finds no table for any of its functions. The library throws
 * and catches exceptions of its own (bad input, file errors, exhausted
 * memory), and each of them ended such a host with abort(). And libgcc's
 * registry, which GCC's registers with otherwise, keeps a semaphore after the
 * DLL is gone. Here the DLL looks its frames up itself
 * (exception_runtime_dll.h), in a table built now and released when the DLL
 * unloads.
 *
 * Compiled without unwind tables of its own, so that the marker is the very
 * start of this file's part of .eh_frame, which the linker puts before every
 * other object's but the C runtime's start-up code (never unwound through).
 */
#include <stdlib.h>

#include "boundary/exception_runtime_dll.h"

void __gcc_register_frame(void);
void __gcc_deregister_frame(void);

static const char ehFrameBegin[] __attribute__((section(".eh_frame"), aligned(4), used)) = {};

void __gcc_deregister_frame(void) { RefcheckExceptionRuntimeStop(); }

/* Registered first, this atexit function runs last as the DLL unloads: after
 * every destructor, which may still throw and catch. */
void __gcc_register_frame(void) {
  RefcheckExceptionRuntimeStart(ehFrameBegin);
  atexit(__gcc_deregister_frame);
}
