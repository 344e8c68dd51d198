// check: each text given (as operands, one a line on standard input, or one a
// line in a file) with its verdict.
#include <chrono>

#include "commands.h"
#include "errors.h"
#include "input.h"
#include "library.h"
#include "output_csv.h"
#include "output_json.h"
#include "text.h"
#include "verdict.h"

namespace host {

int RunCheck(const Options& options, Io& io) {
  std::vector<std::wstring> texts;
  if (options.readStandardInput) {
    texts = SplitInputLines(DecodeInputBytes(ReadStandardInput()));
  } else if (!options.inputFile.empty()) {
    texts = SplitInputLines(DecodeInputBytes(ReadFileBytes(options.inputFile)));
  } else {
    texts = options.operands;
  }
  // The library takes NUL-terminated text, so a NUL inside a line would cut
  // it short unseen. It is what UTF-16 without a byte-order mark looks like.
  for (const std::wstring& text : texts) {
    if (text.find(L'\0') != std::wstring::npos) {
      throw RuntimeError{L"the input holds NUL characters: it is not UTF-8 text (UTF-16 needs a byte-order mark)"};
    }
  }

  Library library;
  const auto check = library.CheckPathReference();
  const bool wow64 = library.IsWow64()();
  const Checker checker(check, wow64, options.libraryOnly);

  JsonWriter json;
  if (options.json) {
    json.BeginObject();
    json.Key("command").StringUtf8("check");
    json.Key("wow64").Bool(wow64);
    json.Key("results").BeginArray();
  }
  if (options.csv) io.out.WriteUtf8(CsvRecord({L"text", L"verdict", L"check"}));
  size_t missing = 0;
  for (const std::wstring& text : texts) {
    const Verdict verdict = checker.Decide(text);
    if (verdict.missing) ++missing;
    if (options.json) {
      json.BeginObject();
      json.Key("text").String(text);
      json.Key("verdict").String(VerdictWord(verdict));
      json.Key("check").String(DecidingCheckName(verdict.check));
      json.EndObject();
    } else if (options.csv) {
      io.out.WriteUtf8(CsvRecord({text, VerdictWord(verdict), DecidingCheckName(verdict.check)}));
    } else if (verdict.missing || !options.quiet) {
      io.out.Write(VerdictWord(verdict) + L"  " + EscapeControlChars(text) + CheckNote(verdict) + L"\n");
    }
  }
  if (options.json) {
    json.EndArray();
    json.Key("summary").BeginObject();
    json.Key("checked").Number(static_cast<uint64_t>(texts.size()));
    json.Key("missing").Number(static_cast<uint64_t>(missing));
    json.EndObject();
    json.EndObject();
    io.out.WriteUtf8(json.Text());
  }
  return missing ? 1 : 0;
}

}  // namespace host
