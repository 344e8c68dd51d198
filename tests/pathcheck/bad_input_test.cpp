// Bad input gets an answer: no crash, no hang, nothing the sanitizers object
// to, with every combination of the options.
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
      const CString copy(text.c_str(), static_cast<int>(text.size()));
      for (int bits = 0; bits < 16; ++bits) pathcheck::ValidateReference(copy, FromBits(bits));
      pathcheck::CheckPathReferenceText(text.c_str());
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
    pathcheck::CheckPathReferenceText(text.c_str());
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
  const std::u16string texts[] = {
      WholeLiteral(u"c:\\data\\a.txt\0c:\\missing\\x.exe"),
      // The argument walk meets the NUL where the platform's text ends: the
      // arguments after it are no arguments (once, these went round for ever).
      WholeLiteral(u"C:\\Gone\\App.exe /x\0y z"),
      WholeLiteral(u"\"C:\\Gone\\a b.txt\0\" \"c d\""),
  };
  for (const std::u16string& text : texts) {
    const CString withNul(text.data(), static_cast<int>(text.size()));
    for (int bits = 0; bits < 16; ++bits) pathcheck::ValidateReference(withNul, FromBits(bits));
  }
}

}  // namespace
