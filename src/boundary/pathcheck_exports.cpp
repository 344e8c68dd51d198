// The export of path-reference validation: ordinal 1, no name, __stdcall.
#include <windows.h>

#include "boundary/export_answer.h"
#include "boundary/module_context_win.h"
#include "pathcheck/check_path_reference.h"
#include "refcheck.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

extern "C" {

// Every doubt answers true, and so does anything that could still escape.
bool REFCHECK_STDCALL CheckPathReference(const wchar_t* text) noexcept {
  return boundary::CatchAllAs(true, [&] {
    boundary::CallFrame frame;
    return pathcheck::CheckPathReferenceText(reinterpret_cast<const char16_t*>(text));
  });
}

}  // extern "C"
