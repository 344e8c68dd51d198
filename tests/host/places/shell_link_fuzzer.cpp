// libFuzzer over shortcuts read from their bytes (shell_link_file.h): any
// file in a shortcut folder of an image is read this way. Nothing may crash,
// hang or read past the bytes; a file refused must say why, and what is read
// must be one of the answers the shell gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell_link_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (host::EnvironmentBlock environment : {host::EnvironmentBlock::Used, host::EnvironmentBlock::Ignored}) {
    const host::ShortcutLink link = host::ShortcutFromShellLink(bytes, environment);
    switch (link.target) {
      case host::ShortcutLink::Target::Unreadable:
        if (link.error.empty()) std::abort();
        break;
      case host::ShortcutLink::Target::FileSystem:
        if (link.path.empty()) std::abort();
        break;
      case host::ShortcutLink::Target::ShellItem:
      case host::ShortcutLink::Target::Advertised:
        if (!link.path.empty()) std::abort();
        break;
    }
  }
  return 0;
}
