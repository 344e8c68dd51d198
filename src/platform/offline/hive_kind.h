// Which kind of hive a file holds, so that one in the wrong place (a SAM
// copied over SYSTEM, a user's hive where SOFTWARE belongs) is said to be
// what it is instead of being read as an empty registry.
//
// Two things tell it: the name the base block keeps (the end of the path
// Windows loaded the hive from, "...\System32\Config\SAM",
// "\??\C:\Users\alice\ntuser.dat"), and the keys at its root, each kind's
// own (SYSTEM: Select and the control sets; SOFTWARE: Microsoft; a user's:
// Control Panel, Environment, ...). A hive is of the wrong kind only when
// something shows another kind and nothing shows its own: a hive saved
// under another name, or one nearly empty, is read as what its place says.
#pragma once

#include <string>

#include "platform/offline/hive.h"

namespace offline {

enum class HiveKind {
  kUnknown,
  kSystem,
  kSoftware,
  kSam,
  kSecurity,
  kUser,         // NTUSER.DAT, and DEFAULT, the hive of the default user
  kUserClasses,  // UsrClass.dat
  kBootData,     // BCD
  kComponents,
  kAmcache,
};

// The kind's name as the file is usually named: "SYSTEM", "NTUSER.DAT".
const char* HiveKindName(HiveKind kind);

// The kind a base block's file name names (its last component, without
// case), or kUnknown.
HiveKind KindFromFileName(const std::u16string& name);

// An empty string when the hive may be of kind `expected`; else the problem
// to report, as "holds SAM, not SYSTEM (its header names ...; its
// root holds SAM)".
std::string WrongKind(Hive& hive, HiveKind expected);

}  // namespace offline
