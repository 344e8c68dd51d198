// fingerprint_fixtures DIR: writes the synthetic executables of the image
// catalog into DIR, one file each, for the native-against-DLL comparison and
// as the fuzzer's seeds.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/image_catalog.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fingerprint_fixtures DIR\n");
    return 2;
  }
  for (const auto& image : testing_support::CatalogImages()) {
    const std::string path = std::string(argv[1]) + "/" + image.first;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.second.data()), static_cast<std::streamsize>(image.second.size()));
    if (!out) {
      std::fprintf(stderr, "fingerprint_fixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
