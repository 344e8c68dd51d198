#include "support/image_catalog.h"

#include <functional>

namespace testing_support {

ImageLayout LibraryLayout() {
  ImageLayout layout;
  layout.sections = {{0x400, 0x1000, 0x400, 0x400, 0x60000020}, {0x600, 0x2000, 0x600, 0x800, 0xC0000040}};
  layout.relocationRva = 0x2100;
  layout.relocationSize = 0x40;
  layout.exportRva = 0x2300;
  layout.exportSize = 0x80;
  return layout;
}

namespace {

using Edit = std::function<void(ImageLayout&)>;

}  // namespace

std::vector<std::pair<std::string, Bytes>> CatalogImages() {
  const std::vector<std::pair<std::string, Edit>> layouts = {
      {"pe-default", [](ImageLayout&) {}},
      {"pe-library", [](ImageLayout& s) { s = LibraryLayout(); }},
      {"pe-zm", [](ImageLayout& s) { s = LibraryLayout(); s.magic[0] = 'Z'; s.magic[1] = 'M'; }},
      {"pe64", [](ImageLayout& s) { s.machine = 0x8664; s.sizeOfOptionalHeader = 240; }},
      {"pe-header-above-2048", [](ImageLayout& s) { s = LibraryLayout(); s.lfanew = 0x900; }},
      {"pe-no-stub", [](ImageLayout& s) { s.ip = 3600 - 64; }},
      {"pe-uninitialised-data", [](ImageLayout& s) { s.sizeOfUninitializedData = 0x200; }},
      {"pe-no-optional-header", [](ImageLayout& s) { s.sizeOfOptionalHeader = 0; s.sections.clear(); }},
      {"ne", [](ImageLayout& s) { s.header = NewHeader::kNe; }},
      {"dos", [](ImageLayout& s) { s = DosProgramLayout(0x100); }},
      {"size-8191", [](ImageLayout& s) { s.fileSize = 8191; }},
      {"size-8192", [](ImageLayout& s) { s.fileSize = 8192; }},
      {"not-mz", [](ImageLayout& s) { s.magic[1] = 'X'; }},
      {"lfanew-negative", [](ImageLayout& s) { s.lfanew = 0xFFFFFFF0; }},
      {"lfanew-past-end", [](ImageLayout& s) { s.lfanew = 0x7FFF0000; }},
      {"lfanew-last-bytes", [](ImageLayout& s) { s.lfanew = s.fileSize - 3; }},
      {"header-short-after-2048", [](ImageLayout& s) { s.lfanew = s.fileSize - 4095; }},
      {"machine-01c0", [](ImageLayout& s) { s.machine = 0x01C0; }},
      {"section-outside-window", [](ImageLayout& s) { s.sizeOfOptionalHeader = 3905; s.sections.clear(); }},
      {"writable-code", [](ImageLayout& s) { s.sections[0].characteristics |= 0x80000000; }},
      {"entry-outside-code", [](ImageLayout& s) { s.addressOfEntryPoint = 0x2010; }},
      {"raw-smaller-than-virtual", [](ImageLayout& s) { s.sections[0].sizeOfRawData = 0x100; }},
      {"entry-block-past-end", [](ImageLayout& s) { s.sections[0].pointerToRawData = 0x2F00; }},
      {"sample-wraps", [](ImageLayout& s) { s.sections[0].pointerToRawData = 0; s.addressOfEntryPoint = 0xF00; }},
      {"huge-export-directory", [](ImageLayout& s) { s.exportRva = 0x200; s.exportSize = 0xFFFFFF00; }},
      {"section-count-65535", [](ImageLayout& s) { s.numberOfSections = 0xFFFF; }},
  };
  std::vector<std::pair<std::string, Bytes>> images;
  for (const auto& entry : layouts) {
    ImageLayout layout;
    entry.second(layout);
    images.emplace_back(entry.first + ".exe", BuildImage(layout));
  }
  // A DOS program whose entry jumps twice.
  Bytes dos = BuildImage(DosProgramLayout());
  PutNearJump(dos, 64, 0x300);
  PutNearJump(dos, 0x300, 0x700, 0xE8);
  images.emplace_back("dos-two-jumps.exe", std::move(dos));
  return images;
}

}  // namespace testing_support
