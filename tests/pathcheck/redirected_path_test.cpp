#include "pathcheck/redirected_path.h"

#include <gtest/gtest.h>

#include <string>

#include "support/machine_test.h"
#include "support/probe_results.h"
#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Narrow;
using pathcheck::ProbeResult;

using probe_results::kFound;
using probe_results::kMissing;
using probe_results::kNone;

class RedirectedPath : public testing_support::MachineTest {};

// A probe on its own, with a memo of its own, as one validation makes it.
ProbeResult ProbeRedirected(const char16_t* path, bool skipSystemFolders) {
  pathcheck::QueryMemo memo;
  return pathcheck::ProbeRedirectedPath(path, skipSystemFolders, memo);
}

TEST_F(RedirectedPath, SwapsTheFirstMarkerEverywhere) {
  model().AddFile(u"C:\\Program Files (x86)\\App\\app.exe");
  model().AddFile(u"C:\\Program Files\\App64\\app64.exe");
  model().AddFile(u"C:\\Windows\\SysWOW64\\only32.dll");
  model().AddFile(u"C:\\Windows\\System32\\only64.dll");
  model().AddFile(u"C:\\Program Files (x86)\\Tool\\System32\\t.dll");
  model().AddFile(u"C:\\Program Files (x86)\\A\\Program Files (x86)\\b.exe");
  model().AddFolder(u"C:\\Program Files\\Dir");
  model().AddFolder(u"C:\\Program Files\\Dir2.d");
  struct {
    const char16_t* path;
    bool skipSystemFolders;
    ProbeResult result;
    const char16_t* alternate;  // the path swapped, in its letter case; null: no swap
  } cases[] = {
      // Found in the other view first.
      {u"C:\\Program Files\\App\\app.exe", false, kFound, u"C:\\Program Files (x86)\\App\\app.exe"},
      {u"C:\\Program Files\\App\\app.exe", true, kFound, u"C:\\Program Files (x86)\\App\\app.exe"},
      {u"C:\\Program Files (x86)\\App64\\app64.exe", false, kFound,
       u"C:\\Program Files\\App64\\app64.exe"},
      // The other view has nothing: the path itself decides.
      {u"C:\\PROGRAM FILES (X86)\\App\\app.exe", false, kFound, u"C:\\PROGRAM FILES\\App\\app.exe"},
      {u"C:\\Program Files\\App\\gone.exe", false, kMissing,
       u"C:\\Program Files (x86)\\App\\gone.exe"},
      // System folders, in mixed letter case: what the two names share keeps
      // the caller's case, the rest is the other name's.
      {u"C:\\Windows\\System32\\only32.dll", false, kFound, u"C:\\Windows\\Syswow64\\only32.dll"},
      {u"C:\\WINDOWS\\sysWOW64\\only64.dll", false, kFound, u"C:\\WINDOWS\\system32\\only64.dll"},
      // Skipped system markers: only the path itself.
      {u"C:\\Windows\\System32\\only32.dll", true, kMissing, nullptr},
      {u"C:\\Windows\\System32\\only64.dll", true, kFound, nullptr},
      // Several markers: only the first by table order is swapped.
      {u"C:\\Program Files\\Tool\\System32\\t.dll", false, kMissing,
       u"C:\\Program Files\\Tool\\Syswow64\\t.dll"},
      {u"C:\\Program Files\\Tool\\System32\\t.dll", true, kFound,
       u"C:\\Program Files (x86)\\Tool\\System32\\t.dll"},
      // Every occurrence of the marker is swapped.
      {u"C:\\Program Files\\A\\Program Files\\b.exe", false, kFound,
       u"C:\\Program Files (x86)\\A\\Program Files (x86)\\b.exe"},
      // The alternate is a directory: it exists, that is enough.
      {u"C:\\Program Files (x86)\\Dir", false, kFound, u"C:\\Program Files\\Dir"},
      // The alternate is missing: the path's own result, a directory here.
      {u"C:\\Program Files\\Dir2.d", false, kNone, u"C:\\Program Files (x86)\\Dir2.d"},
      // "\system32" at the end has no closing backslash: no marker.
      {u"C:\\Windows\\System32", false, kNone, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path) + (c.skipSystemFolders ? " skip" : ""));
    model().ClearCalls();
    EXPECT_EQ(ProbeRedirected(c.path, c.skipSystemFolders), c.result);
    // Every probe is of the path or of its swapped form (or, in the
    // drive-root search, a prefix of one of them), in the caller's letter
    // case: in a folder that tells case apart, no other spelling is the file.
    const std::u16string path = c.path;
    const std::u16string alternate = c.alternate != nullptr ? c.alternate : u"";
    bool alternateAsked = false;
    for (const test_platform::Call& call : model().Calls()) {
      if (call.fn != Fn::kGetFileAttributes && call.fn != Fn::kPathFileExists) continue;
      SCOPED_TRACE(Narrow(call.text));
      const bool ofPath = path.compare(0, call.text.size(), call.text) == 0;
      const bool ofAlternate =
          !alternate.empty() && alternate.compare(0, call.text.size(), call.text) == 0;
      EXPECT_TRUE(ofPath || ofAlternate);
      alternateAsked = alternateAsked || call.text == alternate;
    }
    EXPECT_EQ(alternateAsked, c.alternate != nullptr);
  }
}

TEST_F(RedirectedPath, ProbesTheAlternateFirst) {
  model().AddFile(u"C:\\Program Files (x86)\\App\\app.exe");
  model().AddFile(u"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(ProbeRedirected(u"C:\\Program Files\\App\\app.exe", false), kFound);
  const auto probes = model().CallsTo(Fn::kGetFileAttributes);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].text, u"C:\\Program Files (x86)\\App\\app.exe");
}

}  // namespace
