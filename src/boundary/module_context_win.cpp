#include "boundary/module_context_win.h"

namespace boundary {
namespace {

// The context current while the loader ran our attach. The library carries no
// manifest of its own, so this is the process default context. It is held
// (GetCurrentActCtx adds a reference) until process detach.
HANDLE g_activationContext = nullptr;
bool g_haveActivationContext = false;

}  // namespace

void RecordModuleContext() {
  HANDLE context = nullptr;
  if (GetCurrentActCtx(&context)) {
    g_activationContext = context;  // may be null: the process default
    g_haveActivationContext = true;
  }
}

void ReleaseModuleContext() {
  if (g_haveActivationContext && g_activationContext != nullptr) {
    ReleaseActCtx(g_activationContext);
  }
  g_activationContext = nullptr;
  g_haveActivationContext = false;
}

// Activating the context that is already the current one would change
// nothing a callee can observe, and it is the expensive part of the frame
// (ActivateActCtx and DeactivateActCtx together cost many times what
// GetCurrentActCtx and ReleaseActCtx do): for a 16-byte Crc64Update the
// activation takes longer than the checksum. So the frame asks
// first and activates only when another context is current. Only the handle
// is compared, so the reference GetCurrentActCtx added can go at once; when
// the handles are equal ours is still held by g_activationContext.
CallFrame::CallFrame() {
  if (!g_haveActivationContext) return;
  HANDLE current = nullptr;
  if (GetCurrentActCtx(&current)) {
    if (current != nullptr) ReleaseActCtx(current);
    if (current == g_activationContext) return;
  }
  activated_ = ActivateActCtx(g_activationContext, &cookie_) != FALSE;
}

CallFrame::~CallFrame() {
  if (activated_) DeactivateActCtx(0, cookie_);
}

}  // namespace boundary
