#include "platform/offline/image_architecture.h"

#include <fcntl.h>
#include <unistd.h>

#include "checksum/pe_format.h"
#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"

namespace offline {
namespace {

constexpr uint16_t kMachineArm64 = 0xAA64;
constexpr uint16_t kMachineIa64 = 0x0200;
// The headers lie in the first page of every image.
constexpr size_t kHeaderBytes = 4096;

uint32_t Load(const std::string& b, size_t at, size_t bytes) {
  uint32_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

const char* MachineName(uint16_t machine) {
  switch (machine) {
    case checksum::kMachineI386: return "x86";
    case checksum::kMachineAmd64: return "AMD64";
    case kMachineArm64: return "ARM64";
    case kMachineIa64: return "IA64";
  }
  return nullptr;
}

// The first bytes of a file of the image, never through a link (the path
// was found component by component).
std::string Head(const std::string& hostPath) {
  std::string bytes(kHeaderBytes, '\0');
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace

uint16_t PeMachine(const std::string& b) {
  if (b.size() < checksum::kDosHeaderSize || b[0] != 'M' || b[1] != 'Z') return 0;
  const uint32_t pe = Load(b, checksum::kDosLfanewOffset, 4);
  if (pe > b.size() || b.size() - pe < checksum::kPeSignatureSize + checksum::kFileHeaderSize) return 0;
  if (b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  return static_cast<uint16_t>(Load(b, pe + checksum::kPeMachineOffset, 2));
}

Architecture TellArchitecture(OfflineRegistry& registry, const ImageFiles& files, const std::u16string& windowsFolder) {
  Architecture out;
  if (const auto value = registry.ReadValue(RegistryRoot::kLocalMachine,
                                            u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                                            u"PROCESSOR_ARCHITECTURE")) {
    const std::u16string text = FoldName(TextOf(*value));
    const bool known = text == u"X86" || text == u"AMD64" || text == u"ARM64" || text == u"IA64";
    if (known) {
      out.is64Bit = text != u"X86";
      out.fromTheHive = true;
      out.toldBy = "the system's environment (PROCESSOR_ARCHITECTURE " + Utf16ToUtf8(TextOf(*value)) + ")";
      return out;
    }
  }
  const auto kernel = files.Find(u'C', {windowsFolder, u"System32", u"ntoskrnl.exe"});
  if (kernel.kind == ImageFiles::Kind::kFile) {
    const uint16_t machine = PeMachine(Head(kernel.hostPath));
    if (const char* name = MachineName(machine)) {
      out.is64Bit = machine != checksum::kMachineI386;
      out.toldBy = "the kernel's image (C:\\" + Utf16ToUtf8(windowsFolder) + "\\System32\\ntoskrnl.exe, " + name + ")";
      return out;
    }
  }
  out.is64Bit = files.Find(u'C', {windowsFolder, u"SysWOW64"}).kind == ImageFiles::Kind::kFolder;
  out.toldBy = out.is64Bit ? "a SysWOW64 folder" : "no SysWOW64 folder";
  return out;
}

}  // namespace offline
