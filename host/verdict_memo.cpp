#include "verdict_memo.h"

#include "verdict/judge.h"

namespace host {
namespace {

// What one kept verdict costs besides its text's characters (node, hash,
// string).
constexpr size_t kEntryOverhead = 64;

}  // namespace

Verdict VerdictMemo::Decide(const std::wstring& text, PlaceKind kind, View view) {
  // The reader's context as one character before the text. The buffer is
  // kept so that a text seen before costs no allocation.
  const verdict::TextContext context = verdict::ContextOf(kind, view, wow64_);
  key_.assign(1, static_cast<wchar_t>(L'0' + context.nativeOnly * 4 + context.nativeView * 2 + context.commandLine));
  key_ += text;
  const auto found = verdicts_.find(key_);
  if (found != verdicts_.end()) return found->second;
  ++judged_;
  const Verdict verdict = judge_(text, kind, view).verdict;
  const size_t cost = text.size() * sizeof(wchar_t) + kEntryOverhead;
  if (bytes_ + cost <= maxBytes_) {
    bytes_ += cost;
    verdicts_.emplace(key_, verdict);
  }
  return verdict;
}

}  // namespace host
