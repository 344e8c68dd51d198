// The verdict on one text found in a place, the one entry behind the
// library's JudgeReference export, refcheck.exe and refcheck-image: what kind
// of place the text came from and which registry view it was read from
// decide how it is judged, the checker (verdict_rules.h) judges it.
//
//   JudgeReference(L"C:\\Windows\\System32\\rundll32.exe C:\\Gone\\x.dll,Run", PlaceKind::CommandLine, View::Bit64)
//     => missing, rundll32-dll, judged "C:\\Gone\\x.dll"   (no such DLL)
//   JudgeReference(L"https://example.com/", PlaceKind::Path, View::None)
//     => not-judged, library
#pragma once

#include <string>

#include "verdict/judge.h"

namespace verdict {

// The verdict on `text`, up to its first NUL, with the library's own answer,
// its own WOW64 answer and the file lookups of the platform seam, as the
// JudgeReference export gives it. With
// libraryOnly, the library's answer alone (verdict_rules.h). May throw what the
// string types throw (out of memory); the export turns that into its code.
Decision JudgeReference(const std::wstring& text, PlaceKind kind, View view, bool libraryOnly);

}  // namespace verdict
