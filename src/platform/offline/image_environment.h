// The installation's environment variables, as a 32-bit process started in
// the chosen user's session finds them: what the system derives itself
// (SystemRoot, windir, SystemDrive, ProgramFiles and its relatives,
// ProgramData, ALLUSERSPROFILE, PUBLIC, COMPUTERNAME, the processor's
// architecture), the system's variables (SYSTEM\CurrentControlSet\Control\
// Session Manager\Environment), the user's profile folders (USERPROFILE,
// APPDATA, LOCALAPPDATA, HOMEDRIVE, HOMEPATH), the user's Volatile
// Environment where the hive keeps one (Wine does) and the user's own
// variables (HKCU\Environment), whose Path is appended to the system's.
// Variables of type REG_EXPAND_SZ are expanded with what is known before
// them, REG_SZ ones first, as Windows builds the block.
//
// On a 64-bit installation ProgramFiles and CommonProgramFiles are the
// (x86) folders, ProgramW6432 and CommonProgramW6432 the native ones, and
// PROCESSOR_ARCHITECTURE is x86 with PROCESSOR_ARCHITEW6432 the native one,
// as WOW64 sets them for a 32-bit process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace offline {

class OfflineRegistry;

class ImageEnvironment {
 public:
  // Names are compared without case; a later Set replaces the value.
  void Set(std::u16string_view name, std::u16string_view value);
  const std::u16string* Find(std::u16string_view name) const;

  // ExpandEnvironmentStringsW: %name% of a defined variable becomes its
  // value, an undefined one stays as written, a "%" without a closing one is
  // copied with the rest. Returns the characters the expansion needs, NUL
  // included; the buffer is written only when that fits in `size`.
  uint32_t Expand(const char16_t* text, char16_t* buffer, uint32_t size) const;
  std::u16string Expand(std::u16string_view text) const;

  const std::vector<std::pair<std::u16string, std::u16string>>& Variables() const { return variables_; }

 private:
  std::vector<std::pair<std::u16string, std::u16string>> variables_;
};

struct EnvironmentFacts {
  std::u16string windowsFolder;  // C:\Windows
  bool is64Bit = false;
  // The chosen user; empty when none was chosen.
  std::u16string userName;
  std::u16string profileFolder;  // C:\Users\alice
};

ImageEnvironment BuildEnvironment(OfflineRegistry& registry, const EnvironmentFacts& facts);

// The folders of a PATH value, each expanded, without quotes or a trailing
// backslash, in order, each once (compared without case).
std::vector<std::u16string> PathFolders(const ImageEnvironment& environment);

}  // namespace offline
