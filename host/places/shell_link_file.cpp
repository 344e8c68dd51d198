#include "shell_link_file.h"

#include <array>

namespace host {
namespace {

namespace flags = shell_link_flags;

constexpr uint32_t kHeaderSize = 0x4C;
// CLSID_ShellLink {00021401-0000-0000-C000-000000000046} as the header stores it.
constexpr std::array<uint8_t, 16> kShellLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// My Computer {20D04FE0-3AEA-1069-A2D8-08002B30309D} as an item list stores it.
constexpr std::array<uint8_t, 16> kMyComputer = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
constexpr uint32_t kEnvironmentBlock = 0xA0000001;
constexpr uint32_t kDarwinBlock = 0xA0000006;
constexpr uint32_t kEnvironmentBlockSize = 0x314;
constexpr uint32_t kFileEntryExtension = 0xBEEF0004;
// Where Wine's shell puts the long name in the block it writes after a file
// entry: size, six bytes left zero (no version, no signature), four dates and
// times, four more bytes, then the name.
constexpr size_t kWineLongNameOffset = 20;

// Windows-1252's characters 0x80 to 0x9F (0 where it has none: kept as the
// byte's value, as MultiByteToWideChar does).
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

wchar_t FromAnsi(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] != 0) return static_cast<wchar_t>(kCp1252High[byte - 0x80]);
  return static_cast<wchar_t>(byte);
}

