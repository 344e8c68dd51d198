#include "verdict/verdict.h"

namespace verdict {
namespace {

// Every check with the name every output gives it and the note the plain-text
// output adds after a verdict it decided, in the order of DecidingCheck.
struct CheckRow {
  DecidingCheck check;
  const wchar_t* name;
  const wchar_t* note;
};

constexpr CheckRow kChecks[] = {
    {DecidingCheck::Library, L"library", L""},
    {DecidingCheck::QuotedProgram, L"quoted-program", L"quoted program path checked alone"},
    {DecidingCheck::Sysnative, L"sysnative", L"found in the native system folder (Sysnative)"},
    {DecidingCheck::NativeView, L"native-view", L"looked up as a 64-bit program does"},
    {DecidingCheck::Rundll32Path, L"rundll32-path", L"judged as the rundll32 line it is"},
    {DecidingCheck::Rundll32Dll, L"rundll32-dll", L"rundll32's DLL checked alone"},
    {DecidingCheck::ImpliedExe, L"implied-exe", L"program checked with .exe, as process start does"},
    {DecidingCheck::NativeReader, L"native-reader", L"only 64-bit programs read it: looked up in their system folder"},
    {DecidingCheck::ProgramAlone, L"program-alone", L"program checked alone, its arguments being of a kind not judged"},
    {DecidingCheck::ClassLookup, L"class-lookup", L"class id looked up in HKCR\\CLSID"},
    {DecidingCheck::Format, L"format", L"not of a form this place's entries are judged in"},
};

static_assert(sizeof kChecks / sizeof kChecks[0] == static_cast<size_t>(DecidingCheck::Format) + 1,
              "every check has its row");

// The row of `check`; the library's for a number no check has (the
// export's answer is read into the enumeration as it comes).
const CheckRow& RowOf(DecidingCheck check) {
  const auto index = static_cast<size_t>(check);
  return index < sizeof kChecks / sizeof kChecks[0] ? kChecks[index] : kChecks[0];
}

constexpr bool RowsInOrder() {
  for (size_t i = 0; i < sizeof kChecks / sizeof kChecks[0]; ++i) {
    if (static_cast<size_t>(kChecks[i].check) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "row i is the check numbered i");

}  // namespace

const wchar_t* DecidingCheckName(DecidingCheck check) { return RowOf(check).name; }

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
  const CheckRow& row = RowOf(verdict.check);
  if (row.check == DecidingCheck::Library) return std::wstring();
  return std::wstring(L"  [") + row.note + L"]";
}

}  // namespace verdict
