// How a text is judged by where it was found: the kind of place it came from
// and the registry view it was read from decide the checker's context
// (verdict_rules.h). Shared by the library's JudgeReference export, refcheck.exe's
// and refcheck-image's scans, and their tests.
#pragma once

#include <string>

#include "verdict/verdict_rules.h"

namespace verdict {

// The kind of place a text comes from. The numbers are those of the public
// header's REFCHECK_PLACE_* codes.
enum class PlaceKind {
  // A file or folder path (a shortcut's target, a font, a help file).
  Path = 0,
  // A command line that process start runs (Run, a service's image, a
  // file-type command): a program without extension gets ".exe".
  CommandLine = 1,
  // A DLL or COM server the loader loads (InprocServer32, AppInit_DLLs): a
  // bare name is looked for where the loader looks.
  Dll = 2,
  // A rundll32 command line: its DLL is judged alone too.
  Rundll32 = 3,
  // An icon or a resource: "x.dll,-101", "@x.dll,-1", "x.exe,3".
  Resource = 4,
};

// The registry view a text was read from. The numbers are those of the public
// header's REFCHECK_VIEW_* codes.
enum class View {
  // Not read from a registry view (a text given by hand): judged as this
  // 32-bit process sees it.
  None = 0,
  // The 32-bit view: read by 32-bit programs.
  Bit32 = 1,
  // Read by 64-bit programs alone: the 64-bit view, or what a 64-bit system
  // component reads whatever view holds it (a shortcut Explorer opens, a task
  // the scheduler starts, a Run entry of either view, a service's image).
  // What this process sees only through its redirected system folder is not
  // the file such a program loads (verdict_rules.h, "Native reader").
  Bit64 = 2,
  // A key both views share: read by programs of both kinds, so a file either
  // sees is there.
  Shared = 3,
};

// How a checker judges a text of `kind` read from `view`: a 64-bit program
// reads the 64-bit view and the shared keys, and starts every command line
// whichever view holds it (Explorer both Run keys, the service manager every
// image); what only 64-bit programs read (Bit64) is judged as they see it.
// Nothing of that applies outside WOW64.
TextContext ContextOf(PlaceKind kind, View view, bool wow64);

// The verdict of `checker` (made for a process whose WOW64 answer is
// `wow64`) on `text` from a place of `kind` read from `view`.
Decision JudgeWith(const VerdictRules& checker, bool wow64, const std::wstring& text, PlaceKind kind, View view);

}  // namespace verdict
