// check: each text given (as operands, one a line on standard input, or one a
// line in a file) with its verdict, written as it is decided.
#include <memory>
#include <unordered_map>

#include "commands.h"
#include "errors.h"
#include "input.h"
#include "input_lines.h"
#include "library.h"
#include "csv.h"
#include "json_writer.h"
#include "text.h"
#include "verdict.h"
#include "win32_file_lookup.h"

namespace host {
namespace {

// A verdict depends on the text alone, so each distinct text is judged once
// per run; lists exported from a machine repeat the same few hundred DLLs
// thousands of times. The texts kept for that are bounded: past this many
// bytes, a text not seen before is judged without being kept.
constexpr size_t kVerdictCacheBytes = 128 * 1024 * 1024;
// What one kept text costs besides its characters (node, hash, string).
constexpr size_t kVerdictEntryOverhead = 64;
// JSON goes out in pieces of about this size.
constexpr size_t kJsonPiece = 64 * 1024;

class VerdictCache {
 public:
  explicit VerdictCache(const Checker& checker) : checker_(checker) {}

  const Verdict& Decide(const std::wstring& text) {
    auto found = verdicts_.find(text);
    if (found != verdicts_.end()) return found->second;
    ++judged_;
    const size_t cost = text.size() * sizeof(wchar_t) + kVerdictEntryOverhead;
    if (bytes_ + cost > kVerdictCacheBytes) {
      uncached_ = checker_.Decide(text);
      return uncached_;
    }
    bytes_ += cost;
    return verdicts_.emplace(text, checker_.Decide(text)).first->second;
  }

  // How many times the library was asked: the distinct texts, unless the
  // input outgrew the cache.
  size_t Judged() const { return judged_; }

 private:
  const Checker& checker_;
  std::unordered_map<std::wstring, Verdict> verdicts_;
  size_t bytes_ = 0;
  size_t judged_ = 0;
  Verdict uncached_;
};

// Where the texts come from: the operands, or lines of a file or of standard
// input read as they come.
class TextSource {
 public:
  TextSource(const Options& options, ProgressLine& progress) : options_(options) {
    const InputEncoding encoding = options.ansiInput ? InputEncoding::Ansi : InputEncoding::Utf8;
    if (options.readStandardInput) {
      lines_ = std::make_unique<InputLines>(StandardInput(), L"standard input", encoding);
    } else if (!options.inputFile.empty()) {
      file_ = OpenDiskFileOrThrow(options.inputFile);
      const std::wstring name = EscapeControlChars(options.inputFile);
      // The whole file is decoded once before anything is judged, so that a
      // file that is not text in its encoding is refused with nothing
      // printed. Standard input cannot be read twice: there, a line that
      // cannot be decoded ends the run where it stands.
      {
        InputLines pass(file_.Get(), name, encoding);
        std::wstring text;
        while (pass.Next(text)) {
          if (pass.LineNumber() % 1024 == 0) {
            progress.Update(L"reading " + name + L": " + std::to_wstring(pass.LineNumber()) + L" lines");
          }
        }
      }
      LARGE_INTEGER zero{};
      if (!SetFilePointerEx(file_.Get(), zero, nullptr, FILE_BEGIN)) {
        throw RuntimeError{L"cannot read " + name + L" again: " + ErrorText(GetLastError())};
      }
      lines_ = std::make_unique<InputLines>(file_.Get(), name, encoding);
    }
  }

  bool Next(std::wstring& text) {
    if (lines_) return lines_->Next(text);
    if (next_ >= options_.operands.size()) return false;
    text = options_.operands[next_++];
    return true;
  }

 private:
  const Options& options_;
  FileHandle file_;
  std::unique_ptr<InputLines> lines_;
  size_t next_ = 0;
};

}  // namespace

int RunCheck(const Options& options, Io& io) {
  Library library;
  const auto check = library.CheckPathReference();
  const bool wow64 = library.IsWow64()();
  const Win32FileLookup files;
  const Checker checker(check, wow64, options.libraryOnly, files);
  ProgressLine progress(io.err, !options.quiet);
  TextSource source(options, progress);

  JsonWriter json;
  if (options.json) {
    json.BeginObject();
    json.Key("command").StringUtf8("check");
    json.Key("wow64").Bool(wow64);
    json.Key("results").BeginArray();
  }
  if (options.csv) io.out.WriteUtf8(CsvRecord({L"text", L"verdict", L"check"}));
  VerdictCache verdicts(checker);
  size_t checked = 0;
  size_t missing = 0;
  std::wstring text;
  while (source.Next(text)) {
    const Verdict& verdict = verdicts.Decide(text);
    ++checked;
    if (verdict.missing) ++missing;
    if (options.json) {
      json.BeginObject();
      json.Key("text").String(text);
      json.Key("verdict").String(VerdictWord(verdict));
      json.Key("check").String(DecidingCheckName(verdict.check));
      json.EndObject();
      if (json.Text().size() >= kJsonPiece) io.out.WriteUtf8(json.TakeText());
    } else if (options.csv) {
      progress.Clear();
      io.out.WriteUtf8(CsvRecord({text, VerdictWord(verdict), DecidingCheckName(verdict.check)}));
    } else if (verdict.missing || !options.quiet) {
      progress.Clear();
      io.out.Write(VerdictWord(verdict) + L"  " + EscapeControlChars(text) + CheckNote(verdict) + L"\n");
    }
    if (checked % 64 == 0) {
      progress.Update(L"checking: " + std::to_wstring(checked) + L" texts, " + std::to_wstring(verdicts.Judged()) +
                      L" distinct, " + std::to_wstring(missing) + L" missing");
    }
  }
  progress.Clear();
  if (options.json) {
    json.EndArray();
    json.Key("summary").BeginObject();
    json.Key("checked").Number(static_cast<uint64_t>(checked));
    json.Key("judged").Number(static_cast<uint64_t>(verdicts.Judged()));
    json.Key("missing").Number(static_cast<uint64_t>(missing));
    json.EndObject();
    json.EndObject();
    io.out.WriteUtf8(json.TakeText());
  }
  return missing ? 1 : 0;
}

}  // namespace host
