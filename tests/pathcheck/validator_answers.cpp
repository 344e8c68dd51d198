// The validator's answers, one line per text and mode, for a differential run:
// the same inputs through two builds of the library (before and after a
// change that must keep every answer) give files that `cmp` compares.
// scripts/diff-validator.sh builds this program against an earlier commit
// and against the working tree and compares the two.
//
//   validator_answers FILE...           each file as the fuzzer reads it: a
//                                       mode byte, then the text (see
//                                       validator_fuzzer.cpp)
//   validator_answers --random N SEED   N texts made from path-like pieces,
//                                       each under every mode of kModes
//   validator_answers --quoted          quoted programs: every program file of
//                                       the machine and a gone neighbour of
//                                       each, in the ways a quote can close
//                                       around them, with the tails of real
//                                       command lines, under every mode
//
// A line: the mode in hex, the answer (0 or 1), the text's length, an FNV-1a
// hash of it, what is known of a quoted text's quoted part, and the first
// characters, escaped. For a text that begins with a double quote (or a
// rundll32 line whose first argument does) and has a second one further on,
// the quoted part is the text between the two:
// "q" then the validator's answer for that part alone under the same mode,
// then 1 when the machine holds a file or folder there (expanded, and under
// WOW64 also in the other Program Files folder), else 0. "-" for any other
// text. So a changed answer of a quoted text can be told apart: 1 -> 0 with
// "q00" is a quoted program that is gone, judged at last. Only APIs that
// every version of the library has are used here, so that one source builds
// against both.
//
// The machine is the one of reference_machine.h, with some files and folders
// more whose names meet the drive-root search at its edges: files that are a
// prefix of a longer path (c:\program, c:\tools\app), folders reached through
// "..", device names, long names and names ending in dots and blanks.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "pathcheck/validate_reference.h"
#include "platform/platform.h"
#include "support/reference_machine.h"
#include "support/test_platform.h"

