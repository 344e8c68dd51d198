// The texts of `check` on Windows (text_source.h): the operands, or one a
// line of standard input or of a file, read and decoded by InputLines.
#pragma once

#include <memory>

#include "options.h"
#include "progress_line.h"
#include "text_source.h"

namespace host {

// A file is decoded once before anything is judged, showing how far it got
// on the progress line, so that a file that is not text in its encoding is
// refused (RuntimeError) with nothing printed. Standard input cannot be read
// twice: there, a line that cannot be decoded ends the run where it stands.
std::unique_ptr<TextSource> OpenInputTexts(const Options& options, ProgressLine& progress);

}  // namespace host
