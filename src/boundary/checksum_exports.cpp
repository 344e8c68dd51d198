// The export table's functions. Each converts its arguments, calls its
// subsystem and returns a plain value; none lets an exception out (the
// subsystems catch their own, and what could still escape is turned into the
// documented answer here). Ordinals and names are set in refcheck.def.
#include <windows.h>

#include "boundary/module_context_win.h"
#include "checksum/crc64.h"
#include "refcheck.h"

extern "C" {

uint64_t REFCHECK_CDECL Crc64Update(const void* data, uint32_t count) noexcept {
  boundary::CallFrame frame;
  return checksum::Crc64Accumulate(0, data, count);
}

// Exported as ?TestDataFunc@@YAXPAUtagTestData@@@Z. The structure's content is
// not defined: the function exists so that hosts can link to it by that name.
void REFCHECK_CDECL TestDataFunc(struct tagTestData* /*data*/) noexcept {}

}  // extern "C"

// The header declares this export to MSVC-ABI C++ hosts only; its type must
// still be the one the header gives every host.
[[maybe_unused]] constexpr RefcheckTestDataFuncFn kTestDataFuncHasTheHeadersType = &TestDataFunc;
