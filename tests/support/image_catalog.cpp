#include "support/image_catalog.h"

#include <functional>

namespace testing_support {
namespace {

ImageSpec Library() {
  ImageSpec spec;
  spec.sections = {{0x400, 0x1000, 0x400, 0x400, 0x60000020}, {0x600, 0x2000, 0x600, 0x800, 0xC0000040}};
  spec.relocationRva = 0x2100;
  spec.relocationSize = 0x40;
  spec.exportRva = 0x2300;
  spec.exportSize = 0x80;
  return spec;
}

using Edit = std::function<void(ImageSpec&)>;

}  // namespace

std::vector<std::pair<std::string, Bytes>> CatalogImages() {
  const std::vector<std::pair<std::string, Edit>> specs = {
      {"pe-default", [](ImageSpec&) {}},
      {"pe-library", [](ImageSpec& s) { s = Library(); }},
      {"pe-zm", [](ImageSpec& s) { s = Library(); s.magic[0] = 'Z'; s.magic[1] = 'M'; }},
      {"pe64", [](ImageSpec& s) { s.machine = 0x8664; s.sizeOfOptionalHeader = 240; }},
      {"pe-header-above-2048", [](ImageSpec& s) { s = Library(); s.lfanew = 0x900; }},
      {"pe-no-stub", [](ImageSpec& s) { s.ip = 3600 - 64; }},
      {"pe-uninitialised-data", [](ImageSpec& s) { s.sizeOfUninitializedData = 0x200; }},
      {"pe-no-optional-header", [](ImageSpec& s) { s.sizeOfOptionalHeader = 0; s.sections.clear(); }},
      {"ne", [](ImageSpec& s) { s.header = NewHeader::kNe; }},
      {"dos", [](ImageSpec& s) { s = DosProgramSpec(0x100); }},
      {"size-8191", [](ImageSpec& s) { s.fileSize = 8191; }},
      {"size-8192", [](ImageSpec& s) { s.fileSize = 8192; }},
      {"not-mz", [](ImageSpec& s) { s.magic[1] = 'X'; }},
      {"lfanew-negative", [](ImageSpec& s) { s.lfanew = 0xFFFFFFF0; }},
      {"lfanew-past-end", [](ImageSpec& s) { s.lfanew = 0x7FFF0000; }},
      {"lfanew-last-bytes", [](ImageSpec& s) { s.lfanew = s.fileSize - 3; }},
      {"header-short-after-2048", [](ImageSpec& s) { s.lfanew = s.fileSize - 4095; }},
      {"machine-01c0", [](ImageSpec& s) { s.machine = 0x01C0; }},
      {"section-outside-window", [](ImageSpec& s) { s.sizeOfOptionalHeader = 3905; s.sections.clear(); }},
      {"writable-code", [](ImageSpec& s) { s.sections[0].characteristics |= 0x80000000; }},
      {"entry-outside-code", [](ImageSpec& s) { s.addressOfEntryPoint = 0x2010; }},
      {"raw-smaller-than-virtual", [](ImageSpec& s) { s.sections[0].sizeOfRawData = 0x100; }},
      {"entry-block-past-end", [](ImageSpec& s) { s.sections[0].pointerToRawData = 0x2F00; }},
      {"sample-wraps", [](ImageSpec& s) { s.sections[0].pointerToRawData = 0; s.addressOfEntryPoint = 0xF00; }},
      {"huge-export-directory", [](ImageSpec& s) { s.exportRva = 0x200; s.exportSize = 0xFFFFFF00; }},
      {"section-count-65535", [](ImageSpec& s) { s.numberOfSections = 0xFFFF; }},
  };
  std::vector<std::pair<std::string, Bytes>> images;
  for (const auto& entry : specs) {
    ImageSpec spec;
    entry.second(spec);
    images.emplace_back(entry.first + ".exe", BuildImage(spec));
  }
  // A DOS program whose entry jumps twice.
  Bytes dos = BuildImage(DosProgramSpec());
  PutNearJump(dos, 64, 0x300);
  PutNearJump(dos, 0x300, 0x700, 0xE8);
  images.emplace_back("dos-two-jumps.exe", std::move(dos));
  return images;
}

}  // namespace testing_support
