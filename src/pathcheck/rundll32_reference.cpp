#include "pathcheck/rundll32_reference.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "pathcheck/network_path.h"
#include "pathcheck/validate_reference.h"
#include "platform/platform.h"

namespace pathcheck {
namespace {

constexpr int kMinimumLength = 11;  // "rundll32 xy": shorter lines are not examined
constexpr int kHeadLength = 9;      // the program token is looked for this far
constexpr uint32_t kMinimumExpansionBuffer = 2048;
constexpr uint32_t kExpansionGrowth = 8;  // or 8 times the text, when that is more

// Keeps the nesting depth for as long as one call is under way.
class DepthGuard {
 public:
  explicit DepthGuard(Rundll32Nesting& nesting) : nesting_(nesting) { ++nesting_.depth; }
  ~DepthGuard() { --nesting_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  Rundll32Nesting& nesting_;
};

// Only lines that begin with rundll32, with or without a quote right before
// it: "c:\windows\system32\rundll32.exe x.dll,Entry" is not examined.
bool BeginsWithRundll32(const CString& text) {
  CString head = text.Left(kHeadLength);
  head.MakeLowerASCII();
  const int at = head.Find(u"rundll32");
  if (at < 0) return false;
  return at == 0 || head.GetAt(0) == u'"';
}

// The text with its environment variables expanded. The buffer is terminated
// by hand whatever the call did, and the count it returns is not looked at:
// an expansion that does not fit keeps what the system managed to write.
CString ExpandForArguments(const CString& text) {
  const uint64_t scaled = static_cast<uint64_t>(text.GetLength()) * kExpansionGrowth;
  // A text this long could not be allocated eight times over anyway; failing
  // here (an error the validator turns into true) beats a wrapped size.
  if (scaled > UINT32_MAX / sizeof(char16_t)) throw std::bad_alloc();
  const uint32_t size = std::max<uint32_t>(kMinimumExpansionBuffer, static_cast<uint32_t>(scaled));
  std::vector<char16_t> buffer(size, u'\0');
  platform::ExpandEnvironmentStrings(text.c_str(), buffer.data(), size);
  buffer[size - 1] = u'\0';
  return CString(buffer.data());
}

// After a failing tail: does the file right after the entry point exist?
// With "rundll32 missing.dll,Entry C:\existing\file.cpl,1" the candidate runs
// from the space after the entry point to the next comma: C:\existing\file.cpl.
// Without a second comma it ends at the first hyphen after that space, so
// "C:\some-file.txt" is tested as C:\some: the line's own shape is all there is
// to go by.
//
// A candidate on a network share counts as present when network paths are
// accepted unexamined, as it would in any other place of the line.
bool FileAfterEntryPointExists(const CString& expanded, bool checkNetworkPaths, QueryMemo& memo) {
  const int comma = expanded.Find(u',');
  if (comma < 0) return false;
  const int space = expanded.Find(u' ', comma + 1);
  if (space < 0) return false;
  int end = expanded.Find(u',', comma + 1);
  if (end < 0) {
    end = expanded.Find(u'-', space + 1);
    if (end < 0) return false;
  }
  // "rundll32 missing.dll,a,b C:\file": the second comma lies before the
  // space, so there is nothing between them.
  CString candidate = end > space ? expanded.Mid(space, end - space) : CString();
  candidate.Trim();
  if (IsNetworkPathLeftUnexamined(candidate, checkNetworkPaths, memo)) return true;
  return AskFileExists(memo, candidate.c_str());
}

// The comma that ends the DLL in the first argument tail ("shell32.dll" in
// "shell32.dll,Control_RunDLL x.cpl"): the first one outside double quotes,
// so that a quoted DLL path keeps a comma of its own. Null when there is none.
const char16_t* FindEntryPointComma(const char16_t* tail) {
  if (tail == nullptr) return nullptr;
  bool quoted = false;
  for (const char16_t* c = tail; *c != u'\0'; ++c) {
    if (*c == u'"') quoted = !quoted;
    if (*c == u',' && !quoted) return c;
  }
  return nullptr;
}

}  // namespace

bool CheckRundll32Reference(CString text, const ValidationOptions& options, ValidationCall& call) {
  Rundll32Nesting& nesting = call.nesting;
  if (nesting.depth >= kMaxRundll32Depth) return true;
  DepthGuard guard(nesting);

  text.TrimLeft();
  if (text.GetLength() < kMinimumLength) return true;
  if (!BeginsWithRundll32(text)) return true;

  const CString expanded = ExpandForArguments(text);

  // The argument tails: what PathGetArgs gives for the line, then for that,
  // and so on ("rundll32 a.dll,Run b c" => "a.dll,Run b c", "b c", "c").
  // Each tail is a suffix of the expanded line, so they are walked in place
  // instead of being copied into a list first.
  //
  // The first tail names the DLL, and is judged by the DLL alone, the text
  // before the entry point's comma. Whole, it is cut after the first program
  // extension in it, which may be an argument's:
  //   rundll32.exe shell32.dll,ShellExec_RunDLL notepad.exe c:\data\a.txt
  // would be judged as "shell32.dll,shellexec_rundll notepad.exe". Tails that
  // begin before that comma are pieces of the DLL's own path, not arguments:
  //   rundll32 c:\acme\sub dir\y.dll,Entry  has the tail "dir\y.dll,Entry".
  const char16_t* const firstTail = platform::PathGetArgs(expanded.c_str());
  const char16_t* const entryPointComma = FindEntryPointComma(firstTail);
  for (const char16_t* tail = firstTail; tail != nullptr && *tail != u'\0';
       tail = platform::PathGetArgs(tail)) {
    CString check;
    if (tail == firstTail && entryPointComma != nullptr) {
      check = CString(tail, static_cast<int>(entryPointComma - tail));
    } else if (entryPointComma != nullptr && tail < entryPointComma) {
      continue;
    } else {
      check = CString(tail);
    }
    // The tail goes on in the caller's letter case: the validation of it
    // asks the file system about the DLL as written (in a folder that tells
    // case apart, C:\Acme\Tool.dll is not c:\acme\tool.dll) and reads it
    // lower-cased for everything else.
    check.Trim();
    CString lowerCheck = check;
    lowerCheck.MakeLowerASCII();
    // A tail that names rundll32 again is checked without its first token; a
    // tail that is nothing but rundll32 passes.
    if (lowerCheck.Find(u"rundll32") >= 0) {
      check = CString(platform::PathGetArgs(check.c_str()));
      if (check.IsEmpty()) continue;
    }
    if (nesting.tailsLeft <= 0 || nesting.charactersLeft < check.GetLength()) return true;
    --nesting.tailsLeft;
    nesting.charactersLeft -= check.GetLength();
    if (!ValidateReference(check, options, call)) {
      return FileAfterEntryPointExists(expanded, options.checkNetworkPaths, call.queries);
    }
  }
  return true;
}

}  // namespace pathcheck
