// A working text kept twice, character for character: lower-cased, for every
// comparison the path checks make (they look for folder names and extensions
// in lower case), and in the caller's own letter case, for every question put
// to the file system.
//
// Windows lets a folder tell letter case apart (a per-folder setting), and
// there C:\Tools\App.exe and c:\tools\app.exe are two names: asked about in
// lower case, a file the caller named correctly reads missing. Elsewhere the
// two spellings get the same answer, so asking in the caller's case changes
// nothing but that. (Wine also finds a name in the case it has on disk
// without reading the whole folder.)
//
//     text "C:\Tools\App.exe /x", cut after ".exe":
//         lower  c:\tools\app.exe      what ".exe", "program files" ... are looked for in
//         cased  C:\Tools\App.exe      what the file system is asked about
//
// Every change is made to both copies at the same indexes, found in `lower`.
// A change that is computed rather than cut (an expansion, an unescaping) is
// made to each copy and then checked: when the caller's copy does not
// lower-case to the same text as the other, `cased` falls back to `lower`,
// and the lower-cased text is asked.
#pragma once

#include "base/wide_string.h"

namespace pathcheck {

struct CasedText {
  CString lower;  // ASCII lower-cased
  CString cased;  // the same characters, in the caller's letter case
};

// `text` as it stands, and lower-cased.
CasedText MakeCasedText(const CString& text);

// Both cut alike, as CString::Left and CString::Mid: the first `count`
// characters, everything from `start` on, and the `count` characters from
// `start` on.
void KeepLeft(CasedText& text, int count);
void KeepFrom(CasedText& text, int start);
void KeepRange(CasedText& text, int start, int count);

// CString::Delete, Replace of one character, Trim and TrimLeft on both.
void DeleteCharacters(CasedText& text, int start, int count);
void ReplaceCharacter(CasedText& text, char16_t from, char16_t to);
void TrimBoth(CasedText& text);
void TrimLeftBoth(CasedText& text);

// Replaces both copies by what one computation made of each: `lower` from
// the earlier `lower`, `cased` from the earlier `cased`. `cased` is kept only
// when it lower-cases to `lower`; otherwise the caller's copy becomes `lower`
// too, so that no question is asked about a text the comparisons never saw.
void ReplaceWithComputed(CasedText& text, const CString& lower, const CString& cased);

}  // namespace pathcheck
