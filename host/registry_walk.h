// The registry walk behind `scan`: every place's keys are expanded in each
// registry view asked for, their values read, and each text handed on. Keys
// that two views share (most of HKCU, the services) are read once and marked
// as seen in both views. A place's targets are walked together, so that each
// key on their way is opened once and each list read once per view; the
// values still come out target by target, in the order each target's keys
// are met.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "registry.h"
#include "scan_places.h"

namespace host {

struct RegistryView {
  const wchar_t* name;  // "32", "64", or "native" on 32-bit Windows
  ViewKind kind;
};

// Under WOW64 both views (32-bit first), otherwise the one native view.
// only: L"32" or L"64" to keep one of the two (ignored without WOW64).
std::vector<RegistryView> ViewsToScan(bool wow64, const std::wstring& only);

struct ScanValue {
  const Place* place;
  std::wstring key;        // e.g. HKLM\Software\...\Run, as seen in `view`
  std::wstring valueName;  // empty for the default value
  bool nameIsText;         // the value's name is the reference (SharedDLLs)
  bool commandLine;        // the text is a command line Windows starts (PlaceTarget::commandLines)
  std::wstring view;       // a view's name, or "shared" when both views read the same key
  std::wstring text;
  const PlaceTarget* target = nullptr;  // the place's target that yielded it (its format)
};

// What the walk read and what it could not. A key or value that both views
// reach is counted once. Nothing that could not be read ends the walk.
struct ScanCounts {
  size_t placesDone = 0;
  size_t keysRead = 0;
  size_t keysDenied = 0;       // keys that could not be opened for reading
  size_t keysUnreadable = 0;   // keys that could not be opened or listed for another reason
  size_t valuesUnreadable = 0; // values whose name or data could not be read
  size_t valuesTooLarge = 0;   // string values over kMaxValueBytes (registry.h)
  size_t valuesNotText = 0;    // values where a text belongs, of another type (REG_DWORD, ...)
  size_t values = 0;           // texts handed on
  // Places of which no key could be read, because every key they reach for
  // was denied or could not be opened or listed (a place whose keys are
  // merely absent has nothing to read and is not among them).
  std::vector<const Place*> placesNotRead;
};

// Walks the places in order. onValue gets each text; onProgress is called
// after each key with the counts so far.
void WalkRegistry(Registry& registry, const std::vector<const Place*>& places, const std::vector<RegistryView>& views,
                  const std::function<void(const ScanValue&)>& onValue,
                  const std::function<void(const ScanCounts&)>& onProgress, ScanCounts& counts);

}  // namespace host
