// The version a module carries in its version resource (the fixed part of
// VS_VERSIONINFO, as Explorer's Details tab shows it), for --version.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

namespace host {

struct ModuleVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  unsigned build = 0;
};

// The file version in a VS_VERSIONINFO block of `size` bytes, or nothing when
// the block is not one: shorter than its fixed part, a length field past the
// end, another key, no fixed part, or a wrong signature.
std::optional<ModuleVersion> ParseVersionResource(const void* data, size_t size);

// The file version of a loaded module (also one loaded as a data file), or
// nothing when it has no well-formed version resource.
std::optional<ModuleVersion> ReadModuleVersion(HMODULE module);

// "1.2.3", with a fourth number only when the build number is not 0.
std::wstring FormatVersion(const ModuleVersion& version);

}  // namespace host
