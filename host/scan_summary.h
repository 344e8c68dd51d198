// The end of a scan's report: what the walk could not read, what of the
// machine and which places were not read at all (an incomplete scan), how
// many values it checked in how many keys and files, what is missing, and
// how fast.
//
//   not checked: 2 keys denied to this user
//   incomplete: place tasks not read: nothing it reads could be opened or listed
//   3 missing in what could be read (the scan is incomplete); checked 5120 values (812 distinct texts) in 9311
//     keys and 12 files of 30 places, registry views 32 and 64, in 1.52 s (3368 values/s)
#pragma once

#include <cstddef>
#include <vector>

#include "registry_walk.h"
#include "report.h"
#include "scan_folder_places.h"

namespace host {

struct ScanTotals {
  ScanCounts counts;
  FileCounts files;
  size_t missing = 0;
  size_t notRegistered = 0;  // classes not registered
  size_t distinct = 0;       // texts judged, in their contexts
  bool baseline = false;     // --baseline given
  size_t setAside = 0;       // findings the baseline holds
  double seconds = 0;
  std::vector<std::wstring> machineNotRead;  // Machine::NotRead

  // The parts not read, one line each: the machine's, then each place of
  // which nothing could be read (once, whichever user's pass it was).
  std::vector<std::wstring> NotRead() const;
  bool Complete() const { return NotRead().empty(); }
};

// baselineFile: --baseline's, or empty.
void WriteScanSummary(Report& report, const ScanTotals& totals, const std::vector<RegistryView>& views,
                      const std::wstring& baselineFile);

}  // namespace host
