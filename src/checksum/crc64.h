// CRC-64 with the ECMA-182 polynomial, most significant bit first, no
// reflection and no final XOR. The running value is the whole state: callers
// chain calls by passing one call's result as the next call's `crc`.
#pragma once

#include <cstdint>

namespace checksum {

constexpr uint64_t kCrc64Poly = 0x42F0E1EBA9EA3693ull;

// The value the fingerprints start from; the export starts from 0.
constexpr uint64_t kCrc64AllOnes = 0xFFFFFFFFFFFFFFFFull;

// Feeds `length` bytes at `data` into the running value `crc` and returns the
// new running value. A length of 0 returns `crc` without reading `data`, which
// may then be null. Otherwise `data` must point at `length` readable bytes.
//
//   Crc64Accumulate(0, "123456789", 9) == 0x6C40DF5F0B497347
//
// Runs the fastest way of computing it that this processor supports, chosen
// at the first call (crc64_tier.h); every way gives the same value. Obtains no
// memory and takes no lock; any number of threads may call it at once.
uint64_t Crc64Accumulate(uint64_t crc, const void* data, uint32_t length);

// The byte-at-a-time table walk: the portable reference every faster way of
// computing the same value is checked against.
uint64_t Crc64AccumulateBytewise(uint64_t crc, const void* data, uint32_t length);

}  // namespace checksum
