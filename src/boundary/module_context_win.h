// What the library keeps of itself from load to unload: the activation context
// that was current while it loaded.
#pragma once

#include <windows.h>

namespace boundary {

// Called from DllMain at process attach and detach.
void RecordModuleContext();
void ReleaseModuleContext();

// The call frame of CheckPathReference and Crc64Update: while an object of
// this type lives, the library's own activation context is current on the
// calling thread, so a context the host has made current does not apply
// inside. When that context is already the current one the frame leaves the
// thread's activation stack alone (activated() is false). If activation fails
// the work runs in whatever context is current and nothing is restored. Per
// thread, no lock, nothing kept between calls.
class CallFrame {
 public:
  CallFrame();
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  // Whether this frame activated the library's context (and so deactivates
  // it again when it ends).
  bool activated() const { return activated_; }

 private:
  ULONG_PTR cookie_ = 0;
  bool activated_ = false;
};

}  // namespace boundary
