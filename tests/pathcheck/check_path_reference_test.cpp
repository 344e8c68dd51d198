// The export's portable half: the host's pointer, the fixed options, and
// every error turned into true.
#include "pathcheck/check_path_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "support/reference_machine.h"
#include "support/test_platform.h"

namespace {

using test_platform::Model;

// Null and resource identifiers (1 to 65535) are empty texts: true, with no
// platform call at all and without reading memory there (reading any of
// these addresses would fault).
TEST(CheckPathReferenceText, PointersThatAreNoAddresses) {
  Model& model = reference_machine::Build(false);
  for (uintptr_t value : {uintptr_t{0}, uintptr_t{1}, uintptr_t{2}, uintptr_t{0x7F},
                          uintptr_t{0x1234}, uintptr_t{0x8000}, uintptr_t{0xFFFF}}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(pathcheck::CheckPathReferenceText(reinterpret_cast<const char16_t*>(value)));
  }
  EXPECT_TRUE(model.Calls().empty());
}

// wow64ProgramFilesOnly false, skipSystemFolders true, checkArguments false,
// checkNetworkPaths false.
TEST(CheckPathReferenceText, FixedOptions) {
  struct Row {
    const char16_t* text;
    bool plain;
    bool wow64;
  };
  const Row rows[] = {
      {u"c:\\data\\a.txt", true, true},
      {u"c:\\data\\missing.txt", false, false},
      // The program-files swap applies to every drive-rooted text ...
      {u"c:\\program files\\legacy\\legacy.exe", false, true},
      // ... the system-folder swap does not.
      {u"c:\\windows\\system32\\wow64only.dll", false, false},
      // Arguments are cut off, not examined.
      {u"c:\\tools\\tool.exe c:\\missing\\data.txt", true, true},
      // Network paths are not examined.
      {u"\\\\server\\share\\missing.txt", true, true},
  };
  for (const Row& row : rows) {
    for (bool wow64 : {false, true}) {
      SCOPED_TRACE(testing::Message() << (wow64 ? "WOW64 " : "") << row.plain << row.wow64);
      reference_machine::Build(wow64);
      EXPECT_EQ(pathcheck::CheckPathReferenceText(row.text), wow64 ? row.wow64 : row.plain);
    }
  }
}

TEST(CheckPathReferenceText, ErrorsAnswerTrue) {
  Model& model = reference_machine::Build(false);
  EXPECT_FALSE(pathcheck::CheckPathReferenceText(u"stale.exe"));
  model.OnRegistryQuery([](Model&) { throw std::bad_alloc(); });
  EXPECT_TRUE(pathcheck::CheckPathReferenceText(u"stale.exe"));
}

}  // namespace
