// The verdicts the commands report, and where they come from: the verdict
// rules of src/verdict/ judge each text, through the library's
// JudgeReference export in refcheck.exe and by the same code called directly
// in refcheck-image. The host keeps no rules of its own: it says where a text
// was found (the kind of place, the registry view) and reports the answer.
#pragma once

#include <functional>
#include <string>

#include "verdict/file_lookup.h"
#include "verdict/judge.h"
#include "verdict/verdict.h"

namespace host {

using verdict::CheckNote;
using verdict::DecidingCheck;
using verdict::DecidingCheckName;
using verdict::Decision;
using verdict::FileLookup;
using verdict::IsFinding;
using verdict::PathKind;
using verdict::PlaceKind;
using verdict::Verdict;
using verdict::VerdictKind;
using verdict::VerdictWord;
using verdict::View;

// The verdict on one text found in a place of `kind`, read from `view`.
using TextJudge = std::function<Decision(const std::wstring& text, PlaceKind kind, View view)>;

}  // namespace host
