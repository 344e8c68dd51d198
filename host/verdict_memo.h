// The verdicts of one run, kept by what they depend on alone: the text and
// where it was found (the kind of place, the registry view). Lists exported
// from a machine repeat the same few hundred DLLs thousands of times, and in
// a registry hundreds of classes name the same system DLL: each is judged once.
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
  explicit VerdictMemo(TextJudge judge, size_t maxBytes = kVerdictMemoBytes)
      : judge_(std::move(judge)), maxBytes_(maxBytes) {}

  Verdict Decide(const std::wstring& text, PlaceKind kind, View view);

  // How many times the judge was asked: the distinct texts in their
  // contexts, unless they outgrew the bound.
  size_t Judged() const { return judged_; }

 private:
  TextJudge judge_;
  size_t maxBytes_;
  std::unordered_map<std::wstring, Verdict> verdicts_;
  size_t bytes_ = 0;
  size_t judged_ = 0;
  std::wstring key_;
};

}  // namespace host
