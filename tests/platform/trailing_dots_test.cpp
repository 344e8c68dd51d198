// The tests' platform reads names that end in dots and blanks as Windows
// does: the table the Wine tests hold Windows to
// (support/trailing_dots_cases.h), asked through GetFileAttributesW.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/test_platform.h"
#include "support/trailing_dots_cases.h"

namespace {

TEST(TestPlatformTrailingDots, EachNameIsReadAsWindowsReadsIt) {
  test_platform::Model& model = test_platform::ResetModel();
  const std::u16string base = u"C:\\Dots\\";
  model.AddFile(base + trailing_dots::kFile);
  model.AddFolder(base + trailing_dots::kSubfolder);
  for (const trailing_dots::Case& c : trailing_dots::kCases) {
    const std::u16string path = base + c.below;
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    long error = 0;
    const uint32_t attributes = platform::GetFileAttributes(path.c_str(), &error);
    const trailing_dots::Found found = attributes == platform::kInvalidFileAttributes ? trailing_dots::Found::kNothing
                                       : (attributes & platform::kFileAttributeDirectory) ? trailing_dots::Found::kFolder
                                                                                          : trailing_dots::Found::kFile;
    EXPECT_EQ(static_cast<int>(found), static_cast<int>(c.found));
  }
}

}  // namespace
