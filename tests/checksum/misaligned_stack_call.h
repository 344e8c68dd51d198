// Calling a __cdecl function with the stack pointer at a chosen distance from
// a 16-byte boundary. Windows promises a 32-bit callee only 4-byte stack
// alignment, and hosts built by other compilers call in that way; code that
// keeps SSE values on the stack must not fault when ESP is 4, 8 or 12 past a
// boundary. The compiler would keep our own calls aligned, so the call is
// made by hand.
#pragma once

#if defined(__i386__)

#include <cstddef>
#include <cstdint>

struct MisalignedCall {
  const void* function;
  uint32_t args[8];  // pushed last to first; unused trailing words are harmless under __cdecl
  uint32_t misalign;  // ESP at the call is this many bytes below a 16-byte boundary
  uint32_t eax;
  uint32_t edx;
  uint32_t espAtCall;
};

static_assert(offsetof(MisalignedCall, misalign) == 36 && offsetof(MisalignedCall, eax) == 40 &&
                  offsetof(MisalignedCall, espAtCall) == 48,
              "the offsets the call below uses");

// Performs the call described by `c` and stores EDX:EAX into it.
inline void CallWithMisalignedStack(MisalignedCall* c) {
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "subl 36(%%edi), %%esp\n\t"
      "pushl 32(%%edi)\n\t"
      "pushl 28(%%edi)\n\t"
      "pushl 24(%%edi)\n\t"
      "pushl 20(%%edi)\n\t"
      "pushl 16(%%edi)\n\t"
      "pushl 12(%%edi)\n\t"
      "pushl 8(%%edi)\n\t"
      "pushl 4(%%edi)\n\t"
      "movl %%esp, 48(%%edi)\n\t"
      "call *(%%edi)\n\t"
      "movl %%eax, 40(%%edi)\n\t"
      "movl %%edx, 44(%%edi)\n\t"
      "movl %%esi, %%esp\n\t"
      :
      : "D"(c)
      : "eax", "ecx", "edx", "esi", "memory", "cc");
}

inline uint64_t ResultOf(const MisalignedCall& c) {
  return (static_cast<uint64_t>(c.edx) << 32) | c.eax;
}

#endif  // __i386__
