// The fault guard around IsWow64Process on the real platform: a fault inside
// the guarded call is caught, the thread's exception chain is left as it was,
// and C++ exceptions still work afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/wide_string.h"
#include "platform/fault_guard_win.h"

namespace {

int* volatile g_nowhere = nullptr;

BOOL WINAPI AnswersTrue(HANDLE, PBOOL flag) {
  *flag = TRUE;
  return TRUE;
}

BOOL WINAPI ReportsFailure(HANDLE, PBOOL) { return FALSE; }

BOOL WINAPI FaultsAfterWriting(HANDLE, PBOOL flag) {
  *flag = TRUE;
  *g_nowhere = 1;  // an access violation
  return TRUE;
}

BOOL WINAPI FaultsAtOnce(HANDLE, PBOOL) {
  *g_nowhere = 1;
  return TRUE;
}

// The head of the thread's exception chain, FS:[0], read as the guard itself
// reads it (NtCurrentTeb's inline form trips GCC's array-bounds warning).
void* ExceptionChainHead() {
  void* head = nullptr;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

TEST(FaultGuardOnWine, FaultInsideTheCallIsCaughtAndTheChainRestored) {
  struct {
    const char* what;
    platform::IsWow64ProcessFn fn;
    bool faulted;
    BOOL returned;
    BOOL flag;
  } cases[] = {
      {"answers", AnswersTrue, false, TRUE, TRUE},
      {"reports failure", ReportsFailure, false, FALSE, FALSE},
      {"faults after writing the flag", FaultsAfterWriting, true, 7, TRUE},
      {"faults at once", FaultsAtOnce, true, 7, FALSE},
  };
  // Twice over, so a guard that left the chain damaged shows on the second round.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      void* const head = ExceptionChainHead();
      BOOL flag = FALSE;
      BOOL returned = 7;  // a sentinel that only a returning call overwrites
      EXPECT_EQ(platform::CallCatchingFaults(c.fn, GetCurrentProcess(), &flag, &returned),
                c.faulted);
      EXPECT_EQ(returned, c.returned);
      EXPECT_EQ(flag, c.flag);
      EXPECT_EQ(ExceptionChainHead(), head);
    }
  }
  // C++ exceptions still work on this thread afterwards.
  bool caught = false;
  try {
    throw CStringInvalidArgument();
  } catch (const CStringError&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
}

}  // namespace
