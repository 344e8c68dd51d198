// The two system probes. Neither keeps state: every call asks the platform
// again, and every failure of the platform reads as the negative answer.
#pragma once

namespace probes {

// Whether this process runs under WOW64 (32-bit on 64-bit Windows). False
// where IsWow64Process is missing or reports failure; a fault inside it is
// caught and the flag taken as it stands.
bool IsWow64() noexcept;

// 1 when the machine has an internet connection as WinINet sees it, else 0:
// connected through a modem or a LAN and not offline. A proxy, a configured
// connection or RAS installed alone do not count.
int IsInternetConnected() noexcept;

}  // namespace probes
