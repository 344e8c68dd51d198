// fingerprint_bench: how fast each fingerprint runs over real executables
// and how many bytes it reads. Given a list file (one path per line), it runs
// each fingerprint `rounds` times over all files and prints
//
//   files <n> rounds <r> file_bytes_per_file <size>
//   executable_fingerprint seconds <s> per_second <f> bytes_read_per_call <b>
//   entry_point_fingerprint seconds <s> per_second <f> bytes_read_per_call <b>
//
// scripts/bench-fingerprints.sh sets this beside sha256sum over the same files.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checksum/entry_point_fingerprint.h"
#include "checksum/executable_fingerprint.h"

namespace {

// Counts the bytes read through the real file layer.
class CountingFile final : public platform::ReadOnlyFile {
 public:
  CountingFile(std::unique_ptr<platform::ReadOnlyFile> inner, uint64_t* bytes)
      : inner_(std::move(inner)), bytes_(bytes) {}
  uint64_t GetLength() override { return inner_->GetLength(); }
  void Seek(int64_t offset) override { inner_->Seek(offset); }
  uint32_t Read(void* destination, uint32_t count) override {
    const uint32_t got = inner_->Read(destination, count);
    *bytes_ += got;
    return got;
  }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<platform::ReadOnlyFile> inner_;
  uint64_t* bytes_;
};

class CountingOpener final : public platform::FileOpener {
 public:
  std::unique_ptr<platform::ReadOnlyFile> Open(const char16_t* name) noexcept override {
    std::unique_ptr<platform::ReadOnlyFile> file = platform::OpenFileForReading(name);
    if (!file) return nullptr;
    try {
      return std::make_unique<CountingFile>(std::move(file), &bytes);
    } catch (...) {
      return nullptr;
    }
  }
  uint64_t bytes = 0;
};

// The paths in the list are ASCII (the script makes sure of it).
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fingerprint_bench LIST-FILE ROUNDS\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::u16string> names;
  uint64_t fileBytes = 0;
  for (std::string line; std::getline(list, line);) {
    if (line.empty()) continue;
    names.push_back(Widen(line));
    std::ifstream f(line, std::ios::binary | std::ios::ate);
    if (f) fileBytes += static_cast<uint64_t>(f.tellg());
  }
  const int rounds = std::atoi(argv[2]);
  if (names.empty() || rounds <= 0) {
    std::fprintf(stderr, "fingerprint_bench: no files or no rounds\n");
    return 2;
  }

  CountingOpener exeCount, entryCount;
  uint64_t sink = 0;
  for (const auto& n : names) {
    sink ^= checksum::GetExecutableFingerprint(exeCount, n.c_str());
    sink ^= checksum::GetEntryPointFingerprint(entryCount, n.c_str());
  }

  auto timeRounds = [&](uint64_t (*fingerprint)(const char16_t*)) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
      for (const auto& n : names) sink ^= fingerprint(n.c_str());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double exeSeconds = timeRounds(&checksum::GetExecutableFingerprint);
  const double entrySeconds = timeRounds(&checksum::GetEntryPointFingerprint);
  const double calls = static_cast<double>(names.size()) * rounds;
  std::printf("files %zu rounds %d file_bytes_per_file %.1f\n", names.size(), rounds,
              static_cast<double>(fileBytes) / names.size());
  std::printf("executable_fingerprint seconds %.6f per_second %.1f bytes_read_per_call %.1f\n", exeSeconds,
              calls / exeSeconds, static_cast<double>(exeCount.bytes) / names.size());
  std::printf("entry_point_fingerprint seconds %.6f per_second %.1f bytes_read_per_call %.1f\n", entrySeconds,
              calls / entrySeconds, static_cast<double>(entryCount.bytes) / names.size());
  std::printf("checksum_of_results %016llx\n", static_cast<unsigned long long>(sink));
  return 0;
}
