/*
 * refcheck.dll's own crtbegin.o, linked in place of GCC's (cmake/windows.cmake
 * points the compiler driver at it with -B). Like GCC's, it marks the start of
 * the DLL's exception tables, the .eh_frame records that crtend.o closes, and
 * registers them while the DLL starts: crtend.o's constructor calls
 * __gcc_register_frame.
 *
 * Why not GCC's own: it registers the tables with libgcc_s_dw2-1.dll whenever
 * the host process has loaded that DLL (every MinGW host built with the
 * shared runtime has), while refcheck.dll unwinds with the libgcc linked into
 * it, which then finds no table for any of its functions. The library throws
 * and catches exceptions of its own (bad input, file errors, exhausted
 * memory), and each of them ended such a host with abort(). Here the tables
 * always go to the libgcc inside the DLL.
 *
 * Compiled without unwind tables of its own, so that the marker is the very
 * start of this file's part of .eh_frame, which the linker puts before every
 * other object's but the C runtime's start-up code (never unwound through).
 */
#include <stdlib.h>

/* libgcc's registration of a table of frame records (unwind-dw2-fde.c). */
void __register_frame_info(const void* begin, void* object);
void* __deregister_frame_info(const void* begin);

void __gcc_register_frame(void);
void __gcc_deregister_frame(void);

static const char ehFrameBegin[] __attribute__((section(".eh_frame"), aligned(4), used)) = {};

/* libgcc's bookkeeping of one registered table (its struct object: six
 * pointer-sized fields in GCC 12, room for eight here). Only libgcc reads and
 * writes it. */
static void* registration[8];

void __gcc_deregister_frame(void) { __deregister_frame_info(ehFrameBegin); }

void __gcc_register_frame(void) {
  __register_frame_info(ehFrameBegin, registration);
  atexit(__gcc_deregister_frame);
}
