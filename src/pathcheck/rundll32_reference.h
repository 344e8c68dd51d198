// rundll32 command lines: the things worth checking are in the arguments (the
// DLL with its entry point, the file handed to it), not in the program token.
#pragma once

#include "base/wide_string.h"
#include "pathcheck/validation_call.h"
#include "pathcheck/validation_options.h"

namespace pathcheck {

// Judges a command line that begins with rundll32 (with or without a quote
// right before it). `text` is the validator's caller's text as given, in its
// own letter case. Each argument tail, trimmed and still in that case, is
// validated with `options`; when one fails, a last plain existence test
// looks at the file that follows the entry point. True unless the line is found to refer to something missing.
//
//   rundll32 shell32.dll,Control_RunDLL C:\Tools\panel.cpl,1
//       tails: shell32.dll (the DLL before the entry point's comma)
//              C:\Tools\panel.cpl,1
//   rundll32 missing.dll,Entry C:\existing\file.cpl,1  => true (last test)
//   rundll32 missing.dll,Entry                         => false
//   C:\Windows\System32\rundll32.exe x.dll,Entry       => true (not examined)
//
// Errors of the string type are not caught here; the validator answers true
// for them.
//
// It runs inside a validation that is already under way, whose memo and
// bounds `call` carries (validation_call.h).
bool CheckRundll32Reference(CString text, const ValidationOptions& options, ValidationCall& call);

}  // namespace pathcheck
