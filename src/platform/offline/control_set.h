// Which control set HKLM\SYSTEM\CurrentControlSet stands for in an offline
// SYSTEM hive. A running Windows makes CurrentControlSet a link to the set
// SYSTEM\Select\Current names; a hive from a disk that failed may have lost
// Select, or name a set it no longer holds. Then the set is chosen as
// Windows' recovery chooses it: the one Select\Default names, then the one
// Select\LastKnownGood names, then the highest ControlSetNNN the hive holds;
// and the choice is said, because every service and driver, the system's
// environment and its settings are read from that set.
//
// A hive Wine made keeps CurrentControlSet as a key of its own (no Windows
// hive does: the link is volatile); it is read as it stands.
#pragma once

#include <string>

#include "platform/offline/hive.h"

namespace offline {

struct ControlSetChoice {
  enum class How {
    kCurrent,    // the set Select\Current names
    kStoredKey,  // CurrentControlSet is a key of its own (Wine)
    kFallback,   // another set: `why` says which and why
    kNone,       // no control set at all: `why` says so
  };
  How how = How::kNone;
  std::u16string name;  // ControlSet001; empty for kStoredKey and kNone
  std::string why;      // for kFallback and kNone, a sentence for the hive's problems
  // How the set was chosen, in a few words, for `info`: "Select\Current",
  // "Select\Default", "the highest one present", ...
  std::string chosenBy;
};

ControlSetChoice ChooseControlSet(Hive& system);

// The number of a ControlSetNNN key's name (three digits, without case), or 0.
uint32_t ControlSetNumber(std::u16string_view name);

}  // namespace offline
