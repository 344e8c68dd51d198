// Bad input gets an answer: no crash, no hang, nothing the sanitizers object
// to, with every combination of the options; and the answers that are known
// for such texts: fewer than four characters are not judged, the export
// answers as the validator with the export's options does, a NUL ends what
// the file system is asked about.
#include <gtest/gtest.h>

#include <string>

#include "pathcheck/check_path_reference.h"
#include "pathcheck/validate_reference.h"
#include "support/bad_texts.h"
#include "support/reference_machine.h"

namespace {

using pathcheck::ValidationOptions;

// The sixteen combinations of the options, one bit each.
ValidationOptions FromBits(int bits) {
  return {.wow64ProgramFilesOnly = (bits & 1) != 0,
          .skipSystemFolders = (bits & 2) != 0,
          .checkArguments = (bits & 4) != 0,
          .checkNetworkPaths = (bits & 8) != 0};
}

TEST(BadInput, ShortTextsUnderEveryOption) {
  const auto texts = bad_texts::Short();
  for (bool wow64 : {false, true}) {
    reference_machine::Build(wow64).SetCallLog(false);
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(testing::Message() << (wow64 ? "WOW64, " : "") << "text of " << text.size() << " units");
      const CString copy(text.c_str(), static_cast<int>(text.size()));
      for (int bits = 0; bits < 16; ++bits) {
        const bool answer = pathcheck::ValidateReference(copy, FromBits(bits));
        if (text.size() < 4) EXPECT_TRUE(answer) << "options " << bits;
      }
      EXPECT_EQ(pathcheck::CheckPathReferenceText(text.c_str()),
                pathcheck::ValidateReference(copy, pathcheck::kCheckPathReferenceOptions));
    }
  }
}

// The test platform answers each file-system query in time proportional to
// the path's length, so the longest texts that are probed at every prefix are
// left to the test against the real platform under Wine. For the same reason
// the long texts run on one machine with four sets of options, and the
// argument walk (which probes every argument of a command line at every
// prefix, and which the export never asks for) only up to 300 characters.
TEST(BadInput, LongTexts) {
  const ValidationOptions optionSets[] = {
      pathcheck::kCheckPathReferenceOptions,
      {},
      {.wow64ProgramFilesOnly = true, .checkNetworkPaths = true},
      {.skipSystemFolders = true, .checkArguments = true},
  };
  reference_machine::Build(true).SetCallLog(false);
  for (const bad_texts::LongText& longText : bad_texts::Long()) {
    const std::u16string& text = longText.text;
    if (longText.probedAtEveryPrefix && text.size() > 2000) continue;
    SCOPED_TRACE(testing::Message() << text.size() << " characters");
    const CString copy(text.c_str());
    for (const ValidationOptions& options : optionSets) {
      if (options.checkArguments && text.size() > 300) continue;
      pathcheck::ValidateReference(copy, options);
    }
    EXPECT_EQ(pathcheck::CheckPathReferenceText(text.c_str()),
              pathcheck::ValidateReference(copy, pathcheck::kCheckPathReferenceOptions));
  }
}

// A literal with the NULs inside it, without the one that ends it.
template <size_t N>
std::u16string WholeLiteral(const char16_t (&text)[N]) {
  return std::u16string(text, N - 1);
}

// Texts with NUL characters inside reach the validator only from within the
// library; they are read as the string type holds them.
TEST(BadInput, EmbeddedNul) {
  reference_machine::Build(false);
  const struct {
    std::u16string text;
    bool exportOptions;  // the answer with the export's options
  } rows[] = {
      // The file system is asked up to the NUL: c:\data\a.txt is there.
      {WholeLiteral(u"c:\\data\\a.txt\0c:\\missing\\x.exe"), true},
      // The argument walk meets the NUL where the platform's text ends: the
      // arguments after it are no arguments, and the walk ends.
      {WholeLiteral(u"C:\\Gone\\App.exe /x\0y z"), false},
      // Its quotes balance in the string type's text, and the path asked
      // about, up to the NUL, is gone.
      {WholeLiteral(u"\"C:\\Gone\\a b.txt\0\" \"c d\""), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.text.size() << " units");
    const CString withNul(row.text.data(), static_cast<int>(row.text.size()));
    for (int bits = 0; bits < 16; ++bits) pathcheck::ValidateReference(withNul, FromBits(bits));
    EXPECT_EQ(pathcheck::ValidateReference(withNul, pathcheck::kCheckPathReferenceOptions), row.exportOptions);
  }
}

}  // namespace
