#include "win32_machine.h"

namespace host {

Library& Win32Machine::Loaded() {
  if (!library_) library_.emplace();
  return *library_;
}

LibraryCheck Win32Machine::CheckPathReference() {
  const RefcheckCheckPathReferenceFn check = Loaded().CheckPathReference();
  return [check](const wchar_t* text) { return check(text); };
}

bool Win32Machine::IsWow64() { return Loaded().IsWow64()(); }

PlaceFiles& Win32Machine::PlaceFilesToScan() {
  if (!placeFiles_) placeFiles_.emplace(IsWow64());
  return *placeFiles_;
}

}  // namespace host
