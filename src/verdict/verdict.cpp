#include "verdict/verdict.h"

namespace verdict {

const wchar_t* DecidingCheckName(DecidingCheck check) {
  switch (check) {
    case DecidingCheck::Library: return L"library";
    case DecidingCheck::QuotedProgram: return L"quoted-program";
    case DecidingCheck::Sysnative: return L"sysnative";
    case DecidingCheck::NativeView: return L"native-view";
    case DecidingCheck::Rundll32Path: return L"rundll32-path";
    case DecidingCheck::Rundll32Dll: return L"rundll32-dll";
    case DecidingCheck::ImpliedExe: return L"implied-exe";
    case DecidingCheck::NativeReader: return L"native-reader";
    case DecidingCheck::ProgramAlone: return L"program-alone";
    case DecidingCheck::ClassLookup: return L"class-lookup";
    case DecidingCheck::Format: return L"format";
  }
  return L"library";
}

std::wstring VerdictWord(const Verdict& verdict) {
  if (verdict.missing) return L"missing";
  switch (verdict.kind) {
    case VerdictKind::Missing: return L"missing";
    case VerdictKind::Found: return L"found";
    case VerdictKind::NotJudged: return L"not-judged";
    case VerdictKind::Unconfirmed: return L"unconfirmed";
    case VerdictKind::ClassNotRegistered: return L"class-not-registered";
  }
  return L"unconfirmed";
}

std::wstring CheckNote(const Verdict& verdict) {
  switch (verdict.check) {
    case DecidingCheck::Library: return std::wstring();
    case DecidingCheck::QuotedProgram: return L"  [quoted program path checked alone]";
    case DecidingCheck::Sysnative: return L"  [found in the native system folder (Sysnative)]";
    case DecidingCheck::NativeView: return L"  [looked up as a 64-bit program does]";
    case DecidingCheck::Rundll32Path: return L"  [judged as the rundll32 line it is]";
    case DecidingCheck::Rundll32Dll: return L"  [rundll32's DLL checked alone]";
    case DecidingCheck::ImpliedExe: return L"  [program checked with .exe, as process start does]";
    case DecidingCheck::NativeReader: return L"  [only 64-bit programs read it: looked up in their system folder]";
    case DecidingCheck::ProgramAlone: return L"  [program checked alone, its arguments being of a kind not judged]";
    case DecidingCheck::ClassLookup: return L"  [class id looked up in HKCR\\CLSID]";
    case DecidingCheck::Format: return L"  [not of a form this place's entries are judged in]";
  }
  return std::wstring();
}

}  // namespace verdict
