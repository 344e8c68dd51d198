// The rows of a scan's report: each reference with where it was found, its
// verdict and the text that decided it, in every format, and the head that
// says which columns they have.
//
//   plain  missing  run  [shared]  HKCU\...\Run  "Acme" = "C:\Gone\acme.exe" /min  [id 3f0c...]
//   CSV    run,HKCU\...\Run,Acme,shared,"""C:\Gone\acme.exe"" /min",missing,library,...
//   JSON   {"place":"run","key":"HKCU\\...\\Run","value_name":"Acme","name_is_text":false,...}
#pragma once

#include <string>
#include <vector>

#include "baseline.h"
#include "reference_judge.h"
#include "report.h"
#include "scan_places.h"

namespace host {

// Where a reference was found, as a row of the report shows it.
struct Found {
  const Place* place;
  std::wstring key;        // the registry key, or the file that holds the reference
  std::wstring valueName;  // the value, or the file's field (a shortcut's target, a task's action)
  bool nameIsText;
  std::wstring view;       // a registry view's name, "shared", or "file" for the folder places
  std::wstring text;       // what the place holds
};

class ScanRows {
 public:
  // users: those the scan reads (Machine::UsersToScan); with more than one,
  // every row names its user.
  ScanRows(Report& report, const std::vector<std::wstring>& users) : report_(report), nameUsers_(users.size() > 1) {}

  // The head (whether this is WOW64, the views read, the users) and the
  // columns of the rows.
  void Begin(bool wow64, const std::vector<std::wstring>& viewNames, const std::vector<std::wstring>& users);

  // The row of one reference, read in the pass of `user` (empty: the one
  // user this process runs as).
  void Add(const Found& where, const Judged& judged, const std::wstring& user);

  // What identifies the row of a reference (its id, a baseline's entry).
  FindingKey KeyOf(const Found& where, const std::wstring& user) const;

  bool NamesUsers() const { return nameUsers_; }

 private:
  Report& report_;
  bool nameUsers_;
};

}  // namespace host
