#include "module_version.h"

#include <winver.h>

#include <cstdint>

namespace host {

namespace {

// VS_VERSIONINFO starts with three 16-bit fields (wLength, wValueLength,
// wType) and the key L"VS_VERSION_INFO" with its NUL; the fixed part
// (VS_FIXEDFILEINFO, 52 bytes) follows at the next 32-bit boundary.
constexpr wchar_t kKey[] = L"VS_VERSION_INFO";
constexpr size_t kKeyOffset = 6;
constexpr size_t kFixedOffset = (kKeyOffset + sizeof kKey + 3) & ~size_t{3};
constexpr size_t kFixedSize = 52;
constexpr uint32_t kFixedSignature = 0xFEEF04BD;

// Little-endian fields at any alignment, read only inside [0, size).
uint16_t Load16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Load32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::optional<ModuleVersion> ParseVersionResource(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || size < kFixedOffset + kFixedSize) return std::nullopt;
  const size_t length = Load16(bytes);
  if (length < kFixedOffset + kFixedSize || length > size) return std::nullopt;
  if (Load16(bytes + 2) != kFixedSize) return std::nullopt;
  for (size_t i = 0; i < sizeof kKey / sizeof kKey[0]; ++i) {
    if (Load16(bytes + kKeyOffset + 2 * i) != static_cast<uint16_t>(kKey[i])) return std::nullopt;
  }
  const unsigned char* fixed = bytes + kFixedOffset;
  if (Load32(fixed) != kFixedSignature) return std::nullopt;
  const uint32_t high = Load32(fixed + 8);  // dwFileVersionMS
  const uint32_t low = Load32(fixed + 12);  // dwFileVersionLS
  return ModuleVersion{high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF};
}

std::optional<ModuleVersion> ReadModuleVersion(HMODULE module) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return ParseVersionResource(data, SizeofResource(module, found));
}

std::wstring FormatVersion(const ModuleVersion& version) {
  std::wstring text = std::to_wstring(version.major) + L"." + std::to_wstring(version.minor) + L"." +
                      std::to_wstring(version.patch);
  if (version.build != 0) text += L"." + std::to_wstring(version.build);
  return text;
}

}  // namespace host
