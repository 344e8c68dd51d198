// The system probes against the real platform, in both prefixes, directly and
// through refcheck.dll's exports.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include "probes/probes.h"
#include "refcheck.h"
#include "support/scratch_win.h"

namespace {

class Dll {
 public:
  Dll() : module_(LoadLibraryW(L"refcheck.dll")) {}
  ~Dll() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Dll(const Dll&) = delete;
  Dll& operator=(const Dll&) = delete;
  HMODULE get() const { return module_; }
  template <typename Fn>
  Fn Ordinal(int ordinal) const {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal))));
  }
  template <typename Fn>
  Fn Named(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

TEST(ProbesOnWine, IsWow64MatchesThePrefix) {
  const bool expected = scratch::InWow64Prefix();
  EXPECT_EQ(probes::IsWow64(), expected);
  Dll dll;
  ASSERT_NE(dll.get(), nullptr);
  auto isWow64 = dll.Ordinal<RefcheckIsWow64Fn>(REFCHECK_ORDINAL_IS_WOW64);
  ASSERT_NE(isWow64, nullptr);
  EXPECT_EQ(isWow64(), expected);
}

TEST(ProbesOnWine, IsInternetConnectedByNameAndOrdinalIgnoresItsArgument) {
  Dll dll;
  ASSERT_NE(dll.get(), nullptr);
  auto byName = dll.Named<RefcheckIsInternetConnectedFn>(REFCHECK_NAME_IS_INTERNET_CONNECTED);
  auto byOrdinal =
      dll.Ordinal<RefcheckIsInternetConnectedFn>(REFCHECK_ORDINAL_IS_INTERNET_CONNECTED);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName, byOrdinal);

  // What WinINet itself says, read here without the library.
  DWORD flags = 0;
  const BOOL queried = InternetGetConnectedState(&flags, 0);
  const int expected = (queried && (flags & INTERNET_CONNECTION_OFFLINE) == 0 &&
                        (flags & (INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_LAN)) != 0)
                           ? 1
                           : 0;
  SCOPED_TRACE(testing::Message() << "queried " << queried << " flags 0x" << std::hex << flags);
  EXPECT_EQ(probes::IsInternetConnected(), expected);
  EXPECT_EQ(byName(nullptr), expected);
  EXPECT_EQ(byName(L"any text"), expected);
  // A pointer that names no memory at all is not read either.
  EXPECT_EQ(byName(reinterpret_cast<const wchar_t*>(uintptr_t{0x10})), expected);
}

}  // namespace
