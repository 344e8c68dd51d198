/*
 * Turns a text's place and registry view into the context flags a checker judges by, then hands
 * both to that checker.
 */
#include "verdict/judge.h"

namespace verdict {

TextContext ContextOf(PlaceKind kind, View view, bool wow64) {
  const bool commandLine = kind == PlaceKind::CommandLine || kind == PlaceKind::Rundll32;
  const bool readNatively = view == View::Bit64 || view == View::Shared || commandLine;
  // Under WOW64, Bit64 sets the first and third flags, Shared only the first.
  return TextContext{wow64 && readNatively, commandLine, wow64 && view == View::Bit64};
}

Decision JudgeWith(const VerdictRules& checker, bool wow64, const std::wstring& text, PlaceKind kind, View view) {
  return checker.Decide(text, ContextOf(kind, view, wow64));
}

}  // namespace verdict
