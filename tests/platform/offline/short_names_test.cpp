// Short (8.3) names offline: any name of 8.3 shape holding a "~" may be one
// (Windows makes PROGRA~1, Wine PROG~FBU, and NTFS lets anyone set any), so
// where the mount shows no short names such a name is never missing; where
// it shows them (ntfs-3g offers each as an extended attribute) they are read
// and judged.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "offline_fixture.h"
#include "platform/offline/image_files.h"
#include "platform/offline/windows_path.h"
#include "verdict/judge_reference.h"

namespace {

using namespace offline_test;
using offline::ImageFiles;

TEST(ShortNameShape, AnyNameOf83ShapeWithATildeMayBeOne) {
  for (const char16_t* name : {u"PROGRA~1", u"PROG~FBU", u"ZISH~QU2.EXE", u"ZISH~4DC", u"A~", u"~", u"ABC~DEF.T",
                               u"acme~1.exe", u"ABCDEFG~.TXT", u"AB.C~"}) {
    EXPECT_TRUE(offline::MayBeShortName(name)) << Narrow(name);
  }
  for (const char16_t* name : {u"Acme~Tools", u"ABCDEFGHI~", u"PROGRA~1.EXEX", u"A~B.C.D", u"PROGRAM1", u"~.",
                               u".~", u"Program Files"}) {
    EXPECT_FALSE(offline::MayBeShortName(name)) << Narrow(name);
  }
}

class ShortNames : public OfflineTest {};

// The short path Wine gives for a file that exists, as the issue found it:
// offline it is not shown missing, whatever the scan judges it by.
TEST_F(ShortNames, AShortPathTheMountCannotTellIsNeverMissing) {
  image_.AddFile("Program Files/ZiShort Tools/ZiShortTool.exe");
  Use();
  for (const char16_t* path : {u"C:\\PROG~FBU\\ZISH~4DC\\ZISH~QU2.EXE", u"C:\\Program Files\\ZISH~4DC\\ZiShortTool.exe",
                               u"C:\\PROGRA~1\\ZiShort Tools\\ZISHOR~1.EXE"}) {
    SCOPED_TRACE(Narrow(path));
    EXPECT_EQ(Attributes(path), platform::kInvalidFileAttributes);
    EXPECT_EQ(AttributesError(path), platform::kErrorAccessDenied);
  }
  for (const wchar_t* text : {L"C:\\PROG~FBU\\ZISH~4DC\\ZISH~QU2.EXE /min", L"\"C:\\PROG~FBU\\ZISH~4DC\\ZISH~QU2.EXE\" /min"}) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<wchar_t>::length(text)));
    for (verdict::PlaceKind kind : {verdict::PlaceKind::CommandLine, verdict::PlaceKind::Path}) {
      EXPECT_FALSE(verdict::JudgeReference(text, kind, verdict::View::None, false).verdict.missing);
    }
  }
  // A name too long to be a short one is looked up as it stands.
  EXPECT_EQ(AttributesError(u"C:\\Program Files\\ZiShort~Tools\\ZiShortTool.exe"), platform::kErrorFileNotFound);
}

// Short names as a mount offers them, in an extended attribute of each
// entry; the tests name one of the user namespace, which a test folder can
// hold (ntfs-3g's is kShortNameAttribute).
constexpr const char* kTestAttribute = "user.refcheck_short_name";

class OfferedShortNames : public ::testing::Test {
 protected:
  bool Give(const std::string& relative, const std::string& shortName) {
    const std::string path = folder_.Path() + "/" + relative;
    return lsetxattr(path.c_str(), kTestAttribute, shortName.data(), shortName.size(), 0) == 0;
  }
  void Make(const std::string& relative, bool file) {
    const std::string path = folder_.Path() + "/" + relative;
    ASSERT_EQ(file ? std::system(("touch '" + path + "'").c_str()) : std::system(("mkdir -p '" + path + "'").c_str()),
              0);
  }
  hives::TempFolder folder_;
};

TEST_F(OfferedShortNames, AreReadAndJudged) {
  Make("Program Files/ZiShort Tools", false);
  Make("Program Files/ZiShort Tools/ZiShortTool.exe", true);
  Make("Program Files (x86)", false);
  Make("Plain", false);
  Make("Plain/readme.txt", true);
  if (!Give("Program Files", "PROGRA~1")) GTEST_SKIP() << "this folder holds no extended attributes";
  ASSERT_TRUE(Give("Program Files (x86)", "PROGRA~2"));
  ASSERT_TRUE(Give("Program Files/ZiShort Tools", "ZISHOR~1"));
  ASSERT_TRUE(Give("Program Files/ZiShort Tools/ZiShortTool.exe", "ZISHOR~1.EXE"));
  const ImageFiles files({{u'C', folder_.Path()}}, kTestAttribute);

  struct Row {
    std::vector<std::u16string> path;
    ImageFiles::Kind kind;
    bool unknown;
  };
  const Row rows[] = {
      {{u"PROGRA~1", u"ZISHOR~1", u"ZISHOR~1.EXE"}, ImageFiles::Kind::kFile, false},
      {{u"progra~1", u"ZiShort Tools", u"zishor~1.exe"}, ImageFiles::Kind::kFile, false},
      {{u"PROGRA~2"}, ImageFiles::Kind::kFolder, false},
      // The folders show their short names: a name that is none of them is not there.
      {{u"PROG~FBU", u"ZISH~4DC", u"ZISH~QU2.EXE"}, ImageFiles::Kind::kNothing, false},
      {{u"PROGRA~1", u"ZISHOR~2"}, ImageFiles::Kind::kNothing, false},
      // A folder none of whose entries has a short name cannot tell.
      {{u"Plain", u"READ~1.TXT"}, ImageFiles::Kind::kNothing, true},
  };
  for (const Row& row : rows) {
    std::u16string joined;
    for (const std::u16string& part : row.path) joined += u"\\" + part;
    SCOPED_TRACE(Narrow(joined));
    const ImageFiles::Found found = files.Find(u'C', row.path);
    EXPECT_EQ(found.kind, row.kind);
    EXPECT_EQ(found.unknown, row.unknown);
  }
  EXPECT_NE(files.Find(u'C', {u"PROGRA~1", u"ZISHOR~1", u"ZISHOR~1.EXE"}).hostPath.find("ZiShortTool.exe"),
            std::string::npos);
}

}  // namespace
