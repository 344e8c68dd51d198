// Marvin32, the keyed hash a hive's transaction log entries are checked by
// (hive_logs.h). The 64-bit result is the two 32-bit state words after the
// final blocks, the second one high.
#pragma once

#include <cstddef>
#include <cstdint>

namespace offline {

uint64_t Marvin32(const uint8_t* data, size_t length, uint64_t seed);

}  // namespace offline
