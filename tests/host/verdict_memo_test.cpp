// The verdict memo of check and scan: a text is judged once for each way its
// reader sees it, never given the verdict of a reader who sees it otherwise,
// and past the bound still judged right, only asked again.
#include "verdict_memo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "verdict/judge.h"

namespace host {
namespace {

// A judge that counts what it is asked and answers by the reader's context
// alone, as the verdict rules do: missing for a 64-bit reader, decided by
// implied-exe for a command line, by native-reader for what only 64-bit
// programs read. A verdict handed to a reader who sees the text otherwise
// shows.
struct CountingJudge {
  explicit CountingJudge(bool underWow64) : wow64(underWow64) {}
  bool wow64;
  std::map<std::tuple<std::wstring, PlaceKind, View>, int> asked;

  static Verdict For(const verdict::TextContext& context) {
    Verdict verdict;
    verdict.missing = context.nativeView;
    verdict.kind = verdict.missing ? VerdictKind::Missing : VerdictKind::Found;
    verdict.check = context.commandLine ? DecidingCheck::ImpliedExe
                    : context.nativeOnly ? DecidingCheck::NativeReader
                                         : DecidingCheck::Library;
    return verdict;
  }

  TextJudge Judge() {
    return [this](const std::wstring& text, PlaceKind kind, View view) {
      ++asked[{text, kind, view}];
      return Decision{For(verdict::ContextOf(kind, view, wow64)), text};
    };
  }
};

TEST(VerdictMemo, EachTextIsJudgedOnceForEachWayItsReaderSeesIt) {
  const struct {
    PlaceKind kind;
    View view;
  } contexts[] = {{PlaceKind::Path, View::None},        {PlaceKind::Path, View::Bit32},
                  {PlaceKind::Path, View::Bit64},       {PlaceKind::CommandLine, View::Bit32},
                  {PlaceKind::CommandLine, View::Bit64}, {PlaceKind::Dll, View::Shared},
                  {PlaceKind::Rundll32, View::None},    {PlaceKind::Resource, View::None}};
  for (bool wow64 : {true, false}) {
    CountingJudge judge(wow64);
    VerdictMemo memo(judge.Judge(), wow64);
    std::set<std::tuple<bool, bool, bool>> readers;
    for (int round = 0; round < 3; ++round) {
      for (const auto& c : contexts) {
        const verdict::TextContext context = verdict::ContextOf(c.kind, c.view, wow64);
        readers.insert({context.nativeOnly, context.nativeView, context.commandLine});
        for (const wchar_t* text : {L"C:\\a.dll", L"c:\\A.dll", L""}) {
          SCOPED_TRACE(testing::Message() << wow64 << " " << round << " " << static_cast<int>(c.kind)
                                          << static_cast<int>(c.view));
          const Verdict verdict = memo.Decide(text, c.kind, c.view);
          EXPECT_EQ(verdict.missing, CountingJudge::For(context).missing);
          EXPECT_EQ(verdict.check, CountingJudge::For(context).check);
        }
      }
    }
    // Under WOW64 five readers (a path read by 32-bit programs, by 64-bit
    // programs alone, by either kind; a command line, started by 64-bit
    // programs alone or by either kind), outside it two; texts differing in
    // case are different texts.
    EXPECT_EQ(readers.size(), wow64 ? 5u : 2u);
    EXPECT_EQ(memo.Judged(), 3 * readers.size());
    for (const auto& [question, times] : judge.asked) EXPECT_EQ(times, 1);
  }
}

TEST(VerdictMemo, PastTheBoundTextsAreStillJudgedRightOnlyAskedAgain) {
  CountingJudge judge(true);
  // Room for the first two texts (64 bytes of overhead and their characters).
  VerdictMemo memo(judge.Judge(), true, 2 * (64 + 2 * sizeof(wchar_t)));
  for (int round = 0; round < 2; ++round) {
    for (const wchar_t* text : {L"a1", L"a2", L"a3", L"a4"}) {
      EXPECT_FALSE(memo.Decide(text, PlaceKind::Path, View::Bit32).missing);
      EXPECT_TRUE(memo.Decide(text, PlaceKind::Path, View::Bit64).missing);
    }
  }
  // a1 in both views was kept; everything after it was asked each round.
  EXPECT_EQ((judge.asked[{L"a1", PlaceKind::Path, View::Bit32}]), 1);
  EXPECT_EQ((judge.asked[{L"a1", PlaceKind::Path, View::Bit64}]), 1);
  EXPECT_EQ((judge.asked[{L"a4", PlaceKind::Path, View::Bit64}]), 2);
  EXPECT_EQ(memo.Judged(), 2 + 2 * 6u);
}

}  // namespace
}  // namespace host
