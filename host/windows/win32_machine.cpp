#include "win32_machine.h"

#include <new>
#include <vector>

#include "errors.h"

namespace host {
namespace {

// Room for the judged text on the first try: the text, and what a check may
// add to it (a folder before a bare name, a variable's value).
constexpr size_t kJudgedTextHeadroom = 1024;

// One verdict from the export, the judged text grown once if it did not fit.
Decision Judge(RefcheckJudgeReferenceFn judge, const std::wstring& text, PlaceKind kind, View view, uint32_t flags) {
  std::vector<wchar_t> buffer(text.size() * 2 + kJudgedTextHeadroom);
  for (int attempt = 0; attempt < 2; ++attempt) {
    RefcheckJudgement result = {};
    result.size = sizeof result;
    result.judgedText = buffer.data();
    result.judgedTextCapacity = static_cast<uint32_t>(buffer.size());
    const int status = judge(text.c_str(), static_cast<int>(kind), static_cast<int>(view), flags, &result);
    if (status == REFCHECK_OUT_OF_MEMORY) throw std::bad_alloc();
    if (status == REFCHECK_OK) {
      Decision decision;
      decision.verdict.kind = static_cast<VerdictKind>(result.verdict);
      decision.verdict.missing = result.verdict == REFCHECK_VERDICT_MISSING;
      decision.verdict.check = static_cast<DecidingCheck>(result.check);
      decision.verdict.libraryAnswer = result.libraryAnswer != 0;
      decision.judged.assign(buffer.data(), result.judgedTextLength);
      return decision;
    }
    if (status != REFCHECK_MORE_DATA) {
      throw RuntimeError{L"refcheck.dll's JudgeReference failed with code " + std::to_wstring(status)};
    }
    buffer.resize(static_cast<size_t>(result.judgedTextLength) + 1);
  }
  throw RuntimeError{L"refcheck.dll's JudgeReference gave a judged text that did not fit twice"};
}

}  // namespace

Library& Win32Machine::Loaded() {
  if (!library_) library_.emplace();
  return *library_;
}

TextJudge LibraryJudge(const Library& library, bool libraryOnly) {
  const RefcheckJudgeReferenceFn judge = library.JudgeReference();
  const uint32_t flags = libraryOnly ? REFCHECK_JUDGE_LIBRARY_ONLY : 0;
  return [judge, flags](const std::wstring& text, PlaceKind kind, View view) {
    return Judge(judge, text, kind, view, flags);
  };
}

TextJudge Win32Machine::JudgeText(bool libraryOnly) { return LibraryJudge(Loaded(), libraryOnly); }

bool Win32Machine::IsWow64() { return Loaded().IsWow64()(); }

PlaceFiles& Win32Machine::PlaceFilesToScan() {
  if (!placeFiles_) placeFiles_.emplace(IsWow64());
  return *placeFiles_;
}

}  // namespace host