// Reads of little-endian fields inside one span of the file; every read
// says whether the bytes were there.
class Span {
 public:
  explicit Span(std::string_view bytes) : bytes_(bytes) {}
  size_t size() const { return bytes_.size(); }
  bool Has(size_t offset, size_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
  uint8_t Byte(size_t offset) const { return static_cast<uint8_t>(bytes_[offset]); }
  bool U16(size_t offset, uint32_t& out) const {
    if (!Has(offset, 2)) return false;
    out = Byte(offset) | static_cast<uint32_t>(Byte(offset + 1)) << 8;
    return true;
  }
  bool U32(size_t offset, uint32_t& out) const {
    if (!Has(offset, 4)) return false;
    out = Byte(offset) | static_cast<uint32_t>(Byte(offset + 1)) << 8 | static_cast<uint32_t>(Byte(offset + 2)) << 16 |
          static_cast<uint32_t>(Byte(offset + 3)) << 24;
    return true;
  }
  Span Sub(size_t offset, size_t count) const { return Span(bytes_.substr(offset, count)); }
  bool Equals(size_t offset, const std::array<uint8_t, 16>& what) const {
    if (!Has(offset, what.size())) return false;
    for (size_t i = 0; i < what.size(); ++i) {
      if (Byte(offset + i) != what[i]) return false;
    }
    return true;
  }
  // A NUL-ended ANSI or UTF-16 text from `offset`, up to the span's end when
  // the NUL is missing.
  std::wstring AnsiText(size_t offset) const {
    std::wstring out;
    for (size_t i = offset; i < bytes_.size() && bytes_[i] != '\0'; ++i) out.push_back(FromAnsi(Byte(i)));
    return out;
  }
  std::wstring UnicodeText(size_t offset) const {
    std::wstring out;
    uint32_t unit = 0;
    for (size_t i = offset; U16(i, unit) && unit != 0; i += 2) out.push_back(static_cast<wchar_t>(unit));
    return out;
  }
  // A NUL-ended text that must end inside the span.
  bool EndedText(size_t offset, bool unicode, std::wstring& out) const {
    if (unicode) {
      uint32_t unit = 0;
      for (size_t i = offset; U16(i, unit); i += 2) {
        if (unit == 0) return (out = UnicodeText(offset), true);
      }
      return false;
    }
    for (size_t i = offset; i < bytes_.size(); ++i) {
      if (bytes_[i] == '\0') return (out = AnsiText(offset), true);
    }
    return false;
  }

 private:
  std::string_view bytes_;
};

std::wstring Hex(size_t value) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring out;
  do {
    out.insert(out.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return L"0x" + out;
}

std::wstring At(const wchar_t* what, size_t offset) { return std::wstring(what) + L" at offset " + Hex(offset); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

// A file entry item's long name, from its extension block (version 3 and
// later put it after fixed fields whose count grows with the version; Wine's
// shell writes a block of its own layout).
bool LongName(Span item, size_t from, std::wstring& name) {
  for (size_t at = from; at + 8 <= item.size();) {
    uint32_t size = 0, version = 0, signature = 0;
    item.U16(at, size);
    item.U16(at + 2, version);
    item.U32(at + 4, signature);
    if (size < 8 || !item.Has(at, size)) return false;
    if (signature == 0 && version == 0 && size >= kWineLongNameOffset + 2) {
      return item.Sub(at, size).EndedText(kWineLongNameOffset, true, name) && !name.empty();
    }
    if (signature == kFileEntryExtension && version >= 3) {
      size_t offset = 18;  // size, version, signature, created, accessed, identifier
      if (version >= 7) offset += 18;  // unknown, file reference, unknown
      if (version >= 3) offset += 2;   // the long name's size
      if (version >= 9) offset += 4;
      if (version >= 8) offset += 4;
      return item.Sub(at, size).EndedText(offset, true, name) && !name.empty();
    }
    at += size;
  }
  return false;
}

// The file-system path an item list names: My Computer, a drive ("C:\"),
// then file entries. Empty for any other list.
std::wstring IdListPath(Span list) {
  std::wstring path;
  size_t at = 0;
  int index = 0;
  for (;; ++index) {
    uint32_t size = 0;
    if (!list.U16(at, size)) return std::wstring();
    if (size == 0) break;
    if (size < 3 || !list.Has(at, size)) return std::wstring();
    const Span item = list.Sub(at + 2, size - 2);
    const uint8_t type = item.Byte(0);
    if (index == 0) {
      if (type != 0x1F || !item.Equals(2, kMyComputer)) return std::wstring();
    } else if (index == 1) {
      if ((type & 0x70) != 0x20) return std::wstring();
      std::wstring drive = item.AnsiText(1);
      if (drive.size() < 2 || drive[1] != L':') return std::wstring();
      path = drive.substr(0, 2) + L"\\";
    } else {
      if ((type & 0x70) != 0x30) return std::wstring();
      // type, unknown, size, date and time, attributes, then the primary name.
      const bool unicode = (type & 0x04) != 0;
      std::wstring primary;
      if (!item.EndedText(12, unicode, primary) || primary.empty()) return std::wstring();
      size_t next = 12 + (primary.size() + 1) * (unicode ? 2 : 1);
      if (next % 2) ++next;
      std::wstring name;
      if (!LongName(item, next, name)) name = primary;
      path = JoinPath(path, name);
    }
    at += size;
  }
  return index >= 2 ? path : std::wstring();
}

// LinkInfo's path: the local base path (Unicode when the header has it) or
// the network share's name, with the common path suffix.
bool LinkInfoPath(Span info, std::wstring& path, std::wstring& error) {
  uint32_t headerSize = 0, infoFlags = 0, localOffset = 0, networkOffset = 0, suffixOffset = 0;
  if (!info.U32(4, headerSize) || !info.U32(8, infoFlags) || !info.U32(16, localOffset) ||
      !info.U32(20, networkOffset) || !info.U32(24, suffixOffset) || headerSize < 0x1C) {
    error = L"LinkInfo's header is cut short";
    return false;
  }
  uint32_t localUnicode = 0, suffixUnicode = 0;
  const bool unicode = headerSize >= 0x24 && info.U32(28, localUnicode) && info.U32(32, suffixUnicode);
  std::wstring base, suffix;
  if ((infoFlags & 1) && localOffset != 0) {
    const bool ok = unicode && localUnicode != 0 ? info.EndedText(localUnicode, true, base)
                                                 : info.EndedText(localOffset, false, base);
    if (!ok) {
      error = L"LinkInfo's local path runs past its end";
      return false;
    }
  } else if ((infoFlags & 2) && networkOffset != 0) {
    // CommonNetworkRelativeLink: size, flags, NetNameOffset, ...; the
    // Unicode name's offset when NetNameOffset is over 0x14.
    const Span network = info.Has(networkOffset, 0) ? info.Sub(networkOffset, std::string_view::npos) : Span({});
    uint32_t size = 0, nameOffset = 0, nameUnicode = 0;
    if (!network.U32(0, size) || !network.U32(8, nameOffset) || size < 0x14 || !network.Has(0, size)) {
      error = L"LinkInfo's network link is cut short";
      return false;
    }
    const Span link = network.Sub(0, size);
    const bool ok = nameOffset > 0x14 && link.U32(0x14, nameUnicode) ? link.EndedText(nameUnicode, true, base)
                                                                      : link.EndedText(nameOffset, false, base);
    if (!ok) {
      error = L"LinkInfo's network name runs past its end";
      return false;
    }
  }
  if (suffixOffset != 0 || (unicode && suffixUnicode != 0)) {
    const bool ok = unicode && suffixUnicode != 0 ? info.EndedText(suffixUnicode, true, suffix)
                                                  : info.EndedText(suffixOffset, false, suffix);
    if (!ok) {
      error = L"LinkInfo's path suffix runs past its end";
      return false;
    }
  }
  path = base.empty() || suffix.empty() ? base + suffix : JoinPath(base, suffix);
  return true;
}

}  // namespace

bool ParseShellLink(std::string_view bytes, ShellLinkData& data, std::wstring& error) {
  const Span file(bytes);
  uint32_t headerSize = 0;
  if (!file.U32(0, headerSize) || headerSize != kHeaderSize || !file.Has(0, kHeaderSize) ||
      !file.Equals(4, kShellLinkClsid)) {
    error = L"not a shell link (its header is not a shell link's)";
    return false;
  }
  file.U32(0x14, data.flags);
  size_t at = kHeaderSize;

  if (data.flags & flags::kHasTargetIdList) {
    uint32_t size = 0;
    if (!file.U16(at, size) || !file.Has(at + 2, size)) {
      error = At(L"the target's item list is cut short", at);
      return false;
    }
    data.hasIdList = true;
    data.idListPath = IdListPath(file.Sub(at + 2, size));
    at += 2 + size;
  }

  if (data.flags & flags::kHasLinkInfo) {
    uint32_t size = 0;
    if (!file.U32(at, size) || size < 0x1C || !file.Has(at, size)) {
      error = At(L"LinkInfo is cut short", at);
      return false;
    }
    std::wstring problem;
    if (!LinkInfoPath(file.Sub(at, size), data.linkInfoPath, problem)) {
      error = At(problem.c_str(), at);
      return false;
    }
    at += size;
  }

  const bool unicode = (data.flags & flags::kIsUnicode) != 0;
  const struct {
    uint32_t flag;
    std::wstring* text;
    const wchar_t* what;
  } kStrings[] = {
      {flags::kHasName, &data.name, L"the name"},
      {flags::kHasRelativePath, &data.relativePath, L"the relative path"},
      {flags::kHasWorkingDir, &data.workingDirectory, L"the working folder"},
      {flags::kHasArguments, &data.arguments, L"the arguments"},
      {flags::kHasIconLocation, &data.iconLocation, L"the icon's location"},
  };
  for (const auto& string : kStrings) {
    if (!(data.flags & string.flag)) continue;
    uint32_t count = 0;
    const size_t unit = unicode ? 2 : 1;
    if (!file.U16(at, count) || !file.Has(at + 2, static_cast<size_t>(count) * unit)) {
      error = At((std::wstring(string.what) + L" is cut short").c_str(), at);
      return false;
    }
    string.text->clear();
    for (size_t i = 0; i < count; ++i) {
      uint32_t c = 0;
      if (unicode) {
        file.U16(at + 2 + 2 * i, c);
      } else {
        c = FromAnsi(file.Byte(at + 2 + i));
      }
      string.text->push_back(static_cast<wchar_t>(c));
    }
    // The shell hands each string over as a C string, so a NUL ends it:
    // Wine counts the closing NUL in, and what follows one is no part of it.
    const size_t nul = string.text->find(L'\0');
    if (nul != std::wstring::npos) string.text->resize(nul);
    at += 2 + static_cast<size_t>(count) * unit;
  }

  // The extra data blocks, up to the terminal block (a size under 4) or the
  // first one that does not fit.
  for (;;) {
    uint32_t size = 0, signature = 0;
    if (!file.U32(at, size) || size < 4 || !file.Has(at, size)) break;
    if (size >= 8 && file.U32(at + 4, signature)) {
      if (signature == kEnvironmentBlock && size >= kEnvironmentBlockSize) {
        // size, signature, the ANSI target (260 bytes), the Unicode one (520).
        const Span block = file.Sub(at, size);
        std::wstring target = block.Sub(8 + 260, 520).UnicodeText(0);
        if (target.empty()) target = block.Sub(8, 260).AnsiText(0);
        data.environmentTarget = std::move(target);
      } else if (signature == kDarwinBlock) {
        data.darwinBlock = true;
      }
    }
    at += size;
  }
  return true;
}

ShortcutLink ShortcutFromShellLink(std::string_view bytes, EnvironmentBlock environment) {
  ShortcutLink link;
  ShellLinkData data;
  if (!ParseShellLink(bytes, data, link.error)) return link;
  if ((data.flags & flags::kHasDarwinId) || data.darwinBlock) {
    link.target = ShortcutLink::Target::Advertised;
    return link;
  }
  if (environment == EnvironmentBlock::Used && (data.flags & flags::kHasExpString) && !data.environmentTarget.empty()) {
    link.path = data.environmentTarget;
  } else if (!(data.flags & flags::kForceNoLinkInfo) && !data.linkInfoPath.empty()) {
    link.path = data.linkInfoPath;
  } else {
    link.path = data.idListPath;
  }
  // An ANSI path of a target outside the code page has a "?" for each
  // character the code page lacks; the item list names each file by its
  // Unicode long name, as refcheck.exe reads it then (GetIDList).
  if (HoldsReplacementMark(link.path) && !data.idListPath.empty() && !HoldsReplacementMark(data.idListPath)) {
    link.path = data.idListPath;
  }
  link.target = link.path.empty() ? ShortcutLink::Target::ShellItem : ShortcutLink::Target::FileSystem;
  link.arguments = data.arguments;
  link.workingDirectory = data.workingDirectory;
  return link;
}

}  // namespace host
