// JudgeReference as a host sees it: refcheck.dll loaded from this folder and
// the export found by its ordinal and by its plain name, on files the test
// plants; each row's verdict, deciding check and judged text by place kind
// and view, its errors, its answers from many threads at once, and its
// answers equal to refcheck.exe's check on the same texts.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <thread>
#include <vector>

#include "refcheck.h"
#include "support/program_runner_win.h"
#include "support/scratch_win.h"
#include "text.h"
#include "verdict.h"

namespace host {
namespace {

const std::wstring kFolder = std::wstring(L"C:\\") + scratch::kTag + L"-judge";
const std::wstring kNativeName = std::wstring(scratch::kTag) + L"-native.dll";
// In the system folder as a 32-bit process sees it (SysWOW64 under WOW64).
const std::wstring kWow64Name = std::wstring(scratch::kTag) + L"-wow64.dll";
const std::wstring kWow64Program = std::wstring(scratch::kTag) + L"-wow64.exe";

// The files every row may name: a program, a DLL, a program without its
// extension in the text, and in the native system folder a DLL that under
// WOW64 only 64-bit programs see.
class Planted {
 public:
  Planted() {
    files_.Own(kFolder);
    EXPECT_TRUE(files_.File(kFolder + L"\\here.exe", "MZ"));
    EXPECT_TRUE(files_.File(kFolder + L"\\lib.dll", "MZ"));
    EXPECT_TRUE(files_.File(kFolder + L"\\agent.exe", "MZ"));
    EXPECT_TRUE(files_.File(scratch::NativeSystemFolderPath() + L"\\" + kNativeName, "MZ"));
    EXPECT_TRUE(files_.File(scratch::SystemFolderPath() + L"\\" + kWow64Name, "MZ"));
    EXPECT_TRUE(files_.File(scratch::SystemFolderPath() + L"\\" + kWow64Program, "MZ"));
  }

 private:
  scratch::Files files_;
};

struct Answer {
  int status = -100;
  RefcheckJudgement judgement{};
  std::wstring judged;
};

// The DLL is loaded once for the whole program and stays loaded: unloading
// is the load/unload test's subject, not these tests'.
HMODULE TheLibrary() {
  static const HMODULE dll = LoadLibraryW((scratch::TestProgramFolder() + L"\\refcheck.dll").c_str());
  return dll;
}

class Export {
 public:
  Export() : dll_(TheLibrary()) {
    EXPECT_NE(dll_, nullptr);
    byOrdinal_ = reinterpret_cast<RefcheckJudgeReferenceFn>(
        reinterpret_cast<void*>(GetProcAddress(dll_, MAKEINTRESOURCEA(REFCHECK_ORDINAL_JUDGE_REFERENCE))));
    byName_ = reinterpret_cast<RefcheckJudgeReferenceFn>(
        reinterpret_cast<void*>(GetProcAddress(dll_, REFCHECK_NAME_JUDGE_REFERENCE)));
  }

  RefcheckJudgeReferenceFn byOrdinal() const { return byOrdinal_; }
  RefcheckJudgeReferenceFn byName() const { return byName_; }

  Answer Judge(const std::wstring& text, int kind, int view, uint32_t flags = 0) const {
    Answer answer;
    wchar_t buffer[1024];
    answer.judgement.size = sizeof answer.judgement;
    answer.judgement.judgedText = buffer;
    answer.judgement.judgedTextCapacity = 1024;
    answer.status = byOrdinal_(text.c_str(), kind, view, flags, &answer.judgement);
    if (answer.status == REFCHECK_OK) answer.judged.assign(buffer, answer.judgement.judgedTextLength);
    return answer;
  }

