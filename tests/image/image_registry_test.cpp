// refcheck-image's registry (image/image_registry.h) over the hives of an
// installation made for the test: what each list and read gives and what it
// counts, a text as stored up to its first NUL, each view's subkeys, keys
// told apart by identity, and a key the registry does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "image_registry.h"
#include "support/hives/test_image.h"

namespace {

using namespace std::string_view_literals;

// The text as registry bytes, low byte first: "a" gives 61 00, and 61 00 78 with oddByte. No
// terminating NUL is added, so the caller decides how the data ends. A lone surrogate goes through
// as it is, since nothing is checked or converted.
std::vector<uint8_t> Units(std::u16string_view text, bool oddByte = false) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (oddByte) out.push_back('x');
  return out;
}

// A test first fills image_.software, then calls Open, then takes handles from Key. Changes made
// to the tree after Open would not be in the hives that were read. The destructor gives the
// handles back, so tests can use Key inside an expression without closing anything.
class ImageRegistryTest : public ::testing::Test {
 protected:
  ImageRegistryTest() : image_(hives::TestImage::Windows(true)) {}

  // Kept apart from the constructor so that each test can add its values first. ASSERT_TRUE leaves
  // only this function, not the test, and needs a function that returns void.
  void Open() {
    image_.WriteHives();
    std::string error;
    opened_ = offline::Image::Open(image_.Options(), error);
    ASSERT_TRUE(opened_) << error;
    registry_.Use(opened_);
  }
  // The key below HKLM in `view`; 0 when it does not open.
  host::KeyHandle Key(const std::wstring& path, host::ViewKind view = host::ViewKind::Bit64) {
    host::KeyHandle key = 0;
    if (registry_.Open(registry_.Root(host::RootKey::LocalMachine), path, view, key) != host::OpenStatus::Opened) {
      return 0;
    }
    // Only keys that did open are noted, once for each opening, so a key opened twice is also
    // closed twice.
    keys_.push_back(key);
    return key;
  }
  ~ImageRegistryTest() override {
    for (host::KeyHandle key : keys_) registry_.Close(key);
    // Runs while the image is still alive and after the noted keys are closed. Any key still
    // counted was left open by the registry's own lists or reads. The test of opened_ covers an
    // Open that failed.
    if (opened_) EXPECT_EQ(opened_->Registry().OpenKeyCount(), 0u);
  }

  hives::TestImage image_;
  std::shared_ptr<offline::Image> opened_;
  image::ImageRegistry registry_;
  std::vector<host::KeyHandle> keys_;
};

TEST_F(ImageRegistryTest, TextsAreReadAsStoredAndOtherValuesCounted) {
  hives::HiveTree& sw = image_.software;
  sw.SetString(u"Run", u"plain", u"C:\\a.exe");
  sw.SetString(u"Run", u"expand", u"%SystemRoot%\\b.exe", hives::kRegExpandSz);
  sw.SetValue(u"Run", u"unterminated", hives::kRegSz, Units(u"C:\\c.exe"));
  // The sv suffix keeps the length of the literal, so the NUL and "junk" reach the hive. A plain
  // pointer would end the text at the NUL.
  sw.SetValue(u"Run", u"embedded", hives::kRegSz, Units(u"C:\\d.exe\0junk"sv));
  sw.SetValue(u"Run", u"odd", hives::kRegSz, Units(u"C:\\e.exe", true));
  sw.SetValue(u"Run", u"surrogate", hives::kRegSz, Units(u"C:\\\xD800.exe"));
  sw.SetDword(u"Run", u"number", 7);
  sw.SetValue(u"Run", u"list", hives::kRegMultiSz, Units(u"a\0b\0\0"sv));
  Open();
  const host::KeyHandle run = Key(L"SOFTWARE\\Run");
  ASSERT_NE(run, 0u);

  host::ReadProblems problems;
  std::vector<std::wstring> seen;
  for (const host::StringValue& value : registry_.StringValues(run, problems)) seen.push_back(value.name + L"=" + value.text);
  // Sorted because this test is about which values come back, not about their order.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"embedded=C:\\d.exe", L"expand=%SystemRoot%\\b.exe", L"odd=C:\\e.exe",
                                             L"plain=C:\\a.exe", std::wstring(L"surrogate=C:\\") + wchar_t(0xD800) + L".exe",
                                             L"unterminated=C:\\c.exe"}));
  // The six texts are returned and the other two values are counted, so a caller can tell that the
  // list is not all the key holds.
  EXPECT_EQ(problems.valuesNotText, 2u) << "the number and the list";
  EXPECT_EQ(problems.valuesUnreadable + problems.valuesTooLarge + problems.subkeysUnreadable, 0u);
  EXPECT_FALSE(problems.enumerationCut);

  // A fresh count: listing names takes in the number and the list as well, and must not report
  // them as values that are not text.
  host::ReadProblems names;
  std::vector<std::wstring> all = registry_.ValueNames(run, names);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::wstring>{L"embedded", L"expand", L"list", L"number", L"odd", L"plain", L"surrogate",
                                            L"unterminated"}));
  EXPECT_EQ(names.valuesNotText + names.valuesUnreadable, 0u);

  std::wstring text = L"untouched";
  // The name is matched without regard to case, and %SystemRoot% comes back unexpanded.
  EXPECT_EQ(registry_.ReadString(run, L"EXPAND", text), host::ReadStatus::Read);
  EXPECT_EQ(text, L"%SystemRoot%\\b.exe");
  EXPECT_EQ(registry_.ReadString(run, L"embedded", text), host::ReadStatus::Read);
  EXPECT_EQ(text, L"C:\\d.exe");
  // Set again because the reads above changed it. The two failing reads that follow must leave the
  // caller's string alone.
  text = L"untouched";
  EXPECT_EQ(registry_.ReadString(run, L"number", text), host::ReadStatus::NotText);
  EXPECT_EQ(registry_.ReadString(run, L"absent", text), host::ReadStatus::Absent);
  EXPECT_EQ(text, L"untouched");
}

