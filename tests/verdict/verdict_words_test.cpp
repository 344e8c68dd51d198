// The verdict words and check names every output uses are the ones the
// documentation's tables explain, no more and no fewer: a word added in the
// code and not in the docs (or the reverse) fails here.
#include "verdict/verdict.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace verdict {
namespace {

// The first cell's word of each row of the table whose header row begins
// with `| header |`: "| `missing` | ..." gives "missing".
std::set<std::string> FirstColumn(const std::string& header) {
  std::ifstream doc(REFCHECK_PLACES_DOC);
  EXPECT_TRUE(doc.good()) << REFCHECK_PLACES_DOC;
  std::set<std::string> words;
  std::string line;
  bool inTable = false;
  while (std::getline(doc, line)) {
    if (line.rfind("| " + header + " |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.empty() || line[0] != '|') break;
    const size_t open = line.find('`');
    const size_t close = open == std::string::npos ? open : line.find('`', open + 1);
    if (close != std::string::npos && close < line.find('|', 1)) words.insert(line.substr(open + 1, close - open - 1));
  }
  return words;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(VerdictWords, AreTheOnesTheDocsTableExplains) {
  std::set<std::string> words;
  for (VerdictKind kind : {VerdictKind::Missing, VerdictKind::Found, VerdictKind::NotJudged, VerdictKind::Unconfirmed,
                           VerdictKind::ClassNotRegistered}) {
    words.insert(Narrow(VerdictWord(Verdict{kind == VerdictKind::Missing, kind, DecidingCheck::Library, true})));
  }
  EXPECT_EQ(words, FirstColumn("verdict"));
}

TEST(CheckNames, AreTheOnesTheDocsTableExplainsAndOnlyTheLibraryHasNoNote) {
  std::set<std::string> names;
  for (DecidingCheck check : {DecidingCheck::Library, DecidingCheck::QuotedProgram, DecidingCheck::Sysnative,
                              DecidingCheck::NativeView, DecidingCheck::Rundll32Path, DecidingCheck::Rundll32Dll,
                              DecidingCheck::ImpliedExe, DecidingCheck::NativeReader, DecidingCheck::ProgramAlone,
                              DecidingCheck::ClassLookup, DecidingCheck::Format}) {
    names.insert(Narrow(DecidingCheckName(check)));
    EXPECT_EQ(CheckNote(Verdict{false, VerdictKind::Found, check, true}).empty(), check == DecidingCheck::Library);
  }
  // The table explains the checks beyond the library's own answer.
  std::set<std::string> documented = FirstColumn("check");
  documented.insert("library");
  EXPECT_EQ(names, documented);
}

}  // namespace
}  // namespace verdict
