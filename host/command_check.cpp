// check: each text given (as operands, one a line on standard input, or one a
// line in a file) with its verdict, written as it is decided.
#include <unordered_map>

#include "commands.h"
#include "text.h"
#include "verdict.h"

namespace host {
namespace {

// A verdict depends on the text alone, so each distinct text is judged once
// per run; lists exported from a machine repeat the same few hundred DLLs
// thousands of times. The texts kept for that are bounded: past this many
// bytes, a text not seen before is judged without being kept.
constexpr size_t kVerdictCacheBytes = 128 * 1024 * 1024;
// What one kept text costs besides its characters (node, hash, string).
constexpr size_t kVerdictEntryOverhead = 64;

class VerdictCache {
 public:
  explicit VerdictCache(TextJudge judge) : judge_(std::move(judge)) {}

  const Verdict& Decide(const std::wstring& text) {
    auto found = verdicts_.find(text);
    if (found != verdicts_.end()) return found->second;
    ++judged_;
    const size_t cost = text.size() * sizeof(wchar_t) + kVerdictEntryOverhead;
    if (bytes_ + cost > kVerdictCacheBytes) {
      uncached_ = Judge(text);
      return uncached_;
    }
    bytes_ += cost;
    return verdicts_.emplace(text, Judge(text)).first->second;
  }

  // How many times the library was asked: the distinct texts, unless the
  // input outgrew the cache.
  size_t Judged() const { return judged_; }

 private:
  // A text given to check is judged as a path read from no registry view:
  // as this 32-bit process sees it.
  Verdict Judge(const std::wstring& text) const { return judge_(text, PlaceKind::Path, View::None).verdict; }

  TextJudge judge_;
  std::unordered_map<std::wstring, Verdict> verdicts_;
  size_t bytes_ = 0;
  size_t judged_ = 0;
  Verdict uncached_;
};

}  // namespace

int RunCheck(const Options& options, Machine& machine, const std::function<std::unique_ptr<TextSource>()>& openTexts,
             Io& io) {
  const TextJudge judge = machine.JudgeText(options.libraryOnly);
  const bool wow64 = machine.IsWow64();
  Report report(FormatOf(options), options.quiet, io, "check");
  const std::unique_ptr<TextSource> source = openTexts();

  report.Head({{"wow64", Value::Bool(wow64)}});
  report.BeginRows("results", {"text", "verdict", "check"});
  VerdictCache verdicts(judge);
  size_t checked = 0;
  size_t missing = 0;
  std::wstring text;
  while (source->Next(text)) {
    const Verdict& verdict = verdicts.Decide(text);
    ++checked;
    if (verdict.missing) ++missing;
    const std::wstring word = VerdictWord(verdict);
    report.Row({{"text", Value::Text(text)}, {"verdict", Value::Text(word)},
                {"check", Value::Text(DecidingCheckName(verdict.check))}},
               [&] {
                 // --quiet: only what is missing.
                 if (!verdict.missing && options.quiet) return std::wstring();
                 return word + L"  " + EscapeControlChars(text) + CheckNote(verdict) + L"\n";
               });
    if (checked % 64 == 0) {
      report.Progress(L"checking: " + std::to_wstring(checked) + L" texts, " + std::to_wstring(verdicts.Judged()) +
                      L" distinct, " + std::to_wstring(missing) + L" missing");
    }
  }
  io.progress.Clear();
  report.Summary({{"checked", Value::Count(checked)},
                  {"judged", Value::Count(verdicts.Judged())},
                  {"missing", Value::Count(missing)}},
                 {});
  report.End();
  return missing ? 1 : 0;
}

}  // namespace host
