// What one validation is told and how far it may go: the validator's options,
// the fixed options of the CheckPathReference export, and the bounds on
// nesting through rundll32 command lines. The options are one value, passed
// by const reference through the validator, the rundll32 check and the
// resolution, so a call site names every option it sets.
#pragma once

namespace pathcheck {

struct ValidationOptions {
  // Under WOW64, swap the program-files folders only for texts that name
  // "program files" (else always).
  bool wow64ProgramFilesOnly = false;
  // Do not swap system32/syswow64, only the program-files folders.
  bool skipSystemFolders = false;
  // Examine a command line's arguments one by one instead of cutting it after
  // the program's extension.
  bool checkArguments = false;
  // Examine network paths instead of accepting them unexamined.
  bool checkNetworkPaths = false;
};

// What CheckPathReference passes: network paths accepted unexamined, the
// command line cut after its program, and under WOW64 the program-files
// folders swapped for every text, the system folders never.
constexpr ValidationOptions kCheckPathReferenceOptions = [] {
  ValidationOptions options;
  options.skipSystemFolders = true;
  return options;
}();

// --- Nesting through rundll32 command lines -----------------------------------
//
// ValidateReference hands a rundll32 command line to CheckRundll32Reference,
// which validates each argument tail and so may meet rundll32 again. Left
// alone, three kinds of input never finish in reasonable time:
//   - a variable that expands back into its own command line
//     (x=rundll32 a rundll32 b %x%) nests without end and exhausts the stack;
//   - a line that repeats the word (rundll32 rundll32 rundll32 ... abc) nests
//     once per later tail at every level, so the work doubles with each word:
//     forty words are 2^40 validations;
//   - a long line with many arguments has as many tails, each nearly as long
//     as the line, and a tail of more than 1039 characters is probed once for
//     every one of its prefixes: 256 tails of 70000 characters are 18 million
//     file-system queries.
// All three are bounded for the whole of one top-level validation. Reaching a
// bound is a doubt, and a doubt answers true, as everywhere else in the
// validator.

// Real command lines nest rundll32 once, rarely twice.
constexpr int kMaxRundll32Depth = 8;
// Argument tails validated across all nesting levels of one validation. A real
// rundll32 line has a handful of arguments.
constexpr int kMaxRundll32Tails = 256;
// Characters of those tails, together: far beyond any real line (a few
// hundred characters, a few tails), small enough that the probes of the worst
// line stay well under a second.
constexpr int kMaxRundll32TailCharacters = 1 << 16;

struct Rundll32Nesting {
  int depth = 0;
  int tailsLeft = kMaxRundll32Tails;
  int charactersLeft = kMaxRundll32TailCharacters;
};

}  // namespace pathcheck
