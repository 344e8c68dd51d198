// The CRC-64 export, inside the call frame, and TestDataFunc. Ordinals and
// names are set in refcheck.def.
#include <windows.h>

#include "boundary/export_answer.h"
#include "boundary/module_context_win.h"
#include "checksum/crc64.h"
#include "refcheck.h"

extern "C" {

// The CRC has no failure value and throws nothing; should that ever change,
// the host gets the CRC of no bytes rather than an exception.
uint64_t REFCHECK_CDECL Crc64Update(const void* data, uint32_t count) noexcept {
  return boundary::CatchAllAs(uint64_t{0}, [&] {
    boundary::CallFrame frame;
    return checksum::Crc64Accumulate(0, data, count);
  });
}

// Exported as ?TestDataFunc@@YAXPAUtagTestData@@@Z. The structure's content is
// not defined: the function exists so that hosts can link to it by that name.
// It runs no code, so there is nothing to guard.
void REFCHECK_CDECL TestDataFunc(struct tagTestData* /*data*/) noexcept {}

}  // extern "C"

// The header declares this export to MSVC-ABI C++ hosts only; its type must
// still be the one the header gives every host.
[[maybe_unused]] constexpr RefcheckTestDataFuncFn kTestDataFuncHasTheHeadersType = &TestDataFunc;
