#include "checksum/entry_point_fingerprint.h"

#include <cstring>
#include <memory>

#include "checksum/byte_view.h"
#include "checksum/crc64.h"
#include "checksum/pe_format.h"

namespace checksum {
namespace {

// Always 224 bytes, the 32-bit optional header, whatever the image says.
constexpr uint32_t kOptionalHeaderReadSize = 224;

// Throws platform::FileError for the caller to turn into code 18.
uint64_t FingerprintOpenFile(platform::ReadOnlyFile& file) {
  const uint64_t length = file.GetLength();
  if (const uint64_t code = CheckFingerprintFileLength(length)) return code;

  // The file was just opened: the first read starts at offset 0.
  unsigned char dosHeader[kDosHeaderSize];
  if (file.Read(dosHeader, kDosHeaderSize) < kDosHeaderSize) return kEntryPointShortDosHeader;
  if (dosHeader[0] != 'M' || dosHeader[1] != 'Z') return kEntryPointNotMz;  // not "ZM" either

  // e_lfanew is signed here: a negative value makes the positioning fail
  // (code 18); a position past the end makes the next read come back short.
  const ByteView dos{dosHeader, kDosHeaderSize};
  file.Seek(static_cast<int32_t>(dos.Load32(kDosLfanewOffset)));

  unsigned char signature[kPeSignatureSize];
  if (file.Read(signature, kPeSignatureSize) < kPeSignatureSize) return kEntryPointShortSignature;
  static const unsigned char kPeSignature[kPeSignatureSize] = {'P', 'E', 0, 0};
  if (std::memcmp(signature, kPeSignature, kPeSignatureSize) != 0) return kEntryPointNoPeSignature;

  unsigned char fileHeader[kFileHeaderSize];
  if (file.Read(fileHeader, kFileHeaderSize) < kFileHeaderSize) return kEntryPointShortFileHeader;

  // With no optional header the sample is the file's first 512 bytes.
  uint32_t sampleOffset = 0;
  if (ByteView{fileHeader, kFileHeaderSize}.Load16(kFileSizeOfOptionalHeaderOffset) != 0) {
    unsigned char optionalHeader[kOptionalHeaderReadSize];
    if (file.Read(optionalHeader, kOptionalHeaderReadSize) < kOptionalHeaderReadSize) {
      return kEntryPointShortOptionalHeader;
    }
    // Taken right after the 224 bytes even when SizeOfOptionalHeader says
    // otherwise: for a 64-bit image (240 bytes) these 40 bytes are the last 16
    // of its optional header and the first 24 of its first section header.
    unsigned char sectionHeader[kSectionHeaderSize];
    if (file.Read(sectionHeader, kSectionHeaderSize) < kSectionHeaderSize) {
      return kEntryPointShortSectionHeader;
    }
    const ByteView optional{optionalHeader, kOptionalHeaderReadSize};
    const ByteView section{sectionHeader, kSectionHeaderSize};
    // The entry point's file offset through the first section, minus
    // SizeOfUninitializedData. The usual mapping has no such term, but the
    // stored fingerprints depend on it: an image with 0x200 bytes of
    // uninitialised data is sampled 0x200 bytes before its entry code.
    // uint32_t arithmetic: the sum wraps modulo 2^32 as the format rules say.
    sampleOffset = section.Load32(kSectionPointerToRawDataOffset) -
                   section.Load32(kSectionVirtualAddressOffset) -
                   optional.Load32(kOptionalSizeOfUninitializedDataOffset) +
                   optional.Load32(kOptionalAddressOfEntryPointOffset);
  }

  // Wraps modulo 2^32 as well: an offset of 0xFFFFFF00 passes this check and
  // its read below comes back empty (25), not 21.
  const uint32_t sampleEnd = sampleOffset + kEntryPointSampleSize;
  if (sampleEnd > length) return kEntryPointSamplePastEnd;

  file.Seek(sampleOffset);
  unsigned char sample[kEntryPointSampleSize];
  if (file.Read(sample, kEntryPointSampleSize) < kEntryPointSampleSize) return kEntryPointShortSample;
  return Crc64Accumulate(kCrc64AllOnes, sample, kEntryPointSampleSize);
}

}  // namespace

uint64_t GetEntryPointFingerprint(platform::FileOpener& opener, const char16_t* name) noexcept {
  const std::unique_ptr<platform::ReadOnlyFile> file = opener.Open(name);
  if (!file) return kFingerprintCannotOpen;
  try {
    return FingerprintOpenFile(*file);  // the file closes as it goes out of scope
  } catch (const platform::FileError&) {
    return kFingerprintFileError;
  }
}

uint64_t GetEntryPointFingerprint(const char16_t* name) noexcept {
  return GetEntryPointFingerprint(platform::FileSystemOpener(), name);
}

}  // namespace checksum
