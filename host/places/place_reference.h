// What one entry of a place refers to, as plain data: the text the validator
// is asked about and how that text is to be judged. The readers of the places
// (shortcuts, task files, the registry value formats) all answer in these
// terms, so the place table only has to map each kind to the check it gets.
//
// Texts are UTF-16 code units, one per wchar_t, on every build (on Linux too,
// where wchar_t could hold more): what Windows stores is kept code unit for
// code unit.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class ReferenceKind {
  // A path or a bare name of one file (a DLL, a font, a help file): judged as
  // a file; a bare name is looked for where the loader looks.
  File,
  // A command line that Windows starts as a process: its program (and a
  // rundll32 line's DLL) is judged, a program without extension gets ".exe".
  CommandLine,
  // A folder that must exist (a task's working folder, KnownDLLs' folder).
  Folder,
  // A class id ({...}): judged through the server the class registers
  // (class_id.h); a class that is not registered is a finding of its own.
  ClassId,
  // A text of a kind nobody examines (a cmd.exe built-in, an entry that is
  // not of its place's form): shown, never judged, never missing.
  NotJudged,
};

struct Reference {
  std::wstring text;
  ReferenceKind kind = ReferenceKind::File;
  // Other places where Windows also looks for this reference's file, which
  // can only show it live, never missing: a task's bare program is looked
  // for in the task's working folder as well as along the search path. Each
  // is looked for as the reference's kind says (a command line's program
  // with ".exe" added when it has no extension).
  std::vector<std::wstring> alsoFoundAt;

  bool operator==(const Reference& other) const {
    return text == other.text && kind == other.kind && alsoFoundAt == other.alsoFoundAt;
  }
};

// "file", "command-line", "folder", "class-id", "not-judged": for
// --list-places and for test messages.
const wchar_t* ReferenceKindName(ReferenceKind kind);

}  // namespace host
