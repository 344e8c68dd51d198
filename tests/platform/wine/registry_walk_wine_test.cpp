// The seam's registry walk on the real platform (registry_walk_win.cpp),
// under Wine in both prefixes: subkeys and values enumerated through
// RegEnumKeyEx and RegEnumValue, the answers when a buffer is too small or
// the list is at its end, and a key's identity, which is one text for a key
// both views share and two for a redirected one.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/platform.h"
#include "support/seam_subkeys.h"
#include "support/scratch_win.h"

namespace {

using scratch::U16;

const std::wstring kParent = std::wstring(L"Software\\") + scratch::kTag + L"-walk";

using seam_test::SubkeyNames;

std::u16string Identity(platform::RegistryKey root, const std::wstring& path, uint32_t view) {
  platform::UniqueRegistryKey key;
  if (platform::RegOpenKeyEx(root, U16(path).c_str(), platform::kKeyRead | view, key.Put()) !=
      platform::kErrorSuccess) {
    return u"not found";
  }
  char16_t text[1024];
  uint32_t length = 1024;
  if (platform::QueryRegistryKeyIdentity(key.Get(), text, &length) != platform::kErrorSuccess) return u"?";
  return std::u16string(text, length);
}

TEST(RegistryWalkOnWine, EnumeratesSubkeysAndValuesAsTheyAre) {
  scratch::Keys keys;
  scratch::Key& parent = keys.Add(kParent, KEY_WOW64_32KEY);
  ASSERT_TRUE(parent.ok());
  ASSERT_TRUE(parent.SetString(L"", L"default"));
  ASSERT_TRUE(parent.SetDword(L"Count", 7));
  ASSERT_TRUE(keys.Add(kParent + L"\\Beta", KEY_WOW64_32KEY).ok());
  ASSERT_TRUE(keys.Add(kParent + L"\\alpha", KEY_WOW64_32KEY).ok());

  platform::UniqueRegistryKey key;
  ASSERT_EQ(platform::RegOpenKeyEx(platform::kLocalMachine, U16(kParent).c_str(),
                                   platform::kKeyRead | platform::kKeyWow64_32Key, key.Put()),
            platform::kErrorSuccess);
  EXPECT_EQ(SubkeyNames(key.Get()), (std::vector<std::u16string>{u"alpha", u"Beta"}));

  char16_t small[3];
  uint32_t length = 3;
  EXPECT_EQ(platform::RegEnumKeyEx(key.Get(), 0, small, &length), platform::kErrorMoreData);
  char16_t name[platform::kKeyNameBufferLength];
  length = platform::kKeyNameBufferLength;
  EXPECT_EQ(platform::RegEnumKeyEx(key.Get(), 2, name, &length), platform::kErrorNoMoreItems);

  // Both values, with their types and data, in some order.
  bool sawDefault = false, sawCount = false;
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t type = 0;
    uint8_t data[64] = {};
    uint32_t size = sizeof data;
    length = platform::kKeyNameBufferLength;
    ASSERT_EQ(platform::RegEnumValue(key.Get(), i, name, &length, &type, data, &size), platform::kErrorSuccess);
    const std::u16string valueName(name, length);
    if (valueName.empty()) {
      sawDefault = true;
      EXPECT_EQ(type, static_cast<uint32_t>(REG_SZ));
      EXPECT_EQ(size, 16u);
    } else {
      sawCount = valueName == u"Count";
      EXPECT_EQ(type, static_cast<uint32_t>(REG_DWORD));
      EXPECT_EQ(data[0], 7);
      uint32_t tooSmall = 2;
      length = platform::kKeyNameBufferLength;
      EXPECT_EQ(platform::RegEnumValue(key.Get(), i, name, &length, &type, data, &tooSmall),
                platform::kErrorMoreData);
      EXPECT_EQ(tooSmall, 4u);
    }
  }
  EXPECT_TRUE(sawDefault);
  EXPECT_TRUE(sawCount);
  length = platform::kKeyNameBufferLength;
  EXPECT_EQ(platform::RegEnumValue(key.Get(), 2, name, &length, nullptr, nullptr, nullptr),
            platform::kErrorNoMoreItems);
}

TEST(RegistryWalkOnWine, ASharedKeyHasOneIdentityARedirectedOneTwo) {
  scratch::Keys keys;
  ASSERT_TRUE(keys.Add(kParent, KEY_WOW64_32KEY).ok());
  ASSERT_TRUE(keys.Add(kParent, KEY_WOW64_64KEY).ok());
  const std::u16string in32 = Identity(platform::kLocalMachine, kParent, platform::kKeyWow64_32Key);
  const std::u16string in64 = Identity(platform::kLocalMachine, kParent, platform::kKeyWow64_64Key);
  const std::u16string upper = [] {
    std::u16string text = U16(scratch::kTag);
    for (char16_t& c : text) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    }
    return text;
  }();
  EXPECT_NE(in32.find(upper), std::u16string::npos) << "upper-cased kernel name";
  if (scratch::InWow64Prefix()) {
    EXPECT_NE(in32, in64);
    EXPECT_NE(in32.find(u"\\WOW6432NODE\\"), std::u16string::npos);
  } else {
    EXPECT_EQ(in32, in64) << "one view on 32-bit Windows";
  }
  // App Paths is one key for both views.
  const std::wstring appPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
  EXPECT_EQ(Identity(platform::kLocalMachine, appPaths, platform::kKeyWow64_32Key),
            Identity(platform::kLocalMachine, appPaths, platform::kKeyWow64_64Key));
}

}  // namespace
