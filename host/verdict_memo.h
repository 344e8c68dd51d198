// The verdicts of one run, kept by what they depend on alone: the text and
// how its reader sees it (the kind of place and the registry view mapped as
// the verdict rules map them, verdict/judge.h: what 64-bit programs alone
// read is a reader of its own, and outside WOW64 every view is read alike). Lists exported from a machine repeat the
// same few hundred DLLs thousands of times, and in a registry hundreds of
// classes name the same system DLL: each is judged once.
//
// What is kept is bounded, for check reads input of any length: past
// kVerdictMemoBytes, a text not seen before is judged without being kept.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "verdict.h"

namespace host {

inline constexpr size_t kVerdictMemoBytes = 128 * 1024 * 1024;

class VerdictMemo {
 public:
  // wow64: whether this process runs under WOW64 (the judge's answer).
  VerdictMemo(TextJudge judge, bool wow64, size_t maxBytes = kVerdictMemoBytes)
      : judge_(std::move(judge)), wow64_(wow64), maxBytes_(maxBytes) {}

  Verdict Decide(const std::wstring& text, PlaceKind kind, View view);

  // How many times the judge was asked: the distinct texts as their readers
  // see them, unless they outgrew the bound.
  size_t Judged() const { return judged_; }

 private:
  TextJudge judge_;
  bool wow64_;
  size_t maxBytes_;
  std::unordered_map<std::wstring, Verdict> verdicts_;
  size_t bytes_ = 0;
  size_t judged_ = 0;
  std::wstring key_;
};

}  // namespace host
