// Whether an offline installation is 64-bit, and what told it: the system's
// environment (PROCESSOR_ARCHITECTURE in the control set's Session Manager
// \Environment) when the SYSTEM hive gives it; else the machine type in the
// PE header of the kernel's image (System32\ntoskrnl.exe); else whether the
// Windows folder holds a SysWOW64 folder. So a hive that lost its control set
// does not make a 64-bit installation look 32-bit.
#pragma once

#include <string>

#include "platform/offline/image_files.h"
#include "platform/offline/offline_registry.h"

namespace offline {

struct Architecture {
  bool is64Bit = false;
  // What told it: "the system's environment (PROCESSOR_ARCHITECTURE AMD64)",
  // "the kernel's image (...\ntoskrnl.exe, AMD64)", "a SysWOW64 folder".
  std::string toldBy;
  bool fromTheHive = false;
};

// `windowsFolder` is the Windows folder's name below C: as the image has it.
Architecture TellArchitecture(OfflineRegistry& registry, const ImageFiles& files, const std::u16string& windowsFolder);

// The machine type of a PE image's file header (0x8664 for AMD64), or 0
// when the bytes are no PE image's beginning.
uint16_t PeMachine(const std::string& bytes);

}  // namespace offline
