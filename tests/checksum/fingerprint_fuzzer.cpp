// libFuzzer target over both fingerprints, on an in-memory file holding the
// input (padded with zeros to the smallest length the fingerprints examine,
// so that short inputs still reach the header checks). Each input is run
// clean, then once more with an error injected at one file operation chosen
// from the input, so the error paths are walked too.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "checksum/entry_point_fingerprint.h"
#include "checksum/executable_fingerprint.h"
#include "support/memory_file.h"

namespace {

// What a single entry-point fingerprint may read, whatever the file.
constexpr uint64_t kMaxEntryPointBytes = 64 + 4 + 20 + 224 + 40 + 512;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  if (bytes.size() < checksum::kMinFingerprintFileLength) {
    bytes.resize(checksum::kMinFingerprintFileLength, 0);
  }
  const char16_t name[] = u"fuzz.exe";

  testing_support::MemoryOpener entryOpener(bytes);
  const uint64_t entry = checksum::GetEntryPointFingerprint(entryOpener, name);
  Check(entryOpener.Stats().opens == 1);
  Check(entryOpener.Stats().bytesRead <= kMaxEntryPointBytes);

  testing_support::MemoryOpener exeOpener(bytes);
  const uint64_t exe = checksum::GetExecutableFingerprint(exeOpener, name);
  Check(exeOpener.Stats().opens <= 2);
  // The start, the header read again, entry and relocation blocks, the export
  // directory (at most the file), the overlay, three walk blocks and a
  // fall-back: never the whole file more than once.
  Check(exeOpener.Stats().bytesRead <= 8192 + 4096 + 1024 + bytes.size() + 512 + 1536 + kMaxEntryPointBytes);
  // A fall-back gives exactly the entry-point fingerprint.
  if (exeOpener.Stats().opens == 2) Check(exe == entry);

  // Same input, same answer.
  testing_support::MemoryOpener again(bytes);
  Check(checksum::GetExecutableFingerprint(again, name) == exe);

  // An error at one operation: never a crash, and an error before anything
  // was read is code 18.
  const int64_t failAt = size == 0 ? 0 : data[size - 1] % 24;
  testing_support::MemoryOpener faulty(bytes);
  faulty.failAtOperation = failAt;
  const uint64_t withError = checksum::GetExecutableFingerprint(faulty, name);
  if (failAt == 0) Check(withError == checksum::kFingerprintFileError);
  testing_support::MemoryOpener faultyEntry(bytes);
  faultyEntry.failAtOperation = failAt;
  const uint64_t entryWithError = checksum::GetEntryPointFingerprint(faultyEntry, name);
  if (failAt == 0) Check(entryWithError == checksum::kFingerprintFileError);
  return 0;
}
