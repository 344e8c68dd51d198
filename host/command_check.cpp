// check: each text given (as operands, one a line on standard input, or one a
// line in a file) with its verdict, written as it is decided.
#include "commands.h"
#include "text.h"
#include "verdict_memo.h"

namespace host {

int RunCheck(const Options& options, Machine& machine, InputFiles& inputs, Io& io) {
  const TextJudge judge = machine.JudgeText(options.libraryOnly);
  const bool wow64 = machine.IsWow64();
  Report report(FormatOf(options), options, io, "check");
  const std::unique_ptr<TextSource> source = OpenInputTexts(options, inputs, io.progress);

  report.Head({{"wow64", Value::Bool(wow64)}});
  report.BeginRows("results", {"text", "verdict", "check"});
  // A text given to check is judged as a path read from no registry view:
  // as this 32-bit process sees it.
  VerdictMemo verdicts(judge, wow64);
  size_t checked = 0;
  size_t missing = 0;
  std::wstring text;
  while (source->Next(text)) {
    const Verdict verdict = verdicts.Decide(text, PlaceKind::Path, View::None);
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
