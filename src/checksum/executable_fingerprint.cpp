#include "checksum/executable_fingerprint.h"

#include <array>
#include <memory>

#include "checksum/byte_view.h"
#include "checksum/crc64.h"
#include "checksum/entry_point_fingerprint.h"
#include "checksum/header_window.h"
#include "checksum/pe_format.h"

namespace checksum {
namespace {

// The working buffer. The first read fills its first 8192 bytes; the last
// 4096 stay zero, so the stub hash, which may start at 8191 and run 512
// bytes, never needs a cut. Later block reads land at its start and the rest
// keeps what earlier reads left: the DOS entry walk hashes such stale bytes.
constexpr uint32_t kWorkingBufferSize = 12288;
constexpr uint32_t kStartReadSize = 8192;
constexpr uint32_t kHeaderReadSize = 4096;
constexpr uint32_t kInitialWindowLength = 4096;
// e_lfanew up to this lies in the first read; the window is then the rest of
// the first 4096 bytes.
constexpr uint32_t kMaxInBufferHeaderOffset = 2048;
constexpr uint32_t kBlockSize = 512;

constexpr uint32_t kDosEntryFallback = 64;
constexpr uint32_t kRealModeAddressMask = 0xFFFFF;
constexpr uint32_t kMinStubRoom = 512;

constexpr uint32_t kNeHeaderHashSize = 66;
constexpr uint32_t kPeHeaderHashSize = 248;

constexpr unsigned char kOpcodeJmpNear = 0xE9;
constexpr unsigned char kOpcodeCallNear = 0xE8;
// Jumps followed at most; the third one found ends the walk where it is.
constexpr uint32_t kMaxDosJumps = 2;
constexpr uint32_t kDosSegmentMask = 0xFFFF;

// How a stage ends: with the running value or a code in *result, by going on
// with the next stage, or by falling back to the entry-point fingerprint.
enum class Outcome { kResult, kContinue, kFallBack };

struct Work {
  platform::ReadOnlyFile& file;
  uint64_t length;
  std::array<unsigned char, kWorkingBufferSize> buffer{};
  uint64_t crc = kCrc64AllOnes;
  uint32_t windowLength = kInitialWindowLength;
  bool stubTaken = false;
  uint64_t result = 0;

