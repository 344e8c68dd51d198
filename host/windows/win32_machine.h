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

// The verdicts of `library`'s JudgeReference export; the library must outlive
// what this returns. Throws RuntimeError when the DLL lacks the export.
TextJudge LibraryJudge(const Library& library, bool libraryOnly);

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
