// fingerprint_dump (native): prints both fingerprints of each file named in a
// list file (one path per line, UTF-8), one line per file in list order:
//
//   <executable fingerprint> <entry-point fingerprint>
//
// as 16 hex digits each. Its Windows twin (wine/fingerprint_dump_win.c) prints
// the same through the DLL's exports; the comparison test diffs the two.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "checksum/entry_point_fingerprint.h"
#include "checksum/executable_fingerprint.h"

namespace {

// UTF-8 to UTF-16; paths from the list are plain enough that a malformed
// sequence simply becomes U+FFFD.
std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    uint32_t c = 0xFFFD;
    size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (lead < 0x80) {
      c = lead;
    } else if (extra != 0 && i + extra < text.size()) {
      c = lead & (0x3Fu >> extra);
      for (size_t k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    } else {
      extra = 0;
    }
    i += 1 + extra;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fingerprint_dump LIST-FILE\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "fingerprint_dump: cannot read %s\n", argv[1]);
    return 2;
  }
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::u16string name = ToUtf16(line);
    std::printf("%016" PRIX64 " %016" PRIX64 "\n", checksum::GetExecutableFingerprint(name.c_str()),
                checksum::GetEntryPointFingerprint(name.c_str()));
  }
  return 0;
}