 private:
  HMODULE dll_;
  RefcheckJudgeReferenceFn byOrdinal_ = nullptr;
  RefcheckJudgeReferenceFn byName_ = nullptr;
};

TEST(JudgeReference, IsExportedByOrdinalAndByItsPlainName) {
  const Export dll;
  ASSERT_NE(dll.byOrdinal(), nullptr);
  EXPECT_EQ(dll.byOrdinal(), dll.byName());
}

TEST(JudgeReference, EachPlaceKindAndViewIsJudgedAsItsReaderSeesIt) {
  const Planted planted;
  const Export dll;
  ASSERT_NE(dll.byOrdinal(), nullptr);
  const bool wow64 = scratch::InWow64Prefix();
  const std::wstring system = scratch::SystemFolderPath();
  const std::wstring sysnative = scratch::WindowsFolderPath() + L"\\Sysnative";
  const std::wstring t = kFolder;
  const std::wstring rundll32 = system + L"\\rundll32.exe";

  struct Row {
    std::wstring text;
    int kind;
    int view;
    uint32_t flags;
    int verdict;
    int check;
    std::wstring judged;  // empty: the text itself
    int libraryAnswer;
  };
  const std::vector<Row> rows = {
      // The library's answer stands.
      {t + L"\\here.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, REFCHECK_VERDICT_FOUND, REFCHECK_CHECK_LIBRARY,
       L"", 1},
      {t + L"\\gone.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, REFCHECK_VERDICT_MISSING,
       REFCHECK_CHECK_LIBRARY, L"", 0},
      {L"https://example.com/x.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, REFCHECK_VERDICT_NOT_JUDGED,
       REFCHECK_CHECK_LIBRARY, L"", 1},
      {L"\\\\server\\share\\gone.exe", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64, 0, REFCHECK_VERDICT_NOT_JUDGED,
       REFCHECK_CHECK_LIBRARY, L"", 1},
      // A rundll32 line given with its folder: the library judges it by its
      // program; its DLL alone decides.
      {rundll32 + L" " + t + L"\\gone.dll,Run", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64, 0,
       REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_RUNDLL32_DLL, t + L"\\gone.dll", 1},
      // Its DLL is there: the line is judged as the rundll32 line it is, the
      // last check to pass.
      {rundll32 + L" " + t + L"\\lib.dll,Run", REFCHECK_PLACE_RUNDLL32, REFCHECK_VIEW_32, 0, REFCHECK_VERDICT_FOUND,
       REFCHECK_CHECK_RUNDLL32_PATH, L"rundll32.exe " + t + L"\\lib.dll,Run", 1},
      // A program without extension: process start adds ".exe" to a command
      // line; a path names only itself.
      {t + L"\\agent /x", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_32, 0, REFCHECK_VERDICT_FOUND,
       REFCHECK_CHECK_IMPLIED_EXE, t + L"\\agent.exe", 0},
      {t + L"\\agent /x", REFCHECK_PLACE_PATH, REFCHECK_VIEW_32, 0, REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_LIBRARY,
       L"", 0},
      // With the library's answer alone, no check corrects it.
      {t + L"\\agent /x", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_32, REFCHECK_JUDGE_LIBRARY_ONLY,
       REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_LIBRARY, L"", 0},
      {rundll32 + L" " + t + L"\\gone.dll,Run", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64,
       REFCHECK_JUDGE_LIBRARY_ONLY, REFCHECK_VERDICT_UNCONFIRMED, REFCHECK_CHECK_LIBRARY, L"", 1},
      // Forms the library passes without looking, judged by the checks.
      {L"\"" + t + L"\\gone.exe /x\"", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, REFCHECK_VERDICT_MISSING,
       REFCHECK_CHECK_QUOTED_PROGRAM, t + L"\\gone.exe /x", 1},
      {std::wstring(scratch::kTag) + L"gone /tray", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_32, 0,
       REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_IMPLIED_EXE, std::wstring(scratch::kTag) + L"gone.exe", 1},
      {L"rundll32.exe " + std::wstring(scratch::kTag) + L"gone,Run", REFCHECK_PLACE_RUNDLL32, REFCHECK_VIEW_32, 0,
       REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_RUNDLL32_DLL, std::wstring(scratch::kTag) + L"gone.dll", 1},
      // A DLL in the native system folder only: under WOW64 a 32-bit process
      // sees SysWOW64 through system32, a 64-bit program the native folder.
      {system + L"\\" + kNativeName, REFCHECK_PLACE_DLL, REFCHECK_VIEW_32, 0, REFCHECK_VERDICT_FOUND,
       wow64 ? REFCHECK_CHECK_SYSNATIVE : REFCHECK_CHECK_LIBRARY, wow64 ? sysnative + L"\\" + kNativeName : L"",
       wow64 ? 0 : 1},
      {kNativeName, REFCHECK_PLACE_DLL, REFCHECK_VIEW_64, 0, REFCHECK_VERDICT_FOUND,
       wow64 ? REFCHECK_CHECK_NATIVE_VIEW : REFCHECK_CHECK_LIBRARY, wow64 ? sysnative + L"\\" + kNativeName : L"",
       wow64 ? 0 : 1},
      {kNativeName, REFCHECK_PLACE_DLL, REFCHECK_VIEW_SHARED, 0, REFCHECK_VERDICT_FOUND,
       wow64 ? REFCHECK_CHECK_NATIVE_VIEW : REFCHECK_CHECK_LIBRARY, wow64 ? sysnative + L"\\" + kNativeName : L"",
       wow64 ? 0 : 1},
      {kNativeName, REFCHECK_PLACE_DLL, REFCHECK_VIEW_32, 0,
       wow64 ? REFCHECK_VERDICT_MISSING : REFCHECK_VERDICT_FOUND, REFCHECK_CHECK_LIBRARY, L"", wow64 ? 0 : 1},
      // A file only in SysWOW64, named through system32 or by its bare name:
      // what only 64-bit programs read is looked for where they look, and it
      // is not there; 32-bit programs, or both kinds, find it.
      {L"%SystemRoot%\\System32\\" + kWow64Name, REFCHECK_PLACE_DLL, REFCHECK_VIEW_64, 0,
       wow64 ? REFCHECK_VERDICT_MISSING : REFCHECK_VERDICT_FOUND,
       wow64 ? REFCHECK_CHECK_NATIVE_READER : REFCHECK_CHECK_LIBRARY, wow64 ? sysnative + L"\\" + kWow64Name : L"",
       1},
      {kWow64Name, REFCHECK_PLACE_DLL, REFCHECK_VIEW_64, 0, wow64 ? REFCHECK_VERDICT_MISSING : REFCHECK_VERDICT_FOUND,
       wow64 ? REFCHECK_CHECK_NATIVE_READER : REFCHECK_CHECK_LIBRARY, wow64 ? sysnative + L"\\" + kWow64Name : L"", 1},
      {system + L"\\" + kWow64Program + L" /install", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64, 0,
       wow64 ? REFCHECK_VERDICT_MISSING : REFCHECK_VERDICT_FOUND,
       wow64 ? REFCHECK_CHECK_NATIVE_READER : REFCHECK_CHECK_LIBRARY,
       wow64 ? sysnative + L"\\" + kWow64Program + L" /install" : L"", 1},
      {L"%SystemRoot%\\System32\\" + kWow64Name, REFCHECK_PLACE_DLL, REFCHECK_VIEW_32, 0, REFCHECK_VERDICT_FOUND,
       REFCHECK_CHECK_LIBRARY, L"", 1},
      {kWow64Name, REFCHECK_PLACE_DLL, REFCHECK_VIEW_SHARED, 0, REFCHECK_VERDICT_FOUND, REFCHECK_CHECK_LIBRARY, L"", 1},
      // Present natively: found for a 64-bit reader, whatever this process sees.
      {system + L"\\" + kNativeName, REFCHECK_PLACE_DLL, REFCHECK_VIEW_64, 0, REFCHECK_VERDICT_FOUND,
       wow64 ? REFCHECK_CHECK_SYSNATIVE : REFCHECK_CHECK_LIBRARY, wow64 ? sysnative + L"\\" + kNativeName : L"",
       wow64 ? 0 : 1},
      {system + L"\\notepad.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_64, 0, REFCHECK_VERDICT_FOUND,
       REFCHECK_CHECK_LIBRARY, L"", 1},
      {system + L"\\drivers\\etc\\hosts", REFCHECK_PLACE_PATH, REFCHECK_VIEW_64, 0, REFCHECK_VERDICT_FOUND,
       REFCHECK_CHECK_LIBRARY, L"", 1},
      // Arguments the library does not judge: the program is judged alone.
      {t + L"\\gone.exe /S \"A=1.2;B=3.4\"", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64, 0,
       REFCHECK_VERDICT_MISSING, REFCHECK_CHECK_PROGRAM_ALONE, t + L"\\gone.exe", 1},
      {t + L"\\here.exe /S \"A=1.2;B=3.4\"", REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_32, 0,
       REFCHECK_VERDICT_FOUND, REFCHECK_CHECK_PROGRAM_ALONE, t + L"\\here.exe", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUtf8(row.text) + " kind " + std::to_string(row.kind) + " view " + std::to_string(row.view));
    const Answer answer = dll.Judge(row.text, row.kind, row.view, row.flags);
    ASSERT_EQ(answer.status, REFCHECK_OK);
    EXPECT_EQ(answer.judgement.verdict, row.verdict);
    EXPECT_EQ(answer.judgement.check, row.check);
    EXPECT_EQ(answer.judgement.libraryAnswer, row.libraryAnswer);
    EXPECT_EQ(ToUtf8(answer.judged), ToUtf8(row.judged.empty() ? row.text : row.judged));
  }
}

TEST(JudgeReference, RefusesBadArgumentsAndLeavesTheStructureAlone) {
  const Export dll;
  ASSERT_NE(dll.byOrdinal(), nullptr);
  wchar_t buffer[8] = {L'x'};
  auto fresh = [&] {
    RefcheckJudgement j;
    std::memset(&j, 0x5A, sizeof j);
    j.size = sizeof j;
    j.judgedText = buffer;
    j.judgedTextCapacity = 8;
    return j;
  };
  const RefcheckJudgement sentinel = fresh();
  const struct {
    const char* what;
    const wchar_t* text;
    int kind;
    int view;
    uint32_t flags;
    uint32_t size;
    bool nullBuffer;
  } cases[] = {
      {"no text", nullptr, REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, sizeof(RefcheckJudgement), false},
      {"a resource id for a text", reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(101)),
       REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, sizeof(RefcheckJudgement), false},
      {"an unknown kind", L"C:\\x.exe", 5, REFCHECK_VIEW_NONE, 0, sizeof(RefcheckJudgement), false},
      {"a negative kind", L"C:\\x.exe", -1, REFCHECK_VIEW_NONE, 0, sizeof(RefcheckJudgement), false},
      {"an unknown view", L"C:\\x.exe", REFCHECK_PLACE_PATH, 4, 0, sizeof(RefcheckJudgement), false},
      {"an unknown flag", L"C:\\x.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 2, sizeof(RefcheckJudgement), false},
      {"a structure too small", L"C:\\x.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, sizeof(uint32_t) * 4, false},
      {"a capacity without a buffer", L"C:\\x.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0,
       sizeof(RefcheckJudgement), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefcheckJudgement j = fresh();
    j.size = c.size;
    if (c.nullBuffer) j.judgedText = nullptr;
    EXPECT_EQ(dll.byOrdinal()(c.text, c.kind, c.view, c.flags, &j), REFCHECK_INVALID_ARGUMENT);
    j.size = sentinel.size;
    if (c.nullBuffer) j.judgedText = sentinel.judgedText;
    EXPECT_EQ(std::memcmp(&j, &sentinel, sizeof j), 0);
    EXPECT_EQ(buffer[0], L'x');
  }
  EXPECT_EQ(dll.byOrdinal()(L"C:\\x.exe", REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, nullptr),
            REFCHECK_INVALID_ARGUMENT);
}

TEST(JudgeReference, TellsTheLengthNeededWhenTheJudgedTextDoesNotFit) {
  const Export dll;
  ASSERT_NE(dll.byOrdinal(), nullptr);
  const std::wstring text = L"C:\\" + std::wstring(scratch::kTag) + L"-judge\\nothing\\gone.exe";
  // Only the length: no buffer at all.
  RefcheckJudgement j = {};
  j.size = sizeof j;
  EXPECT_EQ(dll.byOrdinal()(text.c_str(), REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, &j), REFCHECK_MORE_DATA);
  EXPECT_EQ(j.judgedTextLength, text.size());
  EXPECT_EQ(j.verdict, REFCHECK_VERDICT_MISSING);
  // A buffer one short of the NUL is left as it was.
  std::vector<wchar_t> buffer(text.size(), L'#');
  j.judgedText = buffer.data();
  j.judgedTextCapacity = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(dll.byOrdinal()(text.c_str(), REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, &j), REFCHECK_MORE_DATA);
  EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), std::wstring(text.size(), L'#'));
  buffer.push_back(L'#');
  j.judgedText = buffer.data();
  j.judgedTextCapacity = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(dll.byOrdinal()(text.c_str(), REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE, 0, &j), REFCHECK_OK);
  EXPECT_EQ(std::wstring(buffer.data()), text);
}

TEST(JudgeReference, GivesTheSameAnswersFromManyThreadsAtOnce) {
  const Planted planted;
  const Export dll;
  ASSERT_NE(dll.byOrdinal(), nullptr);
  const std::vector<std::wstring> texts = {kFolder + L"\\here.exe", kFolder + L"\\gone.exe",
                                           kFolder + L"\\agent /x", L"\"" + kFolder + L"\\lib.dll\",-1"};
  std::vector<Answer> expected;
  for (const std::wstring& text : texts) expected.push_back(dll.Judge(text, REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64));
  constexpr int kThreads = 8;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 25; ++round) {
        for (size_t k = 0; k < texts.size(); ++k) {
          const Answer a = dll.Judge(texts[k], REFCHECK_PLACE_COMMAND_LINE, REFCHECK_VIEW_64);
          if (a.status != expected[k].status || a.judgement.verdict != expected[k].judgement.verdict ||
              a.judgement.check != expected[k].judgement.check || a.judged != expected[k].judged) {
            ++wrong[i];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(wrong[i], 0) << "thread " << i;
}

// refcheck.exe check judges each text given as a path read from no registry
// view: its words are the export's for that kind and view, text for text.
TEST(JudgeReference, AnswersAsRefcheckExeCheckDoes) {
  const Planted planted;
  const Export dll;
  ASSERT_NE(dll.byOrdinal(), nullptr);
  const std::wstring system = scratch::SystemFolderPath();
  const std::vector<std::wstring> texts = {
      kFolder + L"\\here.exe",
      kFolder + L"\\gone.exe",
      kFolder + L"\\agent /x",
      L"\"" + kFolder + L"\\here.exe\" /tray",
      L"\"" + kFolder + L"\\gone.exe\" /tray",
      system + L"\\rundll32.exe " + kFolder + L"\\gone.dll,Run",
      L"rundll32.exe " + kFolder + L"\\lib.dll,Run",
      system + L"\\" + kNativeName,
      kNativeName,
      L"notepad.exe",
      L"%SystemRoot%\\system32\\" + kNativeName + L",-101",
      L"https://example.com/",
      L"\\\\server\\share\\x.exe",
      L"\"%1\" %*",
  };
  std::vector<std::wstring> args = {L"check", L"--json"};
  args.insert(args.end(), texts.begin(), texts.end());
  const scratch::ProgramRun run = scratch::RunRefcheck(args);
  ASSERT_LE(run.status, 1u) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["results"].size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(ToUtf8(texts[i]));
    const Answer answer = dll.Judge(texts[i], REFCHECK_PLACE_PATH, REFCHECK_VIEW_NONE);
    ASSERT_EQ(answer.status, REFCHECK_OK);
    Verdict verdict;
    verdict.kind = static_cast<VerdictKind>(answer.judgement.verdict);
    verdict.missing = answer.judgement.verdict == REFCHECK_VERDICT_MISSING;
    const auto& row = json["results"][i];
    EXPECT_EQ(row["text"], ToUtf8(texts[i]));
    EXPECT_EQ(row["verdict"], ToUtf8(VerdictWord(verdict)));
    EXPECT_EQ(row["check"], ToUtf8(DecidingCheckName(static_cast<DecidingCheck>(answer.judgement.check))));
  }
}

}  // namespace
}  // namespace host
