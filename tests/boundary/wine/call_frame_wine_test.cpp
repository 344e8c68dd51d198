// The call frame of the framed exports against Wine's activation contexts:
// inside a frame the recorded context is current, whatever the host made
// current; the host's context is back when the frame ends; and a frame whose
// context is already current leaves the thread's activation stack alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "boundary/module_context_win.h"

namespace {

// The context current on this thread now, compared by handle only.
HANDLE CurrentContext() {
  HANDLE current = INVALID_HANDLE_VALUE;
  if (!GetCurrentActCtx(&current)) return INVALID_HANDLE_VALUE;
  if (current != nullptr) ReleaseActCtx(current);
  return current;
}

// An activation context of the test's own, from a minimal manifest, standing
// for one a host made current; and the module context recorded as the
// library records it at load.
class CallFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t dir[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, dir), 0u);
    manifest_ = std::wstring(dir) + L"refcheck-call-frame-" +
                std::to_wstring(GetCurrentProcessId()) + L".manifest";
    static const char kManifest[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        "  <assemblyIdentity type=\"win32\" name=\"refcheck.callframetest\" version=\"1.0.0.0\""
        " processorArchitecture=\"x86\"/>\r\n"
        "</assembly>\r\n";
    HANDLE f = CreateFileW(manifest_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const BOOL ok = WriteFile(f, kManifest, sizeof kManifest - 1, &written, nullptr);
    CloseHandle(f);
    ASSERT_TRUE(ok && written == sizeof kManifest - 1);
    ACTCTXW ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.lpSource = manifest_.c_str();
    host_ = CreateActCtxW(&ctx);
    ASSERT_NE(host_, INVALID_HANDLE_VALUE) << "CreateActCtxW: " << GetLastError();

    recorded_ = CurrentContext();
    ASSERT_NE(recorded_, INVALID_HANDLE_VALUE);
    ASSERT_NE(recorded_, host_);
    boundary::RecordModuleContext();
  }

  void TearDown() override {
    boundary::ReleaseModuleContext();
    if (host_ != INVALID_HANDLE_VALUE) ReleaseActCtx(host_);
    if (!manifest_.empty()) DeleteFileW(manifest_.c_str());
  }

  std::wstring manifest_;
  HANDLE host_ = INVALID_HANDLE_VALUE;
  HANDLE recorded_ = INVALID_HANDLE_VALUE;
};

TEST_F(CallFrameTest, WithTheRecordedContextCurrentNothingIsActivated) {
  {
    boundary::CallFrame frame;
    EXPECT_FALSE(frame.activated());
    EXPECT_EQ(CurrentContext(), recorded_);
  }
  EXPECT_EQ(CurrentContext(), recorded_);
}

TEST_F(CallFrameTest, InsideAHostContextTheRecordedOneIsCurrentAndTheHostsComesBack) {
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(host_, &cookie));
  {
    boundary::CallFrame frame;
    EXPECT_TRUE(frame.activated());
    EXPECT_EQ(CurrentContext(), recorded_);
  }
  EXPECT_EQ(CurrentContext(), host_);
  // The host's own deactivation still matches its activation: the frame left
  // nothing of its own on the thread's activation stack.
  EXPECT_TRUE(DeactivateActCtx(0, cookie)) << GetLastError();
  EXPECT_EQ(CurrentContext(), recorded_);
}

// Frames nest (a host may call an export from code that runs inside another
// export's frame, such as a handler on the same thread): the outer frame
// activates, the inner one finds the context current and leaves it.
TEST_F(CallFrameTest, ANestedFrameInsideAnActivatingOneActivatesNothing) {
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(host_, &cookie));
  {
    boundary::CallFrame outer;
    EXPECT_TRUE(outer.activated());
    {
      boundary::CallFrame inner;
      EXPECT_FALSE(inner.activated());
      EXPECT_EQ(CurrentContext(), recorded_);
    }
    EXPECT_EQ(CurrentContext(), recorded_);
  }
  EXPECT_EQ(CurrentContext(), host_);
  EXPECT_TRUE(DeactivateActCtx(0, cookie)) << GetLastError();
}

// The recorded context is whatever was current while the library loaded; a
// library loaded inside a host's context keeps that one and activates it
// where another is current.
TEST_F(CallFrameTest, AContextRecordedInsideAHostContextIsActivatedOutsideIt) {
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(host_, &cookie));
  boundary::ReleaseModuleContext();
  boundary::RecordModuleContext();
  ASSERT_TRUE(DeactivateActCtx(0, cookie));
  {
    boundary::CallFrame frame;
    EXPECT_TRUE(frame.activated());
    EXPECT_EQ(CurrentContext(), host_);
  }
  EXPECT_EQ(CurrentContext(), recorded_);
  ASSERT_TRUE(ActivateActCtx(host_, &cookie));
  {
    boundary::CallFrame frame;
    EXPECT_FALSE(frame.activated());
  }
  EXPECT_TRUE(DeactivateActCtx(0, cookie));
}

}  // namespace
