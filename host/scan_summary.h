// The end of a scan's report: what the walk could not read, how many values
// it checked in how many keys and files, what is missing, and how fast.
//
//   not checked: 2 keys denied to this user
//   3 missing; checked 5120 values (812 distinct texts) in 9311 keys and 12 files of 30 places,
//     registry views 32 and 64, in 1.52 s (3368 values/s)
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
};

// baselineFile: --baseline's, or empty.
void WriteScanSummary(Report& report, const ScanTotals& totals, const std::vector<RegistryView>& views,
                      const std::wstring& baselineFile);

}  // namespace host
