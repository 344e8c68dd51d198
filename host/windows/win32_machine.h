// The machine of check and scan (machine.h) as refcheck.exe has it: the
// refcheck.dll beside the program, loaded at the first question for it, the
// Win32 registry and the Win32 file lookups of this process.
#pragma once

#include <optional>

#include "library.h"
#include "machine.h"
#include "win32_file_lookup.h"
#include "win32_place_files.h"
#include "win32_registry.h"

namespace host {

class Win32Machine : public Machine {
 public:
  TextJudge JudgeText(bool libraryOnly) override;
  bool IsWow64() override;
  Registry& RegistryToScan() override { return registry_; }
  const FileLookup& Files() override { return files_; }
  PlaceFiles& PlaceFilesToScan() override;

 private:
  Library& Loaded();

  std::optional<Library> library_;
  Win32Registry registry_;
  Win32FileLookup files_;
  std::optional<Win32PlaceFiles> placeFiles_;
};

}  // namespace host
