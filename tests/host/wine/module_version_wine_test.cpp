// The version-resource reader behind --version: the parser over hand-made
// blocks (well formed, then cut or changed in each field it checks, each at
// the very end of readable memory), and the resources that the build gives
// refcheck.dll and refcheck.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "checksum/guarded_buffer.h"
#include "module_version.h"
#include "refcheck.h"
#include "support/program_runner_win.h"

namespace host {
namespace {

constexpr size_t kBlockSize = 92;  // header and key (40 bytes), fixed part (52)

void Put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// A VS_VERSIONINFO block as resource compilers lay it out, without the string
// tables that would follow: file version 2.3.4.5 unless changed.
std::vector<unsigned char> VersionBlock() {
  std::vector<unsigned char> b(kBlockSize, 0);
  Put16(b, 0, kBlockSize);  // wLength
  Put16(b, 2, 52);          // wValueLength: the fixed part
  const wchar_t key[] = L"VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof key / sizeof key[0]; ++i) Put16(b, 6 + 2 * i, static_cast<uint16_t>(key[i]));
  Put32(b, 40, 0xFEEF04BD);  // dwSignature
  Put32(b, 44, 0x00010000);  // dwStrucVersion
  Put32(b, 48, 0x00020003);  // dwFileVersionMS
  Put32(b, 52, 0x00040005);  // dwFileVersionLS
  Put32(b, 56, 0x00090009);  // dwProductVersionMS: not the file version
  return b;
}

// Parses `bytes` placed so that the byte after the last one is unreadable.
std::optional<ModuleVersion> ParseAtEndOfMemory(const std::vector<unsigned char>& bytes) {
  GuardedBuffer buffer(bytes.size());
  EXPECT_TRUE(buffer.ok());
  if (!buffer.ok()) return std::nullopt;
  unsigned char* at = buffer.end() - bytes.size();
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  return ParseVersionResource(at, bytes.size());
}

std::wstring ThisFolder() { return scratch::TestProgramFolder(); }

TEST(VersionResource, ReadsTheFileVersionOfAWellFormedBlock) {
  std::optional<ModuleVersion> v = ParseAtEndOfMemory(VersionBlock());
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(FormatVersion(*v), L"2.3.4.5");

  // String tables after the fixed part, and a resource longer than the block.
  std::vector<unsigned char> longer = VersionBlock();
  longer.resize(300, 0x5A);
  Put16(longer, 0, 200);
  v = ParseAtEndOfMemory(longer);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(FormatVersion(*v), L"2.3.4.5");

  // The build number is shown only when there is one.
  EXPECT_EQ(FormatVersion(ModuleVersion{1, 0, 0, 0}), L"1.0.0");
  EXPECT_EQ(FormatVersion(ModuleVersion{65535, 12, 7, 0}), L"65535.12.7");
}

TEST(VersionResource, RefusesWhatIsNotAWellFormedBlock) {
  // Cut anywhere before the end of the fixed part.
  const std::vector<unsigned char> whole = VersionBlock();
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(ParseAtEndOfMemory(std::vector<unsigned char>(whole.begin(), whole.begin() + n)).has_value());
  }

  const struct {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> change;
  } cases[] = {
      {"wLength past the end of the resource", [](auto& b) { Put16(b, 0, kBlockSize + 1); }},
      {"wLength shorter than the fixed part", [](auto& b) { Put16(b, 0, kBlockSize - 1); }},
      {"wLength 0", [](auto& b) { Put16(b, 0, 0); }},
      {"no fixed part", [](auto& b) { Put16(b, 2, 0); }},
      {"a fixed part of another size", [](auto& b) { Put16(b, 2, 48); }},
      {"another key", [](auto& b) { Put16(b, 6, 'W'); }},
      {"the key without its NUL", [](auto& b) { Put16(b, 36, 'X'); }},
      {"a wrong signature", [](auto& b) { Put32(b, 40, 0xFEEF04BC); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> b = VersionBlock();
    c.change(b);
    EXPECT_FALSE(ParseAtEndOfMemory(b).has_value());
  }
  EXPECT_FALSE(ParseVersionResource(nullptr, 1000).has_value());
}

TEST(VersionResource, TheShippedBinariesCarryTheProjectVersion) {
  for (const wchar_t* name : {L"refcheck.dll", L"refcheck.exe"}) {
    SCOPED_TRACE(testing::Message() << name);
    HMODULE module = LoadLibraryExW((ThisFolder() + L"\\" + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
    const std::optional<ModuleVersion> v = ReadModuleVersion(module);
    FreeLibrary(module);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->major, unsigned{REFCHECK_VERSION_MAJOR});
    EXPECT_EQ(v->minor, unsigned{REFCHECK_VERSION_MINOR});
    EXPECT_EQ(v->patch, unsigned{REFCHECK_VERSION_PATCH});
    EXPECT_EQ(v->build, 0u);
  }
  // The stand-in library of the program's tests has no version resource.
  HMODULE other = LoadLibraryExW((ThisFolder() + L"\\other-library\\refcheck.dll").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(other, nullptr) << GetLastError();
  EXPECT_FALSE(ReadModuleVersion(other).has_value());
  FreeLibrary(other);
}

}  // namespace
}  // namespace host
