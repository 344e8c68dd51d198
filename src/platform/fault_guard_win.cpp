#include "platform/fault_guard_win.h"

#include <cstdint>

// How the guard works (i686 only; the DLL is 32-bit by design).
//
// refcheck_guarded_call saves EBP, EBX, ESI and EDI, then pushes a three-word
// registration record {next, handler, resume address} and makes it the head
// of the thread's chain at FS:[0]. It calls fn (stdcall: fn removes its two
// arguments), stores EAX through `returned` and answers 0.
//
// When something inside fn raises an exception, the system walks the chain
// and reaches refcheck_guard_handler with the address of our record. For a
// fault, the handler sets the interrupted context's ESP to the record's
// address and EIP to the resume address, and asks for execution to continue
// there. The resume code rebuilds EBP from ESP (the record sits 24 bytes below
// the saved EBP slot), answers 1 and leaves the way the normal path does.
//
// Leaving restores FS:[0] from our record's `next`, not by popping the head:
// registration records that fn pushed and could not remove because it never
// returned would otherwise stay on the chain, pointing into dead stack. The
// code behind fn is system code without destructors to run, so those frames
// are dropped without an unwind pass.
extern "C" EXCEPTION_DISPOSITION __cdecl refcheck_guard_handler(EXCEPTION_RECORD* record,
                                                                 void* frame, CONTEXT* context,
                                                                 void* /*dispatcher*/) noexcept;
extern "C" int __cdecl refcheck_guarded_call(platform::IsWow64ProcessFn fn, HANDLE process,
                                             PBOOL flag, BOOL* returned);

namespace {

constexpr DWORD kUnwindFlags = 0x2 /* EXCEPTION_UNWINDING */ | 0x4 /* EXCEPTION_EXIT_UNWIND */;
constexpr DWORD kNoncontinuable = 0x1;         // EXCEPTION_NONCONTINUABLE
constexpr DWORD kSeverityError = 0xC0000000u;  // the two top bits of an NTSTATUS

struct RegistrationRecord {
  RegistrationRecord* next;
  void* handler;
  uint32_t resumeAddress;
};

}  // namespace

extern "C" EXCEPTION_DISPOSITION __cdecl refcheck_guard_handler(EXCEPTION_RECORD* record,
                                                                 void* frame, CONTEXT* context,
                                                                 void*) noexcept {
  if ((record->ExceptionFlags & (kUnwindFlags | kNoncontinuable)) != 0) {
    return ExceptionContinueSearch;
  }
  if ((record->ExceptionCode & kSeverityError) != kSeverityError) return ExceptionContinueSearch;
  const auto* registration = static_cast<const RegistrationRecord*>(frame);
  context->Esp = static_cast<DWORD>(reinterpret_cast<uintptr_t>(frame));
  context->Eip = registration->resumeAddress;
  return ExceptionContinueExecution;
}

// Stack while fn runs (addresses grow upwards):
//   record+0  next        record+4  handler      record+8  resume address
//   record+12 EDI         record+16 ESI          record+20 EBX
//   record+24 saved EBP   (EBP points here)      +28 return address
//   EBP+8 fn   EBP+12 process   EBP+16 flag   EBP+20 returned
__asm__(
    ".text\n"
    ".globl _refcheck_guarded_call\n"
    "_refcheck_guarded_call:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl $refcheck_guard_resume\n"
    "  pushl $_refcheck_guard_handler\n"
    "  pushl %fs:0\n"
    "  movl %esp, %fs:0\n"
    "  pushl 16(%ebp)\n"
    "  pushl 12(%ebp)\n"
    "  call *8(%ebp)\n"
    "  movl 20(%ebp), %ecx\n"
    "  movl %eax, (%ecx)\n"
    "  xorl %eax, %eax\n"
    "  jmp refcheck_guard_leave\n"
    "refcheck_guard_resume:\n"
    "  leal 24(%esp), %ebp\n"
    "  movl $1, %eax\n"
    "refcheck_guard_leave:\n"
    "  leal -24(%ebp), %esp\n"
    "  movl (%esp), %ecx\n"
    "  movl %ecx, %fs:0\n"
    "  addl $12, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

namespace platform {

bool CallCatchingFaults(IsWow64ProcessFn fn, HANDLE process, PBOOL flag, BOOL* returned) {
  return refcheck_guarded_call(fn, process, flag, returned) != 0;
}

}  // namespace platform
