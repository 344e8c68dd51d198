#include "pathcheck/split_path.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_platform.h"

namespace {

using pathcheck::CSplitPath;
using test_platform::Narrow;

struct SplitCase {
  std::u16string path;
  std::u16string drive, dir, fname, ext;
};

void ExpectParts(const CSplitPath& split, const SplitCase& c) {
  EXPECT_EQ(std::u16string(split.drive), c.drive);
  EXPECT_EQ(std::u16string(split.dir), c.dir);
  EXPECT_EQ(std::u16string(split.fname), c.fname);
  EXPECT_EQ(std::u16string(split.ext), c.ext);
}

TEST(CSplitPath, SplitsIntoDriveDirectoryNameAndExtension) {
  const SplitCase cases[] = {
      // Ordinary paths.
      {u"C:\\dir\\sub\\file.txt", u"C:", u"\\dir\\sub\\", u"file", u".txt"},
      {u"file.txt", u"", u"", u"file", u".txt"},
      {u"C:file.txt", u"C:", u"", u"file", u".txt"},
      {u"C:", u"C:", u"", u"", u""},
      {u"", u"", u"", u"", u""},
      // UNC: no drive, the directory keeps both leading backslashes.
      {u"\\\\server\\share\\a.dll", u"", u"\\\\server\\share\\", u"a", u".dll"},
      // Forward slashes separate like backslashes, also mixed.
      {u"c:/dir/sub\\file.exe", u"c:", u"/dir/sub\\", u"file", u".exe"},
      // Dots: the last one in the file-name part starts the extension.
      {u"a.b.c", u"", u"", u"a.b", u".c"},
      {u"dir.x\\file", u"", u"dir.x\\", u"file", u""},
      {u"name.", u"", u"", u"name", u"."},
      {u".profile", u"", u"", u"", u".profile"},
      {u"C:\\dir\\", u"C:", u"\\dir\\", u"", u""},
      // Only a colon in second place makes a drive.
      {u":x", u"", u"", u":x", u""},
      {u"ab:c", u"", u"", u"ab:c", u""},
      // Arguments are not understood: the last dot wins.
      {u"c:\\app\\app.exe -x.y", u"c:", u"\\app\\", u"app.exe -x", u".y"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    ExpectParts(CSplitPath(c.path.c_str()), c);
  }
}

TEST(CSplitPath, NullPathLeavesEverythingEmpty) {
  CSplitPath split(nullptr);
  ExpectParts(split, {u"", u"", u"", u"", u""});
}

TEST(CSplitPath, ResplittingOverwritesEveryComponent) {
  CSplitPath split(u"D:\\long\\folder\\name.extension");
  split.Split(u"x");
  ExpectParts(split, {u"", u"", u"", u"x", u""});
}

TEST(CSplitPath, PartLongerThan255CharactersEmptiesAllFour) {
  const std::u16string at255(255, u'n');
  const std::u16string at256(256, u'n');
  struct LimitCase {
    std::u16string path;
    bool fits;
  } cases[] = {
      {u"C:\\" + at255, true},                              // file name at the limit
      {u"C:\\" + at256, false},                             // file name one past it
      {u"C:\\" + at256 + u".txt", false},                   // name too long, with extension
      {u"C:\\a." + at255.substr(1), true},                  // extension at the limit (dot included)
      {u"C:\\a." + at255, false},                           // extension one past it
      {u"C:" + std::u16string(254, u'd') + u"\\f", true},   // directory at 255
      {u"C:" + std::u16string(255, u'd') + u"\\f", false},  // directory at 256
      {u"C:\\" + std::u16string(253, u'd') + u"\\" + at255 + u".e", true},  // each part fits
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.path.size());
    CSplitPath split(c.path.c_str());
    if (c.fits) {
      EXPECT_EQ(std::u16string(split.drive), u"C:");
    } else {
      ExpectParts(split, {u"", u"", u"", u"", u""});
    }
  }
}

TEST(AppendPathComponent, PutsOneBackslashBetweenFolderAndName) {
  test_platform::Model& model = test_platform::ResetModel();
  struct {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* joined;
  } cases[] = {
      {u"C:\\a", u"b", u"C:\\a\\b"},
      {u"C:\\a\\", u"\\b", u"C:\\a\\b"},
      {u"C:\\a\\", u"b", u"C:\\a\\b"},
      {u"C:\\a", u"\\b", u"C:\\a\\b"},
      {u"C:\\a", u"\\\\b", u"C:\\a\\\\b"},  // only one leading backslash goes
      {u"", u"b", u"b"},
      {u"", u"\\b", u"\\b"},  // an empty folder takes the name as it stands
      {u"C:\\a", u"", u"C:\\a"},
      {u"", u"", u""},
      {u"C:\\a", u"\\", u"C:\\a\\"},
      {u"C:\\a/", u"b", u"C:\\a/\\b"},  // only the backslash is a separator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.folder) + " + " + Narrow(c.name));
    CString folder(c.folder);
    pathcheck::AppendPathComponent(folder, CString(c.name));
    EXPECT_EQ(std::u16string(folder.c_str(), folder.GetLength()), c.joined);
  }
  EXPECT_EQ(model.Calls().size(), 0u);  // a text operation only
}

}  // namespace
