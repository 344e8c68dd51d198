// What the fingerprint exports' failure codes mean, in words. A result is a
// failure code only when its high 32 bits are zero and its low 32 bits are a
// code the export is known to return; every other value is a fingerprint.
#pragma once

#include <cstdint>

namespace host {

enum class FingerprintKind { Executable, EntryPoint };

// The meaning of `result` as a failure code of that export, or nullptr when
// the result is a fingerprint.
const wchar_t* FingerprintFailure(FingerprintKind kind, uint64_t result);

}  // namespace host
