// The registry places where references to files live, as `scan` walks them.
#pragma once

#include <string>
#include <vector>

#include "registry.h"

namespace host {

// Which texts a key yields.
enum class ValueSelect {
  AllStrings,  // every string value (Run: each value is a command line)
  Names,       // the values' names (SharedDLLs: each name is a path)
  Listed,      // the listed values only; L"" is the default value
};

struct PlaceTarget {
  RootKey root;
  // Key path below the root; a "*" component stands for every subkey:
  // CLSID\*\InprocServer32 is the InprocServer32 key of every class.
  std::wstring pattern;
  ValueSelect select;
  std::vector<const wchar_t*> valueNames;
  // Each text is a command line that Windows starts as a process (Run,
  // services' images, ...), not only a file's path.
  bool commandLines = false;
};

struct Place {
  const wchar_t* id;           // the name --place takes
  const wchar_t* description;  // one line for --list-places
  std::vector<PlaceTarget> targets;
  // The texts are service image paths: NT forms are checked as the Win32
  // paths they stand for (service_path.h).
  bool servicePaths = false;
};

const std::vector<Place>& ScanPlaces();

}  // namespace host
