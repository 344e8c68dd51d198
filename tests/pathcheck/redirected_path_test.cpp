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
  } cases[] = {
      // Found in the other view first.
      {u"C:\\Program Files\\App\\app.exe", false, kFound},
      {u"C:\\Program Files\\App\\app.exe", true, kFound},
      {u"C:\\Program Files (x86)\\App64\\app64.exe", false, kFound},
      // The other view has nothing: the path itself decides.
      {u"C:\\PROGRAM FILES (X86)\\App\\app.exe", false, kFound},
      {u"C:\\Program Files\\App\\gone.exe", false, kMissing},
      // System folders, in mixed letter case.
      {u"C:\\Windows\\System32\\only32.dll", false, kFound},
      {u"C:\\WINDOWS\\sysWOW64\\only64.dll", false, kFound},
      // Skipped system markers: only the path itself.
      {u"C:\\Windows\\System32\\only32.dll", true, kMissing},
      {u"C:\\Windows\\System32\\only64.dll", true, kFound},
      // Several markers: only the first by table order is swapped.
      {u"C:\\Program Files\\Tool\\System32\\t.dll", false, kMissing},
      {u"C:\\Program Files\\Tool\\System32\\t.dll", true, kFound},
      // Every occurrence of the marker is swapped.
      {u"C:\\Program Files\\A\\Program Files\\b.exe", false, kFound},
      // The alternate is a directory: it exists, that is enough.
      {u"C:\\Program Files (x86)\\Dir", false, kFound},
      // The alternate is missing: the path's own result, a directory here.
      {u"C:\\Program Files\\Dir2.d", false, kNone},
      // "\system32" at the end has no closing backslash: no marker.
      {u"C:\\Windows\\System32", false, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.path) + (c.skipSystemFolders ? " skip" : ""));
    model().ClearCalls();
    EXPECT_EQ(ProbeRedirected(c.path, c.skipSystemFolders), c.result);
    // Every probe is of the lower-cased path (or, in the drive-root search,
    // its upper-cased form), never in the caller's letter case.
    for (const test_platform::Call& call : model().Calls()) {
      if (call.fn != Fn::kGetFileAttributes && call.fn != Fn::kPathFileExists) continue;
      SCOPED_TRACE(Narrow(call.text));
      const bool noUpper =
          call.text.find_first_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::u16string::npos;
      const bool noLower =
          call.text.find_first_of(u"abcdefghijklmnopqrstuvwxyz") == std::u16string::npos;
      EXPECT_TRUE(noUpper || noLower);
    }
  }
}

TEST_F(RedirectedPath, ProbesTheAlternateFirst) {
  model().AddFile(u"C:\\Program Files (x86)\\App\\app.exe");
  model().AddFile(u"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(ProbeRedirected(u"C:\\Program Files\\App\\app.exe", false), kFound);
  const auto probes = model().CallsTo(Fn::kGetFileAttributes);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].text, u"c:\\program files (x86)\\app\\app.exe");
}

}  // namespace
