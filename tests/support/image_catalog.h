// A fixed set of synthetic executables, one for each kind of image and each
// failure code of the fingerprints, by name. The fixture tool writes them to
// a folder so the same files can be fingerprinted natively and through the
// DLL under Wine, and the fuzzer starts from them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/image_builder.h"

namespace testing_support {

// A library with a code section (entry 0x1010 at file offset 0x410) and a
// data section holding the base relocations (file offset 0x900) and the
// export directory (0xB00, 0x80 bytes); its sections end at 0xE00, so 512
// bytes of overlay follow. Most catalog images and fingerprint tests start
// from it.
ImageLayout LibraryLayout();

std::vector<std::pair<std::string, Bytes>> CatalogImages();

}  // namespace testing_support
