// libFuzzer target over the hive loader: any bytes as a hive file, opened,
// walked to the end (bounded), and mounted as an installation's SOFTWARE to
// be looked up and enumerated in both views, links and Wine's reading
// included. A crash, a hang or a sanitizer report is a bug; a file that
// cannot be read is not (it is reported as a problem).
//
// scripts/fuzz-hives.sh builds and runs it, with seeds from hive_fuzz_seeds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/offline/hive.h"
#include "platform/offline/offline_registry.h"
#include "platform/platform.h"

namespace {

// The hive's bytes live in one memory file, reached by name as hivex wants.
const std::string& HivePath() {
  static const std::string path = [] {
    const int fd = memfd_create("hive", 0);
    if (fd < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void WriteHive(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(HivePath().c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

void Walk(offline::Hive& hive) {
  size_t keys = 0;
  std::vector<std::pair<offline::Hive::Node, int>> pending{{hive.Root(), 0}};
  while (!pending.empty() && keys < 4096) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    ++keys;
    for (const auto& value : hive.Values(node)) {
      uint32_t type = 0;
      std::vector<uint8_t> bytes;
      hive.Read(value.value, &type, &bytes);
    }
    if (depth > 64) continue;  // a damaged list may lead back to its own key
    for (const auto& child : hive.Children(node)) pending.emplace_back(child.node, depth + 1);
  }
}

void Ask(offline::OfflineRegistry& registry, const char16_t* path, uint32_t view) {
  uintptr_t key = 0;
  if (registry.Open(offline::kLocalMachineHandle, path, offline::kKeyRead | view, &key) != platform::kErrorSuccess) {
    return;
  }
  registry.Subkeys(key);
  registry.Values(key);
  uint8_t data[512];
  uint32_t size = sizeof data;
  registry.QueryValue(key, u"", nullptr, data, &size);
  offline::RegistryValue value;
  registry.QueryValue(key, u"Path", value);
  registry.Identity(key);
  registry.Close(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> problems;
  offline::CheckHiveHeader(data, size, size, problems);

  // Nearly every change to the header breaks its checksum, and a hive with a
  // bad checksum is never given to hivex: the checksum is made right again,
  // so that the changes reach the cells' reader.
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= 512) {
    uint32_t sum = 0;
    for (size_t i = 0; i < 508; i += 4) {
      sum ^= static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
             static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
    }
    for (int i = 0; i < 4; ++i) bytes[508 + i] = static_cast<uint8_t>(sum >> (8 * i));
  }
  WriteHive(bytes.data(), bytes.size());
  offline::Hive::Opened opened = offline::Hive::Open(HivePath());
  if (!opened.hive) return 0;
  Walk(*opened.hive);

  // The same hive as an installation's SOFTWARE.
  offline::RegistryHives hives;
  hives.software = std::move(opened.hive);
  offline::OfflineRegistry registry(std::move(hives), true);
  for (uint32_t view : {offline::kKeyWow64_32Key, offline::kKeyWow64_64Key}) {
    for (const char16_t* path : {u"SOFTWARE", u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
                                 u"SOFTWARE\\Classes\\CLSID", u"SOFTWARE\\Classes\\.txt",
                                 u"SOFTWARE\\Wow6432Node\\Classes", u"SOFTWARE\\Link\\Below"}) {
      Ask(registry, path, view);
    }
  }
  for (const std::u16string& name : registry.SubkeyNames(offline::RegistryRoot::kLocalMachine, u"SOFTWARE")) {
    Ask(registry, (u"SOFTWARE\\" + name).c_str(), offline::kKeyWow64_32Key);
  }
  return 0;
}
