#include "pathcheck/registry_strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/machine_test.h"
#include "support/test_platform.h"

namespace {

using test_platform::RegistryView;

const std::u16string kKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe";

class RegistryStrings : public testing_support::MachineTest {};

TEST_F(RegistryStrings, ValueChangedBetweenSizeQueryAndReadIsRefused) {
  model().AddFile(u"C:\\Tool\\tool.exe");
  model().AddFile(u"C:\\" + std::u16string(600, u'x') + u".exe");
  struct {
    const char* what;
    std::function<void(test_platform::Model&)> change;
  } cases[] = {
      {"grew past the buffer", [](test_platform::Model& m) {
         m.SetRegistryString(RegistryView::k32, kKey, u"",
                             u"C:\\" + std::u16string(600, u'x') + u".exe");
       }},
      {"became a number", [](test_platform::Model& m) {
         m.SetRegistryDword(RegistryView::k32, kKey, u"", 7);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model().SetRegistryString(RegistryView::k32, kKey, u"", u"C:\\Tool\\tool.exe");
    int queries = 0;
    auto change = c.change;
    model().OnRegistryQuery([&queries, change](test_platform::Model& m) {
      if (++queries == 1) change(m);  // right after the size query
    });
    CString text(u"stale");
    EXPECT_TRUE(pathcheck::ReadRegistryString(platform::kLocalMachine, CString(kKey.c_str()),
                                              CString(), text));
    EXPECT_TRUE(text.IsEmpty());
    model().OnRegistryQuery(nullptr);
  }
}

TEST_F(RegistryStrings, ReadersReportWhetherTheKeyOpened) {
  model().AddRegistryKey(RegistryView::k32, kKey);
  model().SetRegistryDword(RegistryView::k32, kKey, u"Number", 1);
  using Reader = bool (*)(platform::RegistryKey, CString, CString, CString&);
  for (Reader read : {pathcheck::ReadRegistryString, pathcheck::ReadRegistryString32,
                      pathcheck::ReadRegistryString64}) {
    CString text(u"stale");
    EXPECT_TRUE(read(platform::kLocalMachine, CString(kKey.c_str()), CString(u"Missing"), text));
    EXPECT_TRUE(text.IsEmpty());
    text = u"stale";
    EXPECT_TRUE(read(platform::kLocalMachine, CString(kKey.c_str()), CString(u"Number"), text));
    EXPECT_TRUE(text.IsEmpty());
    text = u"stale";
    EXPECT_FALSE(read(platform::kLocalMachine, CString(u"SOFTWARE\\NoSuchKey"), CString(), text));
    EXPECT_TRUE(text.IsEmpty());
  }
}

}  // namespace
