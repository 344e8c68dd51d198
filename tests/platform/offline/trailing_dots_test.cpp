// The offline installation reads names that end in dots and blanks as
// Windows does: the table the Wine tests hold Windows to
// (support/trailing_dots_cases.h), asked through the seam.
#include <gtest/gtest.h>

#include "offline_fixture.h"
#include "support/trailing_dots_cases.h"

namespace {

using namespace offline_test;

class OfflineTrailingDots : public OfflineTest {};

std::string Narrow8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST_F(OfflineTrailingDots, EachNameIsReadAsWindowsReadsIt) {
  const std::string base = "Dots/";
  auto host = [](const char16_t* below) {
    std::string out;
    for (; *below != u'\0'; ++below) out += *below == u'\\' ? '/' : static_cast<char>(*below);
    return out;
  };
  image_.AddFile(base + host(trailing_dots::kFile));
  image_.AddFolder(base + host(trailing_dots::kSubfolder));
  Use();
  for (const trailing_dots::Case& c : trailing_dots::kCases) {
    const std::u16string path = std::u16string(u"C:\\Dots\\") + c.below;
    SCOPED_TRACE(Narrow8(path));
    const uint32_t attributes = Attributes(path.c_str());
    const trailing_dots::Found found = attributes == platform::kInvalidFileAttributes ? trailing_dots::Found::kNothing
                                       : (attributes & platform::kFileAttributeDirectory) ? trailing_dots::Found::kFolder
                                                                                          : trailing_dots::Found::kFile;
    EXPECT_EQ(static_cast<int>(found), static_cast<int>(c.found));
  }
}

}  // namespace
