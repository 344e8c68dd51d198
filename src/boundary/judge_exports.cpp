// The verdict export: ordinal 40 and the plain name JudgeReference, __stdcall.
#include <windows.h>

#include <cstddef>
#include <new>
#include <string>

#include "base/wide_string.h"
#include "boundary/module_context_win.h"
#include "refcheck.h"
#include "verdict/judge_reference.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

namespace {

// The structure as its first version defines it: a host built against that
// header passes this size, and later members are left alone for it.
constexpr uint32_t kFirstJudgementSize = offsetof(RefcheckJudgement, judgedTextLength) + sizeof(uint32_t);
// Pointer values below this are resource identifiers, never addresses.
constexpr uintptr_t kFirstAddress = 0x10000;

bool KnownPlaceKind(int kind) { return kind >= REFCHECK_PLACE_PATH && kind <= REFCHECK_PLACE_RESOURCE; }
bool KnownView(int view) { return view >= REFCHECK_VIEW_NONE && view <= REFCHECK_VIEW_SHARED; }

int Judge(const wchar_t* text, int placeKind, int view, uint32_t flags, RefcheckJudgement* result) {
  if (reinterpret_cast<uintptr_t>(text) < kFirstAddress || reinterpret_cast<uintptr_t>(result) < kFirstAddress) {
    return REFCHECK_INVALID_ARGUMENT;
  }
  if (result->size < kFirstJudgementSize || !KnownPlaceKind(placeKind) || !KnownView(view) ||
      (flags & ~REFCHECK_JUDGE_LIBRARY_ONLY) != 0 ||
      (result->judgedText == nullptr && result->judgedTextCapacity != 0)) {
    return REFCHECK_INVALID_ARGUMENT;
  }
  const verdict::Decision decision =
      verdict::JudgeReference(text, static_cast<verdict::PlaceKind>(placeKind), static_cast<verdict::View>(view),
                              (flags & REFCHECK_JUDGE_LIBRARY_ONLY) != 0);
  // Nothing is written before the verdict is known, so a failure leaves the
  // host's structure as it was.
  const std::wstring& judged = decision.judged;
  result->verdict = static_cast<int32_t>(decision.verdict.kind);
  result->check = static_cast<int32_t>(decision.verdict.check);
  result->libraryAnswer = decision.verdict.libraryAnswer ? 1 : 0;
  result->judgedTextLength = static_cast<uint32_t>(judged.size());
  if (result->judgedTextCapacity <= judged.size()) return REFCHECK_MORE_DATA;
  judged.copy(result->judgedText, judged.size());
  result->judgedText[judged.size()] = L'\0';
  return REFCHECK_OK;
}

}  // namespace

extern "C" {

int REFCHECK_STDCALL JudgeReference(const wchar_t* text, int placeKind, int view, uint32_t flags,
                                    RefcheckJudgement* result) noexcept {
  try {
    boundary::CallFrame frame;
    return Judge(text, placeKind, view, flags, result);
  } catch (const std::bad_alloc&) {
    return REFCHECK_OUT_OF_MEMORY;
  } catch (const CStringOutOfMemory&) {
    return REFCHECK_OUT_OF_MEMORY;
  } catch (...) {
    return REFCHECK_INTERNAL_ERROR;
  }
}

}  // extern "C"
