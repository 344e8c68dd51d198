// Service image paths in the system's own forms are checked as the Win32
// paths they stand for; everything else is left to the library as it is.
#include <gtest/gtest.h>

#include "service_path.h"

namespace host {
namespace {

TEST(ServicePath, NtFormsBecomeWin32Paths) {
  const struct {
    const wchar_t* imagePath;
    const wchar_t* win32;  // nullptr: left as it is
  } cases[] = {
      {L"\\SystemRoot\\System32\\drivers\\acpi.sys", L"%SystemRoot%\\System32\\drivers\\acpi.sys"},
      {L"\\systemroot\\system32\\DRIVERS\\x.sys", L"%SystemRoot%\\system32\\DRIVERS\\x.sys"},
      {L"System32\\DRIVERS\\x.sys", L"%SystemRoot%\\System32\\DRIVERS\\x.sys"},
      {L"  system32\\drivers\\x.sys", L"%SystemRoot%\\system32\\drivers\\x.sys"},
      {L"SysWOW64\\drivers\\x.sys", L"%SystemRoot%\\SysWOW64\\drivers\\x.sys"},
      {L"\\??\\C:\\Tools\\x.sys", L"C:\\Tools\\x.sys"},
      // Already Win32: a drive path, a quoted command line, a variable.
      {L"C:\\windows\\system32\\svchost.exe -k netsvcs", nullptr},
      {L"\"C:\\Program Files\\App\\svc.exe\" /service", nullptr},
      {L"%SystemRoot%\\System32\\svchost.exe -k x", nullptr},
      // Look-alikes that are not the forms above.
      {L"\\SystemRootX\\a.sys", nullptr},
      {L"System32", nullptr},
      {L"MySystem32\\a.sys", nullptr},
      {L"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.imagePath)));
    const auto win32 = ServicePathAsWin32(c.imagePath);
    if (c.win32) {
      ASSERT_TRUE(win32.has_value());
      EXPECT_EQ(*win32, c.win32);
    } else {
      EXPECT_FALSE(win32.has_value());
    }
  }
}

}  // namespace
}  // namespace host
