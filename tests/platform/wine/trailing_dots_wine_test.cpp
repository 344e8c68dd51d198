// Windows' own answers for names that end in dots and blanks
// (support/trailing_dots_cases.h), which the offline installation and the
// tests' platform repeat: GetFileAttributesW on each path of the table.
#include <gtest/gtest.h>
#include <windows.h>

#include "support/scratch_win.h"
#include "support/trailing_dots_cases.h"

namespace {

std::wstring Wide(const char16_t* text) {
  std::wstring out;
  for (; *text != u'\0'; ++text) out += static_cast<wchar_t>(*text);
  return out;
}

TEST(TrailingDotsOnWine, EachNameIsReadAsTheTableSays) {
  scratch::TempFolder folder(std::wstring(scratch::kTag) + L"-dots");
  ASSERT_TRUE(CreateDirectoryW((folder.Path() + L"\\" + Wide(trailing_dots::kFolder)).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder.Path() + L"\\" + Wide(trailing_dots::kSubfolder)).c_str(), nullptr));
  ASSERT_TRUE(scratch::WriteFileBytes(folder.Path() + L"\\" + Wide(trailing_dots::kFile), "MZ"));
  for (const trailing_dots::Case& c : trailing_dots::kCases) {
    const std::wstring path = folder.Path() + L"\\" + Wide(c.below);
    SCOPED_TRACE(scratch::Narrow(path));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const trailing_dots::Found found = attributes == INVALID_FILE_ATTRIBUTES ? trailing_dots::Found::kNothing
                                       : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? trailing_dots::Found::kFolder
                                                                                 : trailing_dots::Found::kFile;
    EXPECT_EQ(static_cast<int>(found), static_cast<int>(c.found));
  }
}

}  // namespace
