#include "probes/probes.h"

#include <cstdint>

#include "platform/platform.h"

namespace probes {

namespace {

constexpr uint32_t kConnectionModem = 0x01;
constexpr uint32_t kConnectionLan = 0x02;
constexpr uint32_t kConnectionOffline = 0x20;

}  // namespace

bool IsWow64() noexcept {
  // Asked afresh each time: nothing here is cached.
  bool flag = false;
  if (!platform::QueryWow64Process(&flag)) return false;
  return flag;
}

int IsInternetConnected() noexcept {
  uint32_t flags = 0;
  if (!platform::GetInternetConnectedState(&flags)) return 0;
  // Offline wins over anything else that is set. A proxy (0x04), a
  // configured connection (0x40) or RAS being installed (0x10) is no
  // connection by itself.
  if ((flags & kConnectionOffline) != 0) return 0;
  return (flags & (kConnectionModem | kConnectionLan)) != 0 ? 1 : 0;
}

}  // namespace probes
