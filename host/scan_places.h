// The registry places where references to files live, as `scan` walks them.
#pragma once

#include <string>
#include <vector>

#include "registry.h"
#include "verdict.h"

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

// Who reads a place's entries on 64-bit Windows, which decides whose view of
// the file system a reference is judged in (ReaderView).
enum class Reader {
  // Programs of the view that holds the entry: 64-bit ones for the 64-bit
  // view, 32-bit ones for the 32-bit view, either kind for a key both views
  // share (a class's COM clients, the shell of every program).
  ViewsOwn,
  // A 64-bit part of the system, whichever view holds the entry: Explorer
  // starts the Run entries of both views and opens the shortcuts; the
  // service manager, LSA, the spooler and the Task Scheduler read what no
  // view separates.
  System64,
};

struct PlaceReaders {
  Reader reader;
  const wchar_t* who;  // for --list-places and the README: "Explorer (64-bit), both views"
};

struct Place {
  const wchar_t* id;           // the name --place takes
  const wchar_t* description;  // one line for --list-places
  std::vector<PlaceTarget> targets;
  // The texts are service image paths: NT forms are checked as the Win32
  // paths they stand for (service_path.h).
  bool servicePaths = false;
  FilePlace files = FilePlace::None;
  PlaceReaders readBy = {Reader::ViewsOwn, L"programs of the view's bitness"};
};

// Where a place is read, one line each, for --list-places: its key patterns
// ("HKLM\Software\...\Run"), or for a file place its folders.
std::vector<std::wstring> PlaceLocations(const Place& place);

const std::vector<Place>& ScanPlaces();

// The view a reference of `place` found in `view` (a registry view's name,
// "shared" for a key both views read, "file" for the folder places) is judged
// as read from, by who reads the place: Bit64 for what only 64-bit programs
// read (a System64 place's entries, the 64-bit view's), Shared for a key
// programs of both kinds read, else Bit32. Under WOW64 a file of a Bit64
// reference seen only through this process's redirected system folder is
// missing (verdict/verdict_rules.h).
View ReaderView(const Place& place, const std::wstring& view);

}  // namespace host
