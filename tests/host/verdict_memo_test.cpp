// The verdict memo of check and scan: a text is judged once in each context
// it is found in, never given another context's verdict, and past the bound
// still judged right, only asked again.
#include "verdict_memo.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace host {
namespace {

// A judge that counts what it is asked and finds missing exactly the texts
// read from the 64-bit view, so that a verdict handed to the wrong context
// shows.
struct CountingJudge {
  std::map<std::tuple<std::wstring, PlaceKind, View>, int> asked;

  TextJudge Judge() {
    return [this](const std::wstring& text, PlaceKind kind, View view) {
      ++asked[{text, kind, view}];
      Decision decision;
      decision.verdict.missing = view == View::Bit64;
      decision.verdict.kind = decision.verdict.missing ? VerdictKind::Missing : VerdictKind::Found;
      decision.judged = text;
      return decision;
    };
  }
};

TEST(VerdictMemo, EachTextIsJudgedOnceInEachContext) {
  CountingJudge judge;
  VerdictMemo memo(judge.Judge());
  const struct {
    PlaceKind kind;
    View view;
  } contexts[] = {{PlaceKind::Path, View::None},        {PlaceKind::Path, View::Bit32},
                  {PlaceKind::Path, View::Bit64},       {PlaceKind::CommandLine, View::Bit64},
                  {PlaceKind::Dll, View::Shared},       {PlaceKind::Resource, View::None}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : contexts) {
      for (const wchar_t* text : {L"C:\\a.dll", L"c:\\A.dll", L""}) {
        SCOPED_TRACE(testing::Message() << round << " " << static_cast<int>(c.kind) << static_cast<int>(c.view));
        EXPECT_EQ(memo.Decide(text, c.kind, c.view).missing, c.view == View::Bit64);
      }
    }
  }
  // Texts differing in case are different texts.
  EXPECT_EQ(memo.Judged(), 3 * std::size(contexts));
  for (const auto& [question, times] : judge.asked) EXPECT_EQ(times, 1);
}

TEST(VerdictMemo, PastTheBoundTextsAreStillJudgedRightOnlyAskedAgain) {
  CountingJudge judge;
  // Room for the first two texts (64 bytes of overhead and their characters).
  VerdictMemo memo(judge.Judge(), 2 * (64 + 2 * sizeof(wchar_t)));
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
