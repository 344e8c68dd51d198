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

CallFrame::CallFrame() {
  if (g_haveActivationContext) {
    activated_ = ActivateActCtx(g_activationContext, &cookie_) != FALSE;
  }
}

CallFrame::~CallFrame() {
  if (activated_) DeactivateActCtx(0, cookie_);
}

}  // namespace boundary
