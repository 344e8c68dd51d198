// Class ids as the places that name them hold them, and the server a class
// registers: a CLSID found in a place (a shell extension, a browser helper, a
// task's COM handler) is judged through the file its server names, and a
// class that is not registered at all is a finding of its own.
//
// The registry is reached through a reader function (ClassValueReader), so the
// following itself is plain logic: classes_reader_win.h gives the reader over
// HKEY_CLASSES_ROOT in one registry view.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "place_reference.h"

namespace host {

// Whether the text is a class id as COM writes it: {8-4-4-4-12 hexadecimal
// digits} in braces, letters of either case, nothing around it.
bool IsClassId(std::wstring_view text);

// The class id of a shell extension handler key (such as
// shellex\ContextMenuHandlers\<name> or ShellIconOverlayIdentifiers\<name>):
// its default value when that is a class id, otherwise its name when that is
// one (handlers are also registered as shellex\ContextMenuHandlers\{clsid}
// with no value). Nothing when neither is: a handler that names no class (or
// one switched off by a prefix such as "--{...}", as some tools do) runs
// nothing.
std::optional<std::wstring> HandlerClassId(std::wstring_view keyName, std::wstring_view defaultValue);

// One read from HKEY_CLASSES_ROOT: the string value `valueName` ("" is the
// default value) of the key `subkey`.
struct ClassValue {
  enum class Status {
    Read,        // text holds the value
    NoKey,       // the key does not exist
    NoValue,     // the key exists, the value does not (or is not text)
    Unreadable,  // the key or value could not be read (denied, too large, ...)
  };
  Status status = Status::NoKey;
  std::wstring text;
};
using ClassValueReader = std::function<ClassValue(const std::wstring& subkey, const std::wstring& valueName)>;

// What a class id leads to.
struct ClassServers {
  enum class Status {
    Registered,     // servers holds what the class runs
    NotRegistered,  // no key CLSID\{...}: nothing can create the class
    NoServer,       // registered, but with no InprocServer32 or LocalServer32 value
                    // (a surrogate, a handler only): not judged
    NotAClassId,    // the text is not a class id: not judged
    Unreadable,     // the registry would not say; or TreatAs goes round in a circle
  };
  Status status = Status::NotAClassId;
  // The class whose servers these are: the class id itself, or the class its
  // TreatAs names (COM creates that one instead).
  std::wstring classId;
  // InprocServer32's default value (a DLL: a file) and LocalServer32's (a
  // command line), those that are there, in that order.
  std::vector<Reference> servers;
};

// Follows a class id to its servers as COM does: CLSID\{id}\TreatAs first
// (followed up to kMaxTreatAs steps), then InprocServer32 and LocalServer32.
inline constexpr int kMaxTreatAs = 8;
ClassServers FollowClassId(std::wstring_view classId, const ClassValueReader& read);

}  // namespace host
