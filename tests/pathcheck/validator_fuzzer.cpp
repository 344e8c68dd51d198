// libFuzzer target: ValidateReference, and the export's portable half, on any
// text with any options, against the machine of reference_machine.h.
//
// Input: the first byte chooses the options (bits 0-3, in their order), the
// machine (bit 4: under WOW64) and how the rest is read (bit 5: as UTF-16
// code units, two bytes each, little-endian, so that surrogates and any other
// unit can occur; otherwise one byte per character, which keeps the
// dictionary's words whole). What it checks beyond the sanitizers: the same
// text gets the same answer twice.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pathcheck/check_path_reference.h"
#include "pathcheck/system_folders.h"
#include "pathcheck/validate_reference.h"
#include "support/reference_machine.h"

namespace {

// The argument walk probes every argument at every prefix, and a rundll32
// line walks each of its tails again, so its cost grows with the cube of the
// length while nothing in the walk depends on the length. Measured over a
// corpus of 10 minutes' fuzzing: walked texts of 128 to 256 characters took
// 21 to 53 ms a run against 4 ms below 128, and 62 % of all the time.
constexpr size_t kLongestWalkedText = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  pathcheck::ValidationOptions options{.wow64ProgramFilesOnly = (mode & 0x01) != 0,
                                       .skipSystemFolders = (mode & 0x02) != 0,
                                       .checkArguments = (mode & 0x04) != 0,
                                       .checkNetworkPaths = (mode & 0x08) != 0};
  const bool wow64 = mode & 0x10;
  const bool wide = mode & 0x20;

  std::u16string text;
  if (wide) {
    for (size_t i = 1; i + 1 < size; i += 2) {
      text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
  } else {
    for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  }
  if (text.size() > kLongestWalkedText) options.checkArguments = false;

  test_platform::Model& model = reference_machine::Build(wow64);
  model.SetCallLog(false);
  const CString copy(text.c_str(), static_cast<int>(text.size()));
  const bool first = pathcheck::ValidateReference(copy, options);
  const bool second = pathcheck::ValidateReference(copy, options);
  if (first != second) __builtin_trap();
  pathcheck::CheckPathReferenceText(text.c_str());
  // Everything this input made is released before it ends. Otherwise the
  // system folders kept from one input are freed by the next, every change
  // between the two machines leaves one input with more allocations than
  // frees, and libFuzzer runs each such input a second time looking for a
  // leak (about one input in eight).
  test_platform::ResetModel();
  pathcheck::ReleaseProcessFacts();
  return 0;
}
