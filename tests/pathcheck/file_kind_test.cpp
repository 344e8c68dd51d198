// The kind of a path, why a query failed, and the protection list, on the
// test platform.
#include "pathcheck/file_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/probe_results.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Narrow;
using pathcheck::FileKind;

FileKind KindOf(const char16_t* path) {
  pathcheck::QueryMemo memo;
  return pathcheck::GetFileKind(path, memo);
}

// --- GetFileKind and the protection list --------------------------------------

TEST(GetFileKind, TellsDirectoriesFromOtherEntriesAndFromNothing) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\app\\app.exe");
  model.AddFile(u"C:\\app\\hidden.dat", 0x02 | 0x01);  // hidden, read-only
  struct {
    const char16_t* path;
    FileKind kind;
  } cases[] = {
      {u"C:\\app", FileKind::kDirectory},
      {u"C:\\app\\", FileKind::kDirectory},
      {u"C:\\", FileKind::kDirectory},
      {u"C:\\APP\\APP.EXE", FileKind::kFile},
      {u"C:\\app\\hidden.dat", FileKind::kFile},
      // Devices exist in every existing folder (as Wine answers, checked by
      // the Wine tests) and count as "anything else".
      {u"C:\\app\\nul", FileKind::kFile},
      {u"C:\\app\\NUL.txt", FileKind::kFile},
      {u"C:\\app\\com5", FileKind::kFile},
      {u"C:\\app\\clock$", FileKind::kNothing},
      {u"C:\\app\\nul\\", FileKind::kNothing},
      {u"C:\\missing\\nul", FileKind::kNothing},
      {u"C:\\app\\missing.exe", FileKind::kNothing},
      {u"C:\\app\\app.exe\\", FileKind::kNothing},
      {u"C:\\app\\a*.exe", FileKind::kNothing},  // bad syntax is a failure like any other
      {u"", FileKind::kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    EXPECT_EQ(KindOf(c.path), c.kind);
  }
}

// Why a query failed, as Windows says it (the Wine tests check the same
// rows): the drive-root search leaves out what lies in a folder that
// answered "not found".
TEST(GetFileKind, FailuresSayWhy) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\test\\tool.exe");
  model.DenyFileQuery(u"C:\\test\\denied");
  struct {
    const char16_t* path;
    bool exists;
    long error;
  } cases[] = {
      {u"C:\\test\\tool.exe", true, 0},
      {u"C:\\test\\missing.txt", false, platform::kErrorFileNotFound},
      {u"C:\\test\\missing\\x.txt", false, platform::kErrorPathNotFound},
      {u"C:\\test\\tool.exe\\x", false, platform::kErrorPathNotFound},
      {u"C:\\test\\a\"b", false, platform::kErrorInvalidName},
      {u"C:\\test\\a|b\\x", false, platform::kErrorInvalidName},
      {u"C:\\test\\denied", false, platform::kErrorAccessDenied},
      {u"C:\\missing\\..\\test\\tool.exe", true, 0},
      {u"C:\\test.\\tool.exe", true, 0},
      {u"C:\\test..\\tool.exe", false, platform::kErrorPathNotFound},
      {u"C:\\test \\tool.exe", false, platform::kErrorPathNotFound},
      {u"C:\\test\\tool.exe. .", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    long error = -1;
    const uint32_t attributes = platform::GetFileAttributes(c.path, &error);
    EXPECT_EQ(attributes != platform::kInvalidFileAttributes, c.exists);
    EXPECT_EQ(error, c.error);
  }
}

TEST(FileExistsOrProtected, AsksProtectionOnlyWhenNothingExists) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\windows\\system32\\kernel32.dll");
  model.AddProtectedFile(u"C:\\windows\\system32\\hidden.dll");
  model.AddProtectedFile(u"C:\\windows\\system32\\kernel32.dll");
  struct {
    const char16_t* path;
    bool exists;
    int protectionQueries;
  } cases[] = {
      {u"C:\\windows\\system32\\kernel32.dll", true, 0},
      {u"C:\\windows\\system32", true, 0},  // a directory exists too
      {u"C:\\windows\\system32\\hidden.dll", true, 1},
      {u"C:\\windows\\system32\\missing.dll", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    model.ClearCalls();
    pathcheck::QueryMemo memo;
    EXPECT_EQ(pathcheck::FileExistsOrProtected(c.path, memo), c.exists);
    EXPECT_EQ(model.Count(Fn::kSfcIsFileProtected), c.protectionQueries);
  }
}

TEST(IsProtectedFile, IsExactlyTheProtectionListsAnswer) {
  test_platform::Model& model = test_platform::ResetModel();
  model.AddFile(u"C:\\exists.dll");
  model.AddProtectedFile(u"C:\\gone.dll");
  pathcheck::QueryMemo memo;
  EXPECT_TRUE(pathcheck::IsProtectedFile(u"C:\\gone.dll", memo));
  EXPECT_FALSE(pathcheck::IsProtectedFile(u"C:\\exists.dll", memo));  // existence is not asked
  EXPECT_EQ(model.Count(Fn::kPathFileExists) + model.Count(Fn::kGetFileAttributes), 0);
}

}  // namespace
