// The test platform's side of the registry walk (platform.h): keys opened
// below open keys, subkeys in the registry's order with the names as first
// written, values with their data, and identities that tell the two views'
// keys apart.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/seam_subkeys.h"
#include "support/test_platform.h"

namespace {

using test_platform::RegistryView;

using seam_test::SubkeyNames;

TEST(TestPlatformRegistryWalk, EnumeratesWhatTheModelHolds) {
  test_platform::Model& model = test_platform::ResetModel();
  model.SetWow64(true);
  model.SetRegistryString(RegistryView::k64, u"SOFTWARE\\Acme\\Beta", u"Path", u"C:\\b");
  model.SetRegistryString(RegistryView::k64, u"SOFTWARE\\Acme\\alpha", u"", u"C:\\a");
  model.SetRegistryDword(RegistryView::k64, u"SOFTWARE\\Acme\\alpha", u"Count", 3);
  model.AddRegistryKey(RegistryView::k32, u"SOFTWARE\\Acme");

  platform::UniqueRegistryKey acme, alpha;
  ASSERT_EQ(platform::RegOpenKeyEx(platform::kLocalMachine, u"software\\ACME",
                                   platform::kKeyRead | platform::kKeyWow64_64Key, acme.Put()),
            platform::kErrorSuccess);
  EXPECT_EQ(SubkeyNames(acme.Get()), (std::vector<std::u16string>{u"alpha", u"Beta"}));
  ASSERT_EQ(platform::RegOpenKeyEx(acme.Get(), u"Alpha", platform::kKeyRead | platform::kKeyWow64_64Key,
                                   alpha.Put()),
            platform::kErrorSuccess);

  char16_t name[platform::kKeyNameBufferLength];
  uint32_t length = platform::kKeyNameBufferLength;
  uint32_t type = 0;
  uint8_t data[16] = {};
  uint32_t size = sizeof data;
  ASSERT_EQ(platform::RegEnumValue(alpha.Get(), 1, name, &length, &type, data, &size), platform::kErrorSuccess);
  EXPECT_EQ(std::u16string(name, length), u"Count");
  EXPECT_EQ(type, test_platform::kRegDword);
  EXPECT_EQ(data[0], 3);
  size = 1;
  length = platform::kKeyNameBufferLength;
  EXPECT_EQ(platform::RegEnumValue(alpha.Get(), 1, name, &length, &type, data, &size), platform::kErrorMoreData);
  EXPECT_EQ(size, 4u);
  length = platform::kKeyNameBufferLength;
  EXPECT_EQ(platform::RegEnumValue(alpha.Get(), 2, name, &length, nullptr, nullptr, nullptr),
            platform::kErrorNoMoreItems);
  char16_t small[2];
  length = 2;
  EXPECT_EQ(platform::RegEnumKeyEx(acme.Get(), 0, small, &length), platform::kErrorMoreData);

  platform::UniqueRegistryKey acme32;
  ASSERT_EQ(platform::RegOpenKeyEx(platform::kLocalMachine, u"SOFTWARE\\Acme",
                                   platform::kKeyRead | platform::kKeyWow64_32Key, acme32.Put()),
            platform::kErrorSuccess);
  EXPECT_TRUE(SubkeyNames(acme32.Get()).empty());
  char16_t first[64], second[64];
  uint32_t firstLength = 64, secondLength = 64;
  ASSERT_EQ(platform::QueryRegistryKeyIdentity(acme.Get(), first, &firstLength), platform::kErrorSuccess);
  ASSERT_EQ(platform::QueryRegistryKeyIdentity(acme32.Get(), second, &secondLength), platform::kErrorSuccess);
  EXPECT_NE(std::u16string(first, firstLength), std::u16string(second, secondLength));
  acme.Reset();
  alpha.Reset();
  acme32.Reset();
  EXPECT_EQ(model.OpenKeyCount(), 0);
}

}  // namespace
