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

std::vector<std::pair<std::string, Bytes>> CatalogImages();

}  // namespace testing_support
