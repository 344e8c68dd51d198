// Wine's registry files (system.reg, user.reg: "WINE REGISTRY Version 2")
// read into hive trees, so that an offline image can be made from a Wine
// prefix: its drive_c, and the hive files Windows would keep for the same
// registry. The text format:
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to REGISTRY\\Machine
//   #arch=win64
//
//   [Software\\Classes\\.txt] 1798089966
//   #time=1dd9367469cd234
//   @="txtfile"
//   "Content Type"="text/plain"
//   "Path"=str(2):"%SystemRoot%\\system32"        (a type in brackets)
//   "Flags"=dword:00000001
//   "Data"=hex:01,02,\                            (a list continues after "\")
//     03
//   "Multi"=str(7):"a\0b\0"
//   "Odd"=hex(ffff0007):03,00,00,00
//
// Strings escape "\\", "\"", control characters (\n, \0, ...) and every
// character beyond ASCII (\x00e9, one UTF-16 unit each); a string's data is
// its text and a NUL. "#link" marks a symbolic link key (its
// SymbolicLinkValue names the target).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/hives/hive_writer.h"

namespace hives {

struct WineValue {
  std::u16string name;  // empty for the default value (@)
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct WineKey {
  std::u16string path;  // components separated by "\"
  bool link = false;
  std::vector<WineValue> values;
};

struct WineRegistryFile {
  // What the keys are relative to: REGISTRY\Machine, or REGISTRY\User\<SID>.
  std::u16string relativeTo;
  std::vector<WineKey> keys;
};

// False, with the line and what is wrong with it, for text that is not in
// the format.
bool ParseWineRegistry(std::string_view text, WineRegistryFile& out, std::string& error);

// The hives Windows would keep for a prefix's registry: system.reg's
// Software and System keys become SOFTWARE and SYSTEM (other roots, such as
// Hardware, which Windows builds at each start, are left out); user.reg's
// Software\Classes becomes UsrClass.dat and the rest NTUSER.DAT.
struct PrefixHives {
  HiveTree software, system, user, userClasses;
  std::u16string userSid;  // from user.reg's header
  size_t keysLeftOut = 0;
};
PrefixHives ConvertWineRegistry(const WineRegistryFile& system, const WineRegistryFile& user);

}  // namespace hives
