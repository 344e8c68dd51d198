// The verdict on one reference of a place (place_reference.h), by its kind:
// a file, a folder or a command line through the checker (verdict.h), a
// class id through the server its class registers, found in the registry
// view that reads it (class_id.h), and what is not judged as not judged.
// Verdicts are kept for the judge's lifetime (one pass of a scan) in a
// VerdictMemo: the same text in the same context is judged once. The same
// class in the same view is looked up once.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "class_id.h"
#include "place_reference.h"
#include "registry.h"
#include "verdict.h"
#include "verdict_memo.h"

namespace host {

struct Judged {
  Verdict verdict;
  // What was judged: the reference's text, one of the places it is also
  // looked for at, or the server of its class.
  std::wstring checkedText;
};

class ReferenceJudge {
 public:
  // wow64: whether this process runs under WOW64, which decides which kinds
  // and views are read alike. The registry must outlive the judge.
  ReferenceJudge(TextJudge judge, Registry& registry, bool wow64)
      : verdicts_(std::move(judge), wow64), registry_(registry) {}

  // view: who reads the reference (ReaderView in scan_places.h): Bit64 what
  // only 64-bit programs read, Shared what programs of both kinds read, Bit32
  // what 32-bit ones read. classView: the view of HKEY_CLASSES_ROOT in which
  // a class id is looked up; its servers are read by programs of that view.
  //  - File, Folder, CommandLine: the checker's verdict; when that is missing,
  //    each place of alsoFoundAt is judged too, and the first not missing
  //    decides;
  //  - ClassId: not registered is a verdict of its own; a class with servers
  //    is judged by them (its InprocServer32 as a file, its LocalServer32 as
  //    a command line): missing only when each one is; a class with no server
  //    to judge, or that cannot be read, is not judged;
  //  - NotJudged: not judged.
  Judged Judge(const Reference& reference, View view, ViewKind classView);

  // How many distinct texts (in their contexts) were judged.
  size_t DistinctTexts() const { return verdicts_.Judged(); }

 private:
  Judged JudgeText(const Reference& reference, View view);

  VerdictMemo verdicts_;
  Registry& registry_;
  // By view and lower-case class id.
  std::map<std::pair<ViewKind, std::wstring>, ClassServers> classes_;
};

}  // namespace host