  ByteView Buffer() const { return {buffer.data(), kWorkingBufferSize}; }
  void Hash(uint32_t bufferOffset, uint32_t count) {
    // Every caller's slice lies inside the buffer (see the constants above);
    // the check keeps it so.
    if (Buffer().Holds(bufferOffset, count)) {
      crc = Crc64Accumulate(crc, buffer.data() + bufferOffset, count);
    }
  }
  Outcome Result(uint64_t value) {
    result = value;
    return Outcome::kResult;
  }
};

// One 512-byte block read to the buffer's start and hashed (entry code,
// relocations), for a file offset that is not 0. uint32_t wrap in the end
// check, as the format rules say; an offset that wraps fails in ReadBlockAt.
bool HashBlock(Work& work, uint32_t offset) {
  const uint32_t end = offset + kBlockSize;
  if (end > work.length) return false;
  if (!ReadBlockAt(work.file, offset, work.buffer.data(), kBlockSize)) return false;
  work.Hash(0, kBlockSize);
  return true;
}

// The PE part: checks, headers, section table, entry code, relocations,
// exports and overlay.
Outcome HashPeImage(Work& work, uint32_t windowStart) {
  const ByteView window{work.buffer.data() + windowStart, work.windowLength};

  uint32_t directories = 0;
  switch (window.Load16(kPeMachineOffset)) {
    case kMachineI386: directories = kPeDataDirectoriesI386; break;
    case kMachineAmd64: directories = kPeDataDirectoriesAmd64; break;
    default: return work.Result(kExecutableUnknownMachine);
  }
  const uint32_t table = SectionTableOffset(window);
  if (table + kSectionHeaderSize > work.windowLength) {
    return work.Result(kExecutableSectionOutsideWindow);
  }
  const uint32_t characteristics = window.Load32(table + kSectionCharacteristicsOffset);
  const uint32_t virtualAddress = window.Load32(table + kSectionVirtualAddressOffset);
  const uint32_t virtualSize = window.Load32(table + kSectionVirtualSizeOffset);
  const uint32_t rawSize = window.Load32(table + kSectionSizeOfRawDataOffset);
  const uint32_t entryPoint = window.Load32(kPeAddressOfEntryPointOffset);
  if (characteristics & kSectionWritable) return work.Result(kExecutableWritableCode);
  // The section's end wraps modulo 2^32 like every sum here.
  if (entryPoint != 0 &&
      (entryPoint < virtualAddress || entryPoint >= virtualAddress + virtualSize)) {
    return work.Result(kExecutableEntryOutsideCode);
  }
  if (rawSize < virtualSize) return work.Result(kExecutableCodeRawTooSmall);

  // The 32-bit layout's 248 bytes for every kind of image.
  work.Hash(windowStart, kPeHeaderHashSize);
  work.Hash(windowStart + table, SectionCount(window) * kSectionHeaderSize);

  uint32_t rawEnd = GetSectionsRawEnd(window);
  if (rawEnd != 0 && rawEnd > work.length) rawEnd = 0;

  // Everything from the window first: the reads below overwrite the start of
  // the buffer, where the window may lie.
  const uint32_t entryOffset = RvaToFileOffset(window, entryPoint);
  const uint32_t relocationsAt = directories + kBaseRelocationDirectory * kDataDirectorySize;
  const uint32_t relocationOffset =
      window.Load32(relocationsAt + 4) != 0 ? RvaToFileOffset(window, window.Load32(relocationsAt)) : 0;
  const uint32_t exportsAt = directories + kExportDirectory * kDataDirectorySize;
  const uint32_t exportSize = window.Load32(exportsAt + 4);
  const uint32_t exportOffset = exportSize != 0 ? RvaToFileOffset(window, window.Load32(exportsAt)) : 0;

  if (entryOffset != 0 && !HashBlock(work, entryOffset)) return Outcome::kFallBack;
  if (relocationOffset != 0 && !HashBlock(work, relocationOffset)) return Outcome::kFallBack;

  // A directory that does not end before the end of the file is left out,
  // not a failure; the end wraps modulo 2^32.
  const uint32_t exportEnd = exportOffset + exportSize;
  if (exportOffset != 0 && work.length > exportEnd &&
      !HashFileRegion(&work.crc, work.file, exportOffset, exportSize)) {
    return Outcome::kFallBack;
  }
  // An overlay of 512 bytes or less is not hashed.
  const uint32_t overlayEnd = rawEnd + kBlockSize;
  if (rawEnd != 0 && work.length > overlayEnd &&
      !HashFileRegion(&work.crc, work.file, rawEnd, kBlockSize)) {
    return Outcome::kFallBack;
  }
  return Outcome::kContinue;
}

// The new-format part, for an image whose e_lfarlc is 0x40: the stub, then
// the NE or PE header found at e_lfanew.
Outcome HashNewFormatImage(Work& work, uint32_t dosEntry, uint32_t lfanew) {
  // uint32_t wrap: a DOS entry above 4096 leaves a huge room and still takes
  // the stub (its hash is skipped from 8192 on).
  const uint32_t room = kInitialWindowLength - dosEntry;
  if (room > kMinStubRoom && lfanew < kHeaderReadSize) {
    work.stubTaken = true;
    if (dosEntry < kStartReadSize) {
      work.Hash(dosEntry, lfanew < dosEntry ? kBlockSize : lfanew - dosEntry);
    }
  }

  uint32_t windowStart = 0;
  if (lfanew <= kMaxInBufferHeaderOffset) {
    windowStart = lfanew;
    work.windowLength = kInitialWindowLength - lfanew;
  } else if (!ReadBlockAt(work.file, lfanew, work.buffer.data(), kHeaderReadSize)) {
    return work.Result(kExecutableShortHeader);
  }

  const unsigned char* signature = work.buffer.data() + windowStart;
  if (signature[0] == 'N' && signature[1] == 'E') {
    work.Hash(windowStart, kNeHeaderHashSize);
    return Outcome::kContinue;
  }
  // The two bytes after "PE" are not looked at.
  if (signature[0] == 'P' && signature[1] == 'E') return HashPeImage(work, windowStart);
  return Outcome::kContinue;
}

// The DOS entry walk: follow up to two leading near jumps or calls from the
// DOS entry point, then hash the first W bytes of the buffer: the 512 bytes
// just read and whatever earlier reads left behind them.
Outcome HashDosEntry(Work& work, uint32_t dosEntry) {
  uint32_t position = dosEntry;
  uint32_t jumps = 0;
  for (;;) {
    // Within 512 bytes of the end (an exact fit included) the walk ends
    // without hashing anything.
    const uint32_t end = position + kBlockSize;
    if (end >= work.length) return work.Result(work.crc);
    if (!ReadBlockAt(work.file, position, work.buffer.data(), kBlockSize)) return Outcome::kFallBack;
    const unsigned char opcode = work.buffer[0];
    const uint32_t displacement = work.Buffer().Load16(1);
    if ((opcode == kOpcodeJmpNear || opcode == kOpcodeCallNear) && displacement != 0) {
      const uint32_t target = (position + 3 + displacement) & kDosSegmentMask;
      ++jumps;
      if (jumps <= kMaxDosJumps && target != position) {
        position = target;
        continue;
      }
    }
    work.Hash(0, work.windowLength);
    return work.Result(work.crc);
  }
}

// Throws platform::FileError (code 18) for errors outside the block reads.
Outcome FingerprintOpenFile(Work& work) {
  work.length = work.file.GetLength();
  if (const uint64_t code = CheckFingerprintFileLength(work.length)) return work.Result(code);

  // The file was just opened: the first read starts at offset 0.
  if (work.file.Read(work.buffer.data(), kStartReadSize) < kStartReadSize) {
    return work.Result(kExecutableShortStart);
  }
  const unsigned char* start = work.buffer.data();
  const bool mz = start[0] == 'M' && start[1] == 'Z';
  const bool zm = start[0] == 'Z' && start[1] == 'M';
  if (!mz && !zm) return work.Result(kExecutableNotMz);

  // The DOS checksum is counted as zero, so restamping it changes nothing.
  work.buffer[kDosCsumOffset] = 0;
  work.buffer[kDosCsumOffset + 1] = 0;
  work.Hash(0, kDosHeaderSize);

  const ByteView dos = work.Buffer();
  // Real-mode cs:ip as a 20-bit address, plus the header paragraphs; the
  // header's own offset when that lies beyond the file.
  uint32_t dosEntry = ((dos.Load16(kDosCsOffset) * 16u + dos.Load16(kDosIpOffset)) & kRealModeAddressMask) +
                      dos.Load16(kDosCparhdrOffset) * 16u;
  if (dosEntry > work.length) dosEntry = kDosEntryFallback;

  if (dos.Load16(kDosLfarlcOffset) == kNewFormatLfarlc) {
    // e_lfanew unsigned here, unlike in the entry-point fingerprint.
    const Outcome outcome = HashNewFormatImage(work, dosEntry, dos.Load32(kDosLfanewOffset));
    if (outcome != Outcome::kContinue) return outcome;
    if (work.stubTaken) return work.Result(work.crc);
  }
  return HashDosEntry(work, dosEntry);
}

}  // namespace

uint64_t GetExecutableFingerprint(platform::FileOpener& opener, const char16_t* name) noexcept {
  {
    const std::unique_ptr<platform::ReadOnlyFile> file = opener.Open(name);
    if (!file) return kFingerprintCannotOpen;
    try {
      Work work{*file, 0};
      if (FingerprintOpenFile(work) == Outcome::kResult) return work.result;
      // Falling back: the file is closed first, and here a failure to close
      // counts.
      file->Close();
    } catch (const platform::FileError&) {
      return kFingerprintFileError;
    }
  }
  return GetEntryPointFingerprint(opener, name);
}

uint64_t GetExecutableFingerprint(const char16_t* name) noexcept {
  return GetExecutableFingerprint(platform::FileSystemOpener(), name);
}

}  // namespace checksum
