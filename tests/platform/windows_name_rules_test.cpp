// The readings of Windows' name rules that Wine cannot show (the Wine test,
// wine/windows_name_rules_wine_test.cpp, checks the Windows reading against
// the system): which names each reading of the DOS device names takes, and
// the buffer contract of the folder answers.
#include "platform/windows_name_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_platform.h"

namespace {

using platform::DeviceNames;
using platform::DosDevice;

TEST(WindowsNameRules, EachReadingOfTheDeviceNamesTakesItsOwn) {
  constexpr DosDevice kNone = DosDevice::kNone;
  constexpr DosDevice kSerial = DosDevice::kSerialPort;
  constexpr DosDevice kPrinter = DosDevice::kPrinterPort;
  const struct {
    const char16_t* name;
    DosDevice windows, reserved, anyEver, dos;
  } rows[] = {
      {u"nul", DosDevice::kNull, DosDevice::kNull, DosDevice::kNull, DosDevice::kNull},
      {u"Con.txt", DosDevice::kConsole, DosDevice::kConsole, DosDevice::kConsole, DosDevice::kConsole},
      {u"aux :x", kSerial, kSerial, kSerial, kSerial},
      {u"prn", kPrinter, kPrinter, kPrinter, kPrinter},
      {u"conin$", DosDevice::kConsole, DosDevice::kConsole, DosDevice::kConsole, kNone},
      {u"CONOUT$.log", DosDevice::kConsole, DosDevice::kConsole, DosDevice::kConsole, kNone},
      {u"clock$", kNone, kNone, DosDevice::kClock, DosDevice::kClock},
      {u"com1", kSerial, kSerial, kSerial, kSerial},
      {u"com4", kSerial, kSerial, kSerial, kSerial},
      {u"com5", kSerial, kSerial, kSerial, kNone},
      {u"lpt3", kPrinter, kPrinter, kPrinter, kPrinter},
      {u"lpt4", kPrinter, kPrinter, kPrinter, kNone},
      {u"com0", kNone, kSerial, kSerial, kNone},
      {u"lpt0.txt", kNone, kPrinter, kPrinter, kNone},
      {u"COM\u00b9", kNone, kSerial, kSerial, kNone},
      {u"lpt\u00b3", kNone, kPrinter, kPrinter, kNone},
      {u"com\u2074", kNone, kNone, kNone, kNone},  // no superscript four
      {u"com10", kNone, kNone, kNone, kNone},
      {u" nul", kNone, kNone, kNone, kNone},
      {u"nulx", kNone, kNone, kNone, kNone},
      {u"", kNone, kNone, kNone, kNone},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(test_platform::Narrow(row.name));
    EXPECT_EQ(platform::DosDeviceNamed(row.name, DeviceNames::kWindows), row.windows);
    EXPECT_EQ(platform::DosDeviceNamed(row.name, DeviceNames::kReserved), row.reserved);
    EXPECT_EQ(platform::DosDeviceNamed(row.name, DeviceNames::kAnyEver), row.anyEver);
    EXPECT_EQ(platform::DosDeviceNamed(row.name, DeviceNames::kDos), row.dos);
    EXPECT_EQ(platform::IsDosDeviceName(row.name), row.windows != kNone);
    // The wide text of the host programs reads alike.
    const std::u16string text(row.name);
    EXPECT_EQ(platform::DosDeviceNamed(std::wstring(text.begin(), text.end()), DeviceNames::kReserved),
              row.reserved);
  }
}

TEST(WindowsNameRules, APathIsAnsweredOnlyIntoABufferThatHoldsItAndItsNul) {
  char16_t buffer[8];
  const char16_t kUntouched = u'#';
  const struct {
    const char16_t* folder;
    uint32_t size;
    uint32_t answer;
    bool written;
  } rows[] = {
      {u"C:\\Win", 8, 6, true},   // the length, NUL left out
      {u"C:\\Win", 7, 6, true},
      {u"C:\\Wind", 7, 8, false},  // the size needed, NUL included
      {u"", 8, 0, false},         // no such folder
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(test_platform::Narrow(row.folder));
    std::fill(std::begin(buffer), std::end(buffer), kUntouched);
    EXPECT_EQ(platform::AnswerPath(row.folder, buffer, row.size), row.answer);
    if (row.written) {
      EXPECT_EQ(std::u16string(buffer), row.folder);
    } else {
      EXPECT_EQ(buffer[0], kUntouched);
    }
  }
  EXPECT_EQ(platform::AnswerPath(u"C:\\Win", nullptr, 8), 7u);
}

}  // namespace