namespace {

constexpr size_t kPreviewLength = 100;
// The argument walk probes every argument at every prefix; the fuzzer does
// not walk longer texts, and neither does this program.
constexpr size_t kLongestWalkedText = 256;
constexpr uint8_t kModes[] = {0x02, 0x12, 0x00, 0x11, 0x06, 0x08, 0x1a};

void AddEdgeFiles(test_platform::Model& model) {
  for (const char16_t* file : {
           u"c:\\program",                       // "c:\program files\..." has it as a prefix
           u"c:\\tools\\app",                    // a program without extension
           u"c:\\windows\\system32\\wbem\\wmic.exe",
           u"c:\\windows\\system32\\drivers\\etc\\hosts",
           u"c:\\deep\\a\\b\\c\\d\\e\\f.txt",
           u"c:\\data\\x y.txt",
           u"c:\\data\\report 2020.doc",
           u"d:\\setup\\setup.exe",
       }) {
    model.AddFile(file);
  }
  model.AddFile(u"c:\\long\\" + std::u16string(250, u'l') + u".txt");
  model.AddFolder(u"c:\\empty folder");
  model.AddFolder(u"c:\\windows\\system32\\spool\\drivers");
  // Also found by its short name, which holds no "~".
  model.SetShortName(u"c:\\data\\report 2020.doc", u"REPORT.DOC");
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

using base::ToLowerAscii;

// Whether the machine holds a file or folder at `path` as a 32-bit process
// sees it: expanded, and under WOW64 also with one Program Files folder for
// the other, as the validator swaps them.
bool MachineHolds(const std::u16string& part, bool wow64) {
  char16_t expanded[4096] = {};
  const uint32_t needed = platform::ExpandEnvironmentStrings(part.c_str(), expanded, 4096);
  std::u16string path = needed > 0 && needed < 4096 ? std::u16string(expanded) : part;
  while (!path.empty() && IsBlank(path.back())) path.pop_back();
  std::vector<std::u16string> candidates = {path};
  if (wow64) {
    const std::u16string lower = ToLowerAscii(path);
    const std::u16string x86 = u"\\program files (x86)\\";
    const std::u16string native = u"\\program files\\";
    if (size_t at = lower.find(x86); at != std::u16string::npos) {
      candidates.push_back(path.substr(0, at) + native + path.substr(at + x86.size()));
    } else if (size_t at2 = lower.find(native); at2 != std::u16string::npos) {
      candidates.push_back(path.substr(0, at2) + x86 + path.substr(at2 + native.size()));
    }
  }
  for (const std::u16string& candidate : candidates) {
    long error = 0;
    if (platform::GetFileAttributes(candidate.c_str(), &error) != platform::kInvalidFileAttributes) {
      return true;
    }
  }
  return false;
}

// "q" with the quoted part's own answer and whether the machine holds it, or
// "-" (see the top of the file).
std::string QuotedPart(const std::u16string& raw, const pathcheck::ValidationOptions& options,
                       bool wow64) {
  size_t open = 0;
  while (open < raw.size() && IsBlank(raw[open])) ++open;
  // A rundll32 line's first argument: its quoted DLL.
  if (ToLowerAscii(raw.substr(open, 8)) == u"rundll32") {
    while (open < raw.size() && !IsBlank(raw[open])) ++open;
    while (open < raw.size() && IsBlank(raw[open])) ++open;
  }
  if (open >= raw.size() || raw[open] != u'"') return "-";
  const size_t close = raw.find(u'"', open + 1);
  if (close == std::u16string::npos) return "-";
  const std::u16string part = raw.substr(open + 1, close - open - 1);
  const bool alone =
      pathcheck::ValidateReference(CString(part.c_str(), static_cast<int>(part.size())), options);
  std::string info = "q";
  info += alone ? '1' : '0';
  info += MachineHolds(part, wow64) ? '1' : '0';
  return info;
}

void Evaluate(uint8_t mode, const std::u16string& raw) {
  pathcheck::ValidationOptions options;
  options.wow64ProgramFilesOnly = (mode & 0x01) != 0;
  options.skipSystemFolders = (mode & 0x02) != 0;
  options.checkArguments = (mode & 0x04) != 0 && raw.size() <= kLongestWalkedText;
  options.checkNetworkPaths = (mode & 0x08) != 0;
  test_platform::Model& model = reference_machine::Build((mode & 0x10) != 0);
  model.SetCallLog(false);
  AddEdgeFiles(model);
  const CString text(raw.c_str(), static_cast<int>(raw.size()));
  const bool answer = pathcheck::ValidateReference(text, options);
  const std::string quoted = QuotedPart(raw, options, (mode & 0x10) != 0);

  uint64_t hash = 1469598103934665603ull;
  for (char16_t c : raw) {
    hash = (hash ^ static_cast<uint64_t>(c)) * 1099511628211ull;
  }
  std::string preview;
  for (size_t i = 0; i < raw.size() && i < kPreviewLength; ++i) {
    const char16_t c = raw[i];
    if (c >= 0x20 && c < 0x7f && c != u'\\') {
      preview += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      preview += escaped;
    }
  }
  std::printf("%02x %d %zu %016llx %s %s\n", mode, answer ? 1 : 0, raw.size(),
              static_cast<unsigned long long>(hash), quoted.c_str(), preview.c_str());
}

// A file of the fuzzer's corpus: the mode byte, then one byte per character
// or, with bit 5, UTF-16 code units.
void EvaluateCorpusFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (data.empty()) return;
  const uint8_t mode = data[0];
  std::u16string text;
  if ((mode & 0x20) != 0) {
    for (size_t i = 1; i + 1 < data.size(); i += 2) {
      text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
  } else {
    for (size_t i = 1; i < data.size(); ++i) text += static_cast<char16_t>(data[i]);
  }
  Evaluate(mode & 0x1f, text);
}

// Texts built from pieces that real references are made of, and from pieces
// that sit at the edges of the drive-root search: "." and "..", names ending
// in dots and blanks, device names, characters no name may hold, names of 255
// characters and more, doubled and forward separators.
class TextMaker {
 public:
  explicit TextMaker(uint32_t seed) : random_(seed) {}

  std::u16string Make() {
    std::u16string text = Pick(kStarts);
    const size_t target = Length();
    while (text.size() < target) {
      const int kind = Below(10);
      if (kind < 6) {
        text += Pick(kNames);
      } else if (kind < 7) {
        text += std::u16string(1 + Below(300), static_cast<char16_t>(u'a' + Below(3)));
      } else if (kind < 8) {
        text += Pick(kTails);
      } else if (kind < 9 || Below(4) != 0) {
        text += Pick(kRoots);
      } else {
        text += Pick(kRare);
      }
      text += Pick(kSeparators);
    }
    if (Below(3) == 0) text += Pick(kTails);
    return text;
  }

 private:
  static constexpr const char16_t* kStarts[] = {
      u"c:\\", u"C:\\", u"c:/", u"d:\\", u"n:\\", u"\"c:\\", u"@c:\\", u"\\\\?\\c:\\",
      u"\\??\\c:\\", u"file:///c:/", u"rundll32 c:\\", u"x c:\\", u"", u"%windir%\\",
      u"%ProgramFiles%\\", u"c:\\\\", u"c:\\..\\", u"C:\\Windows\\System32\\"};
  static constexpr const char16_t* kRoots[] = {u"c:\\", u"C:\\", u"d:\\", u"n:\\", u"q:\\", u"c:"};
  static constexpr const char16_t* kNames[] = {
      u"windows", u"system32", u"syswow64", u"program files", u"program files (x86)",
      u"app", u"app.exe", u"tools", u"tool.exe", u"panel.cpl", u"data", u"a.txt", u"my docs",
      u"b.txt", u"gone", u"gone.dll", u"x.dll", u"..", u".", u"...", u"x.", u"x..", u"x ",
      u"app.", u"app ", u"tool.exe.", u"tool.exe ", u"nul", u"NUL.txt", u"com1", u"com5",
      u"lpt9", u"aux", u"con ", u"clock$", u"conin$", u"a:b", u"a|b", u"a\"b", u"%windir%", u"%1", u"%data%", u"notepad.exe", u"shell32.dll",
      u"rundll32.exe", u"wbem", u"wmic.exe", u"deep", u"long", u"program", u"legacy",
      u"legacy.exe", u"x64", u"x64.exe", u"filter.ax", u"drivers", u"etc", u"hosts",
      u"acme", u"my.exec", u"run.exe", u"x.exe.bak", u"sub dir", u"y.dll", u"empty folder",
      u"spool", u"setup", u"setup.exe", u"report 2020.doc", u"x y.txt", u"temp"};
  static constexpr const char16_t* kSeparators[] = {u"\\", u"\\", u"\\", u"\\", u"/",
                                                    u"\\\\", u" ", u"\\ ", u".\\", u""};
  static constexpr const char16_t* kTails[] = {
      u" /x", u",1", u",-123", u"\" /x", u" c:\\data\\a.txt", u" \"%1\"", u" %1", u"\"",
      u" -k netsvcs", u",Control_RunDLL", u"\\2", u" ", u"."};
  // What ends most validations at once (a list, a pattern): seldom, so that
  // the texts reach the probes.
  static constexpr const char16_t* kRare[] = {u";c:\\x", u"*", u"?", u"a*b", u"a?b", u"<", u">"};

  template <size_t N>
  const char16_t* Pick(const char16_t* const (&list)[N]) {
    return list[Below(static_cast<int>(N))];
  }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  // Most texts are as long as real references; some are as long as a text
  // can be.
  size_t Length() {
    const int kind = Below(100);
    if (kind < 70) return 4 + Below(80);
    if (kind < 95) return 80 + Below(300);
    if (kind < 99) return 300 + Below(1500);
    return 1000 + Below(32768 - 1000);
  }

  std::mt19937 random_;
};

// The program files of the machine (reference_machine.h and the edge files
// above), as hosts write them: plain, in another case, through a variable,
// through the other Program Files folder, as bare names; and beside each a
// file that is not there.
constexpr const char16_t* kPresentPrograms[] = {
    u"c:\\windows\\notepad.exe", u"C:\\Windows\\System32\\notepad.exe",
    u"c:\\windows\\system32\\shell32.dll", u"c:\\windows\\system32\\msiexec.exe",
    u"c:\\windows\\syswow64\\wow64only.dll", u"c:\\windows\\system32\\protected.dll",
    u"c:\\windows\\system32\\wbem\\wmic.exe", u"c:\\program files\\app\\app.exe",
    u"C:\\Program Files\\App\\App.exe", u"c:\\program files\\app\\filter.ax",
    u"c:\\program files\\x64\\x64.exe", u"c:\\program files (x86)\\legacy\\legacy.exe",
    u"c:\\program files\\legacy\\legacy.exe", u"c:\\program files (x86)\\x64\\x64.exe",
    u"c:\\program files (x86)\\app\\app.exe", u"c:\\tools\\tool.exe",
    u"c:\\tools\\registered.exe", u"c:\\acme\\my.exec\\run.exe", u"c:\\acme\\sub dir\\y.dll",
    u"d:\\setup\\setup.exe", u"c:/tools/tool.exe", u"%windir%\\notepad.exe",
    u"%SystemRoot%\\System32\\shell32.dll", u"%ProgramFiles%\\app\\app.exe",
    u"%ProgramFiles%\\legacy\\legacy.exe", u"%TOOLS%\\tool.exe", u"notepad.exe",
    u"registered.exe", u"shell32.dll", u"\\??\\c:\\tools\\tool.exe", u"n:\\share\\tool.exe",
    u"\\\\server\\share\\here.exe"};
constexpr const char16_t* kGonePrograms[] = {
    u"c:\\windows\\gone.exe", u"C:\\Windows\\System32\\gone.exe",
    u"c:\\windows\\system32\\gone.dll", u"c:\\windows\\system32\\gone.sys",
    u"c:\\windows\\system32\\drivers\\gone.sys", u"c:\\program files\\app\\gone.exe",
    u"C:\\Program Files\\Gone\\App.exe", u"c:\\program files\\app\\gone.ax",
    u"c:\\program files\\app\\gone.ocx", u"c:\\program files (x86)\\legacy\\gone.exe",
    u"c:\\program files\\legacy\\gone.exe", u"c:\\tools\\gone.exe", u"c:\\tools\\gone.dll",
    u"c:\\tools\\gone.sys", u"c:\\tools\\gone.ocx", u"c:\\tools\\gone.ax",
    u"c:\\gone\\app.exe", u"c:\\acme\\sub dir\\gone.dll", u"d:\\setup\\gone.exe",
    u"q:\\gone\\app.exe", u"c:/tools/gone.exe", u"%windir%\\gone.exe",
    u"%SystemRoot%\\System32\\gone.dll", u"%ProgramFiles%\\app\\gone.exe",
    u"%ProgramFiles%\\gone\\gone.exe", u"%TOOLS%\\gone.exe", u"%ACME_UNSET%\\gone.exe",
    u"missingprog.exe", u"gone.dll", u"\\??\\c:\\tools\\gone.sys", u"n:\\share\\gone.exe",
    u"\\\\server\\share\\gone.exe"};
// What follows the program in command lines, icon and resource references.
constexpr const char16_t* kQuotedTails[] = {
    u"", u" /x", u"/x", u" -tray", u" /background c:\\data\\a.txt", u" c:\\gone\\data.txt",
    u" \"c:\\data\\my docs\\b.txt\"", u" \"%1\"", u" %*", u",Entry", u",-101", u",1", u"  ",
    u" -k netsvcs"};

void EvaluateQuotedPrograms() {
  auto each = [](const char16_t* program) {
    const std::u16string p = program;
    for (const char16_t* tail : kQuotedTails) {
      const std::u16string t = tail;
      // The quote closing right after the program; around the whole line;
      // after a blank; with blanks before the text; the rundll32 line.
      for (const std::u16string& text :
           {u"\"" + p + u"\"" + t, u"\"" + p + t + u"\"", u"\"" + p + u" \"" + t, u"  \"" + p + u"\"" + t,
            u"rundll32.exe \"" + p + u"\"" + t}) {
        for (uint8_t mode : kModes) Evaluate(mode, text);
      }
    }
  };
  for (const char16_t* program : kPresentPrograms) each(program);
  for (const char16_t* program : kGonePrograms) each(program);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--quoted") {
    EvaluateQuotedPrograms();
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--random") {
    const long count = std::stol(argv[2]);
    TextMaker maker(static_cast<uint32_t>(std::stoul(argv[3])));
    for (long i = 0; i < count; ++i) {
      const std::u16string text = maker.Make();
      // Long texts under a few modes only: a drive-root search that asks
      // once per prefix, each qualified by the test platform, is slow on them.
      if (text.size() > 2000) {
        Evaluate(0x02, text);
        Evaluate(0x12, text);
        continue;
      }
      for (uint8_t mode : kModes) Evaluate(mode, text);
    }
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: validator_answers FILE... | --random COUNT SEED | --quoted\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) EvaluateCorpusFile(argv[i]);
  return 0;
}