TEST_F(ImageRegistryTest, EachViewListsItsKeysAndASharedKeyHasOneIdentity) {
  hives::HiveTree& sw = image_.software;
  sw.SetString(u"Acme\\Tool", u"Bits", u"64");
  // The same path with another value in the 32-bit branch, so that the value read tells which
  // branch a view led to.
  sw.SetString(u"Wow6432Node\\Acme\\Tool", u"Bits", u"32");
  sw.AddKey(u"Wow6432Node\\Acme\\Only32");
  sw.AddKey(u"Acme\\beta");
  sw.AddKey(u"Acme\\Alpha");
  sw.SetString(u"Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe", u"", u"C:\\tool.exe");
  sw.SetString(u"Classes\\.acme", u"", u"acmefile");
  Open();

  host::ReadProblems problems;
  // The names as stored, in the order of their names without case.
  EXPECT_EQ(registry_.SubkeyNames(Key(L"SOFTWARE\\Acme"), problems),
            (std::vector<std::wstring>{L"Alpha", L"beta", L"Tool"}));
  // The 32-bit view of SOFTWARE\Acme is Wow6432Node\Acme, so Only32 appears while Alpha and beta,
  // stored in the 64-bit branch, do not.
  EXPECT_EQ(registry_.SubkeyNames(Key(L"SOFTWARE\\Acme", host::ViewKind::Bit32), problems),
            (std::vector<std::wstring>{L"Only32", L"Tool"}));
  // Written under SOFTWARE\Classes and looked for under the classes root. Other classes may be
  // listed too, so only the presence of .acme is asked for.
  const std::vector<std::wstring> classes = registry_.SubkeyNames(registry_.Root(host::RootKey::ClassesRoot), problems);
  EXPECT_NE(std::find(classes.begin(), classes.end(), L".acme"), classes.end());
  EXPECT_EQ(problems.subkeysUnreadable, 0u);
  EXPECT_FALSE(problems.enumerationCut);

  std::wstring bits;
  EXPECT_EQ(registry_.ReadString(Key(L"SOFTWARE\\Acme\\Tool", host::ViewKind::Bit32), L"Bits", bits),
            host::ReadStatus::Read);
  EXPECT_EQ(bits, L"32");

  const std::wstring appPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
  // App Paths is shared by both views, so two handles opened through different views must have the
  // same identity. Acme\Tool is not shared, and its two identities below differ by WOW6432NODE.
  EXPECT_EQ(registry_.Identity(Key(appPaths, host::ViewKind::Bit32)), registry_.Identity(Key(appPaths)));
  EXPECT_EQ(registry_.Identity(Key(L"SOFTWARE\\Acme\\Tool", host::ViewKind::Bit32)),
            L"\\REGISTRY\\MACHINE\\SOFTWARE\\WOW6432NODE\\ACME\\TOOL");
  EXPECT_EQ(registry_.Identity(Key(L"SOFTWARE\\Acme\\Tool")), L"\\REGISTRY\\MACHINE\\SOFTWARE\\ACME\\TOOL");
}

