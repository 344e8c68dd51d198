#include "pathcheck/cased_text.h"

namespace pathcheck {

CasedText MakeCasedText(const CString& text) {
  CasedText both{text, text};
  both.lower.MakeLowerASCII();
  return both;
}

void KeepLeft(CasedText& text, int count) {
  text.lower = text.lower.Left(count);
  text.cased = text.cased.Left(count);
}

void KeepFrom(CasedText& text, int start) {
  text.lower = text.lower.Mid(start);
  text.cased = text.cased.Mid(start);
}

void KeepRange(CasedText& text, int start, int count) {
  text.lower = text.lower.Mid(start, count);
  text.cased = text.cased.Mid(start, count);
}

void DeleteCharacters(CasedText& text, int start, int count) {
  text.lower.Delete(start, count);
  text.cased.Delete(start, count);
}

void ReplaceCharacter(CasedText& text, char16_t from, char16_t to) {
  text.lower.Replace(from, to);
  text.cased.Replace(from, to);
}

// White space holds no letter, so both copies lose the same characters.
void TrimBoth(CasedText& text) {
  text.lower.Trim();
  text.cased.Trim();
}

void TrimLeftBoth(CasedText& text) {
  text.lower.TrimLeft();
  text.cased.TrimLeft();
}

void ReplaceWithComputed(CasedText& text, const CString& lower, const CString& cased) {
  CString check = cased;
  check.MakeLowerASCII();
  text.lower = lower;
  text.cased = check == lower ? cased : lower;
}

}  // namespace pathcheck
