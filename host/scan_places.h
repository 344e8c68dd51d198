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
  // The listed values, each a REG_MULTI_SZ whose strings are each a text
  // of its own (LSA's packages).
  ListedLists,
  // The class id a handler key names: its default value when that is one,
  // otherwise its own name (HandlerClassId in places/class_id.h); a key that
  // names none yields nothing.
  HandlerClass,
};

// How a text becomes the references it holds (place_values.h). Each format
// is read the way the Windows component that uses the value reads it.
enum class ValueFormat {
  Text,          // the text is one reference: a command line where commandLines says so, otherwise a file
  Command,       // a command line Windows starts, and a regsvr32 line's DLLs (CommandLineValue)
  Dll,           // one DLL the loader opens: quotes dropped, ".dll" added (DllValue)
  RunOnceEx,     // an entry of a RunOnceEx section or Depend key (RunOnceExValue)
  AppInitDlls,   // DLL names separated by blanks or commas (AppInitDlls)
  CmdAutoRun,    // a cmd.exe line, split into the commands it runs (CmdCommands)
  LsaPackage,    // a bare DLL name in the system folder (LsaPackages)
  KnownDll,      // a KnownDLLs value: a DLL in the system folder, or the folder itself (KnownDll)
  PrintMonitor,  // a DLL in the system folder unless a full path (PrintMonitorDriver)
  Font,          // a font's file or files, relative to the Fonts folder (FontFiles)
  HelpFile,      // the value's name is a help file, its text the folder (HelpFile)
  ClassId,       // the text is a class id, judged through the server the class registers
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
  ValueFormat format = ValueFormat::Text;
};

// The places that are folders of files rather than registry keys.
enum class FilePlace {
  None,       // a registry place
  Shortcuts,  // the shortcuts of the Startup folders, the Start Menu and the Desktop
  Tasks,      // the task definitions of the Task Scheduler
};

struct Place {
  const wchar_t* id;           // the name --place takes
  const wchar_t* description;  // one line for --list-places
  std::vector<PlaceTarget> targets;
  // The texts are service image paths: NT forms are checked as the Win32
  // paths they stand for (service_path.h).
  bool servicePaths = false;
  FilePlace files = FilePlace::None;
};

// Where a place is read, one line each, for --list-places: its key patterns
// ("HKLM\Software\...\Run"), or for a file place its folders.
std::vector<std::wstring> PlaceLocations(const Place& place);

const std::vector<Place>& ScanPlaces();

}  // namespace host
