// How far one validation may nest through rundll32 command lines.
//
// ValidateReference hands a rundll32 command line to CheckRundll32Reference,
// which validates each argument tail and so may meet rundll32 again. Left
// alone, two inputs never finish:
//   - a variable that expands back into its own command line
//     (x=rundll32 a rundll32 b %x%) nests without end and exhausts the stack;
//   - a line that repeats the word (rundll32 rundll32 rundll32 ... abc) nests
//     once per later tail at every level, so the work doubles with each word:
//     forty words are 2^40 validations.
// Both are bounded for the whole of one top-level validation. Reaching a bound
// is a doubt, and a doubt answers true, as everywhere else in the validator.
#pragma once

namespace pathcheck {

// Real command lines nest rundll32 once, rarely twice.
constexpr int kMaxRundll32Depth = 8;
// Argument tails validated across all nesting levels of one validation. A real
// rundll32 line has a handful of arguments; 256 keeps the worst case to a few
// hundred validations of the text.
constexpr int kMaxRundll32Tails = 256;

struct Rundll32Nesting {
  int depth = 0;
  int tailsLeft = kMaxRundll32Tails;
};

}  // namespace pathcheck