TEST_F(ImageRegistryTest, AKeyTheRegistryDoesNotKnowIsCountedAndNothingOpensWithoutAnImage) {
  Open();
  constexpr host::KeyHandle kUnknown = 0x12345678;
  host::ReadProblems problems;
  EXPECT_TRUE(registry_.SubkeyNames(kUnknown, problems).empty());
  EXPECT_TRUE(registry_.StringValues(kUnknown, problems).empty());
  EXPECT_TRUE(registry_.ValueNames(kUnknown, problems).empty());
  // The lists come back empty, as they would for a key without contents, so the counts are what
  // tells the two apart: one for the subkeys, and one each for StringValues and ValueNames.
  EXPECT_EQ(problems.subkeysUnreadable, 1u);
  EXPECT_EQ(problems.valuesUnreadable, 2u);
  EXPECT_TRUE(problems.enumerationCut);
  std::wstring text;
  EXPECT_EQ(registry_.ReadString(kUnknown, L"x", text), host::ReadStatus::Unreadable);
  EXPECT_EQ(registry_.Identity(kUnknown), L"");

  // This registry was never given an image through Use.
  image::ImageRegistry none;
  // Starts at a value other than 0, so that the check below shows the failed Open reset it.
  host::KeyHandle key = 1;
  EXPECT_EQ(none.Open(none.Root(host::RootKey::LocalMachine), L"SOFTWARE", host::ViewKind::Native, key),
            host::OpenStatus::NotFound);
  EXPECT_EQ(key, 0u);
  host::ReadProblems nothing;
  EXPECT_TRUE(none.SubkeyNames(none.Root(host::RootKey::ClassesRoot), nothing).empty());
  // Unlike the unknown key above, a root without an image counts as empty and not as a problem.
  EXPECT_EQ(nothing.subkeysUnreadable, 0u);
}

// A list (REG_MULTI_SZ) however it ends: each string up to its NUL, the
// list up to the empty string, the odd last byte dropped; a list is no text.
TEST_F(ImageRegistryTest, ListsAreReadAsTheWin32RegistryReadsThem) {
  hives::HiveTree& sw = image_.software;
  sw.SetValue(u"Lists", u"ended", hives::kRegMultiSz, Units(u"a\0bc\0\0"sv));
  sw.SetValue(u"Lists", u"open", hives::kRegMultiSz, Units(u"a\0bc"sv));
  sw.SetValue(u"Lists", u"odd", hives::kRegMultiSz, Units(u"a\0b\0\0"sv, true));
  // The empty string after "a" ends the list, so "b" is not read although its bytes are there.
  sw.SetValue(u"Lists", u"after-empty", hives::kRegMultiSz, Units(u"a\0\0b\0\0"sv));
  sw.SetValue(u"Lists", u"empty", hives::kRegMultiSz, {});
  sw.SetString(u"Lists", u"text", u"a");
  Open();
  const host::KeyHandle lists = Key(L"SOFTWARE\\Lists");
  ASSERT_NE(lists, 0u);
  const struct {
    const wchar_t* name;
    host::ReadStatus status;
    std::vector<std::wstring> items;
  } kCases[] = {
      {L"ended", host::ReadStatus::Read, {L"a", L"bc"}},
      {L"open", host::ReadStatus::Read, {L"a", L"bc"}},
      {L"odd", host::ReadStatus::Read, {L"a", L"b"}},
      {L"after-empty", host::ReadStatus::Read, {L"a"}},
      {L"empty", host::ReadStatus::Read, {}},
      {L"text", host::ReadStatus::NotText, {L"untouched"}},
      {L"absent", host::ReadStatus::Absent, {L"untouched"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
    // The marker shows what each call did to the list: a value without data must clear it and
    // still count as read, while a text or an absent value must leave it as it was.
    std::vector<std::wstring> items{L"untouched"};
    EXPECT_EQ(registry_.ReadMultiString(lists, c.name, items), c.status);
    EXPECT_TRUE(items == c.items);
  }
  // A list is no text either.
  std::wstring text;
  EXPECT_EQ(registry_.ReadString(lists, L"ended", text), host::ReadStatus::NotText);
}

}  // namespace
