// CSplitPath as the DLL's own compiler builds it: optimised, where stores into
// an object that is about to die may be dropped.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

#include "pathcheck/split_path.h"

namespace {

using pathcheck::CSplitPath;

// A split path must not stay behind on the stack once its object is gone. The
// object lives in storage of the test's own, so its bytes can be looked at
// after the destructor has run.
TEST(CSplitPathOnWine, DestructionLeavesNoComponentBehind) {
  alignas(CSplitPath) unsigned char storage[sizeof(CSplitPath)];
  CSplitPath *split = new (storage) CSplitPath(u"C:\\private\\folder\\secret.txt");
  ASSERT_EQ(std::u16string(split->fname), u"secret");
  struct Field {
    const char *name;
    std::ptrdiff_t offset;
    std::size_t bytes;
  };
  const auto at = [&](const char16_t *field) {
    return reinterpret_cast<const unsigned char *>(field) - storage;
  };
  const Field fields[] = {
      {"drive", at(split->drive), sizeof(split->drive)},
      {"dir", at(split->dir), sizeof(split->dir)},
      {"fname", at(split->fname), sizeof(split->fname)},
      {"ext", at(split->ext), sizeof(split->ext)},
  };
  split->~CSplitPath();

  // Volatile reads: the test must see the memory as it is, not what the
  // compiler may assume about storage whose object has ended.
  const volatile unsigned char *bytes = storage;
  for (const Field &field : fields) {
    SCOPED_TRACE(field.name);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < field.bytes; ++i) {
      if (bytes[field.offset + i] != 0) ++nonZero;
    }
    EXPECT_EQ(nonZero, 0u);
  }
}

}  // namespace
