#include "pathcheck/check_path_reference.h"

#include <cstdint>

#include "base/wide_string.h"
#include "pathcheck/validate_reference.h"

namespace pathcheck {
namespace {

// Pointer values below this are string resource identifiers, never addresses.
constexpr uintptr_t kFirstAddress = 0x10000;

}  // namespace

bool CheckPathReferenceText(const char16_t* hostText) noexcept {
  // The string type would give an empty text for these too; deciding here
  // keeps the promise not to read such a pointer independent of it.
  if (reinterpret_cast<uintptr_t>(hostText) < kFirstAddress) return true;
  try {
    const CString text(hostText);
    return ValidateReference(text, kCheckPathReferenceOptions);
  } catch (...) {
    // Only the copy of the host's text can get here (the validator catches its
    // own errors): a text we could not even copy is not known to be missing.
    return true;
  }
}

}  // namespace pathcheck
