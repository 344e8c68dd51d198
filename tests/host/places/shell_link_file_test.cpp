// Shortcuts read from their bytes: each part of the shell link format that
// names the target (LinkInfo's paths, the item list, the environment block,
// the Darwin id), the strings after them, and files cut short or damaged at
// every point, which must be told as unreadable and never read past.
#include "shell_link_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

namespace f = shell_link_flags;

// Writes the low 16 bits of v, low byte first, as the format stores its numbers: 0x1234 becomes 34
// 12. Higher bits are dropped without notice, so sizes passed in must stay below 0x10000.
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, which keeps the whole number little-endian: 0xA0000001 becomes 01 00 00 A0.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Stores UTF-16 code units, two bytes apiece. Pass nul = false where a count in front gives the
// length; with a NUL the text would be one unit longer than its count says.
void PutUnicode(std::string& out, const std::u16string& text, bool nul = true) {
  for (char16_t c : text) Put16(out, c);
  if (nul) Put16(out, 0);
}

// The fields add up to the 0x4C (76) bytes that the first one declares: 4 + 16 + 4 + 4 + 24 + 3 *
// 4 + 12. The tests patch bytes at offsets from 0x4C, so the length must hold. The flags say which
// parts follow; a caller has to append just those, in the order item list, LinkInfo, strings,
// blocks.
std::string Header(uint32_t flags) {
  std::string out;
  Put32(out, 0x4C);
  // The length is given because the literal has zero bytes: without it the string would end after
  // three bytes and shift the fields behind it.
  out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  Put32(out, flags);
  Put32(out, 0x20);
  out += std::string(24, '\0');  // times
  Put32(out, 0);                 // size
  Put32(out, 0);                 // icon index
  Put32(out, 1);                 // show command
  out += std::string(12, '\0');  // hot key, reserved
  return out;
}

// LinkInfo with a local base path (ANSI, and Unicode when given) and a
// common path suffix.
std::string LinkInfo(const std::string& base, const std::string& suffix, const std::u16string& unicodeBase = u"",
                     const std::u16string& unicodeSuffix = u"") {
  // One Unicode text is enough to choose the longer header: nine 4-byte fields (0x24) instead of
  // seven (0x1C). The two added fields are the Unicode offsets written further down, and both
  // choices must agree or the offsets miss the body.
  const bool unicode = !unicodeBase.empty() || !unicodeSuffix.empty();
  const uint32_t headerSize = unicode ? 0x24 : 0x1C;
  std::string volume;
  // The volume's size, 17 bytes: four 4-byte fields and an empty label, a lone NUL at offset 0x10.
  Put32(volume, 0x11);
  Put32(volume, 3);
  Put32(volume, 0);
  Put32(volume, 0x10);
  volume.push_back('\0');
  std::string body = volume;
  // Offsets count from the start of LinkInfo, not of the body, hence the header size in the sum.
  // For the base "C:\a.exe" without Unicode: 28 + 17 = 45, and the suffix then starts at 45 + 9 =
  // 54.
  const uint32_t baseOffset = headerSize + static_cast<uint32_t>(body.size());
  body += base + '\0';
  const uint32_t suffixOffset = headerSize + static_cast<uint32_t>(body.size());
  // An empty suffix still gets its NUL, so its offset points at an empty string inside LinkInfo.
  body += suffix + '\0';
  uint32_t unicodeBaseOffset = 0, unicodeSuffixOffset = 0;
  // Both Unicode strings are written even if one is empty, since the longer header has an offset
  // for both.
  if (unicode) {
    unicodeBaseOffset = headerSize + static_cast<uint32_t>(body.size());
    PutUnicode(body, unicodeBase);
    unicodeSuffixOffset = headerSize + static_cast<uint32_t>(body.size());
    PutUnicode(body, unicodeSuffix);
  }
  std::string out;
  Put32(out, headerSize + static_cast<uint32_t>(body.size()));
  Put32(out, headerSize);
  Put32(out, 1);  // VolumeIDAndLocalBasePath
  // The volume comes first in the body, so its offset is the header's size.
  Put32(out, headerSize);
  Put32(out, baseOffset);
  // Zero stands for no network location; the tests here cover local paths.
  Put32(out, 0);
  Put32(out, suffixOffset);
  if (unicode) {
    Put32(out, unicodeBaseOffset);
    Put32(out, unicodeSuffixOffset);
  }
  return out + body;
}

// The count is in UTF-16 units, not bytes, and no NUL follows: "Acme" is 04 00 and eight bytes. A
// NUL inside the text is counted like another character, which one case below relies on.
std::string CountedUnicode(const std::u16string& text) {
  std::string out;
  Put16(out, static_cast<uint32_t>(text.size()));
  PutUnicode(out, text, false);
  return out;
}

// An item's size includes its own two bytes, so 18 bytes of data give 20. A reader steps from item
// to item by this size.
std::string Item(const std::string& data) {
  std::string out;
  Put16(out, static_cast<uint32_t>(data.size() + 2));
  return out + data;
}

// Both ids contain a zero byte, so their length of 16 is given; otherwise they would be cut there.
const std::string kMyComputer("\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 16);
const std::string kControlPanel("\x20\x20\xEC\x21\xEA\x3A\x69\x10\xA2\xDD\x08\x00\x2B\x30\x30\x9D", 16);

// A file entry item: its short name, and a version 9 extension block with
// the long name.
std::string FileEntry(const std::string& shortName, const std::u16string& longName, bool folder) {
  std::string data;
  data.push_back(static_cast<char>(folder ? 0x31 : 0x32));
  data.push_back('\0');
  Put32(data, 0);                 // size
  Put32(data, 0);                 // date and time
  Put16(data, folder ? 0x10 : 0x20);
  data += shortName + '\0';
  // The extension block starts at an even offset. "PROGRA~1" with its NUL after 12 fixed bytes
  // makes 21, padded to 22; the item's two size bytes keep it even, at 24.
  if (data.size() % 2) data.push_back('\0');
  std::string block;
  // A placeholder, because the size depends on the long name and is known once the block is
  // complete.
  Put16(block, 0);  // size, set below
  Put16(block, 9);
  Put32(block, 0xBEEF0004);
  Put32(block, 0);                // created
  Put32(block, 0);                // accessed
  Put16(block, 0x2E);             // identifier
  Put16(block, 0);                // unknown
  block += std::string(8, '\0');  // file reference
  block += std::string(8, '\0');  // unknown
  Put16(block, 0);                // long string size
  Put32(block, 0);                // version 9
  Put32(block, 0);                // version 8
  // The long name starts 46 bytes into this block, against 20 in WineFileEntry's, so a reader
  // cannot use one fixed position for both layouts.
  PutUnicode(block, longName);
  // Left at 0, unlike in WineFileEntry, and the cases still expect the long names from such an
  // item.
  Put16(block, 0);                // first extension's offset
  // The size counts the whole block, this field and the trailing offset included: for "Program
  // Files", 46 + 28 + 2 = 76. It goes in low byte first, as Put16 would write it.
  block[0] = static_cast<char>(block.size() & 0xFF);
  block[1] = static_cast<char>(block.size() >> 8);
  return Item(data + block);
}

// A file entry item as Wine's shell writes it: the short name as the ANSI
// code page has it ("?" for what it cannot write), then a block of Wine's own
// layout with the Unicode name, no version and no signature.
std::string WineFileEntry(const std::string& ansiName, const std::u16string& name, bool folder) {
  std::string data;
  data.push_back(static_cast<char>(folder ? 0x31 : 0x32));
  data.push_back('\0');
  Put32(data, 0);  // size
  Put32(data, 0);  // date and time
  Put16(data, folder ? 0x10 : 0x20);
  data += ansiName + '\0';
  if (data.size() % 2) data.push_back('\0');
  std::string block;
  Put16(block, 0);                // size, set below
  // These six bytes lie where FileEntry has its version and signature. Being zero, they leave a
  // reader nothing to recognise the block by except its place in the item.
  block += std::string(6, '\0');  // no version, no signature
  block += std::string(8, '\0');  // dates and times
  block += std::string(4, '\0');
  PutUnicode(block, name);
  Put16(block, static_cast<uint32_t>(data.size() + 2));  // the block's offset in the item
  block[0] = static_cast<char>(block.size() & 0xFF);
  block[1] = static_cast<char>(block.size() >> 8);
  return Item(data + block);
}

// The leading size covers the items and the closing zero but not itself, so an empty list would be
// 02 00 00 00.
std::string IdList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += item;
  // An item of size 0 ends the list.
  Put16(list, 0);
  std::string out;
  Put16(out, static_cast<uint32_t>(list.size()));
  return out + list;
}

std::string MyComputerItem() { return Item(std::string("\x1F\x50", 2) + kMyComputer); }
// Nineteen zero bytes fill the item up behind the drive's text: with "C:\" it has 1 + 3 + 19 bytes
// of data, 25 with its size.
std::string DriveItem(const std::string& drive) { return Item("\x2F" + drive + std::string(19, '\0')); }

// The declared 0x314 (788) bytes are 4 + 4 + 260 + 520: size, signature and two fixed fields of
// 260 characters. Either text may be empty, which leaves its field all zeros.
std::string EnvBlock(const std::string& ansi, const std::u16string& unicode) {
  std::string out;
  Put32(out, 0x314);
  Put32(out, 0xA0000001);
  std::string a = ansi;
  // Pads with NULs, but would also cut a longer text. Texts have to stay under 260 characters to
  // keep a NUL at their end; the same goes for the Unicode field below.
  a.resize(260, '\0');
  out += a;
  std::string u;
  PutUnicode(u, unicode);
  u.resize(520, '\0');
  return out + u;
}

// As long as the environment block but with another signature and no content, so the cases that
// expect Advertised rest on the block being there and not on an id in it.
std::string DarwinBlock() {
  std::string out;
  Put32(out, 0x314);
  Put32(out, 0xA0000006);
  return out + std::string(0x314 - 8, '\0');
}

// A block size of 0, which ends the blocks.
std::string Terminal() { return std::string(4, '\0'); }

// For messages: characters outside ASCII become "?", so different texts can look alike. The tests
// therefore compare the wide strings themselves.
std::string ToUtf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "?";
  return out;
}

TEST(ShellLinkFile, TheTargetIsTakenAsTheShellTakesIt) {
  // The strings carry no tags; a reader knows them by the flags and by this order: name, relative
  // path, working folder, arguments, icon. Swapping two here would swap their meaning.
  const std::string strings = CountedUnicode(u"Acme") + CountedUnicode(u"..\\Acme\\a.exe") +
                              CountedUnicode(u"C:\\Work") + CountedUnicode(u"/tray \"x y\"") +
                              CountedUnicode(u"%SystemRoot%\\a.ico");
  const uint32_t allStrings = f::kHasName | f::kHasRelativePath | f::kHasWorkingDir | f::kHasArguments |
                              f::kHasIconLocation | f::kIsUnicode;
  const std::string pathItems =
      IdList({MyComputerItem(), DriveItem("C:\\"), FileEntry("PROGRA~1", u"Program Files", true),
              FileEntry("LONGNA~1.EXE", u"long name.exe", false)});
  // Most of the table is about precedence: the same path sources are combined and the expected
  // path shows which one won. In the case with NULs, the count of 7 for "/x", NUL, "junk" makes
  // the reader take all 14 bytes, or the next part would be read from the wrong place, while the
  // result stops at "/x".
  const struct {
    const char* what;
    std::string bytes;
    EnvironmentBlock environment;
    ShortcutLink::Target target;
    std::wstring path, arguments, workingDirectory;
  } kCases[] = {
      {"LinkInfo's ANSI local path alone (as the scan test plants it)",
       Header(f::kHasLinkInfo) + LinkInfo("C:\\Gone\\a.exe", "") + Terminal(), EnvironmentBlock::Used,
       ShortcutLink::Target::FileSystem, L"C:\\Gone\\a.exe", L"", L""},
      {"the base path joined with the common suffix",
       Header(f::kHasLinkInfo) + LinkInfo("C:\\Tools", "bin\\t.exe") + Terminal(), EnvironmentBlock::Used,
       ShortcutLink::Target::FileSystem, L"C:\\Tools\\bin\\t.exe", L"", L""},
      {"the Unicode paths over the ANSI ones",
       Header(f::kHasLinkInfo) + LinkInfo("C:\\??", "", u"C:\\\u00C4rger\\\u0436.exe") + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\\u00C4rger\\\u0436.exe", L"", L""},
      {"ANSI text as Windows-1252", Header(f::kHasLinkInfo) + LinkInfo("C:\\\x80\xE4.exe", "") + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\\u20AC\u00E4.exe", L"", L""},
      {"every string, arguments and working folder kept as stored",
       Header(f::kHasLinkInfo | allStrings) + LinkInfo("C:\\Acme\\a.exe", "") + strings + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\Acme\\a.exe", L"/tray \"x y\"", L"C:\\Work"},
      {"a string up to its first NUL, as the shell hands it over (Wine counts the NUL in)",
       Header(f::kHasLinkInfo | f::kHasArguments | f::kHasWorkingDir | f::kIsUnicode) + LinkInfo("C:\\a.exe", "") +
           CountedUnicode(std::u16string(u"C:\\W\0", 5)) + CountedUnicode(std::u16string(u"/x\0junk", 7)) + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\a.exe", L"/x", L"C:\\W"},
      {"ANSI strings", Header(f::kHasLinkInfo | f::kHasArguments) + LinkInfo("C:\\a.exe", "") + std::string("\x03\x00-x1", 5) + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\a.exe", L"-x1", L""},
      {"the item list's path by the long names", Header(f::kHasTargetIdList) + pathItems + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\Program Files\\long name.exe", L"", L""},
      {"LinkInfo over the item list",
       Header(f::kHasTargetIdList | f::kHasLinkInfo) + pathItems + LinkInfo("C:\\Other\\o.exe", "") + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\Other\\o.exe", L"", L""},
      {"ForceNoLinkInfo: the item list",
       Header(f::kHasTargetIdList | f::kHasLinkInfo | f::kForceNoLinkInfo) + pathItems +
           LinkInfo("C:\\Other\\o.exe", "") + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\Program Files\\long name.exe", L"", L""},
      {"a Control Panel item: no file-system target",
       Header(f::kHasTargetIdList | f::kHasArguments | f::kIsUnicode) +
           IdList({Item(std::string("\x1F\x50", 2) + kControlPanel)}) + CountedUnicode(u"x") + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::ShellItem, L"", L"x", L""},
      {"no target at all", Header(0) + Terminal(), EnvironmentBlock::Used, ShortcutLink::Target::ShellItem, L"", L"",
       L""},
      {"the environment block's target, unexpanded, where the shell uses it",
       Header(f::kHasLinkInfo | f::kHasExpString) + LinkInfo("C:\\Program Files\\a.exe", "") +
           EnvBlock("%ProgramFiles%\\ansi.exe", u"%ProgramFiles%\\a.exe") + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"%ProgramFiles%\\a.exe", L"", L""},
      {"its ANSI target when the Unicode one is empty",
       Header(f::kHasExpString) + EnvBlock("%WINDIR%\\a.exe", u"") + Terminal(), EnvironmentBlock::Used,
       ShortcutLink::Target::FileSystem, L"%WINDIR%\\a.exe", L"", L""},
      {"the block ignored as Wine's shell ignores it: LinkInfo's path",
       Header(f::kHasLinkInfo | f::kHasExpString) + LinkInfo("C:\\Program Files\\a.exe", "") +
           EnvBlock("", u"%ProgramFiles%\\a.exe") + Terminal(),
       EnvironmentBlock::Ignored, ShortcutLink::Target::FileSystem, L"C:\\Program Files\\a.exe", L"", L""},
      {"ignored with nothing else: no target",
       Header(f::kHasExpString) + EnvBlock("", u"%ProgramFiles%\\a.exe") + Terminal(),
       EnvironmentBlock::Ignored, ShortcutLink::Target::ShellItem, L"", L"", L""},
      {"a block not flagged is not used",
       Header(f::kHasLinkInfo) + LinkInfo("C:\\a.exe", "") + EnvBlock("", u"%X%\\b.exe") + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\a.exe", L"", L""},
      {"advertised by the header's flag",
       Header(f::kHasLinkInfo | f::kHasDarwinId) + LinkInfo("C:\\a.exe", "") + DarwinBlock() + Terminal(),
       EnvironmentBlock::Used, ShortcutLink::Target::Advertised, L"", L"", L""},
      {"advertised by the Darwin block", Header(f::kHasLinkInfo) + LinkInfo("C:\\a.exe", "") + DarwinBlock(),
       EnvironmentBlock::Used, ShortcutLink::Target::Advertised, L"", L"", L""},
      {"a damaged block after the strings ends the blocks, not the shortcut",
       Header(f::kHasLinkInfo) + LinkInfo("C:\\a.exe", "") + std::string("\xFF\x00\x00\x00\x01\x00\x00\xA0", 8),
       EnvironmentBlock::Used, ShortcutLink::Target::FileSystem, L"C:\\a.exe", L"", L""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const ShortcutLink link = ShortcutFromShellLink(c.bytes, c.environment);
    EXPECT_EQ(link.target, c.target) << ToUtf8(link.error);
    // Compared inside EXPECT_TRUE so that the message can show the path through ToUtf8.
    EXPECT_TRUE(link.path == c.path) << ToUtf8(link.path);
    // Shows expected and actual text side by side on failure. It is the weaker check, as a
    // Cyrillic letter and a real "?" are equal here.
    EXPECT_EQ(ToUtf8(link.path), ToUtf8(c.path));
    EXPECT_TRUE(link.path == c.path);
    EXPECT_TRUE(link.arguments == c.arguments) << ToUtf8(link.arguments);
    EXPECT_TRUE(link.workingDirectory == c.workingDirectory) << ToUtf8(link.workingDirectory);
    // No error is expected even without a file-system target or after a damaged block: those are
    // answers, not failures.
    EXPECT_TRUE(link.error.empty()) << ToUtf8(link.error);
  }
}

// A target outside the ANSI code page: stored in ANSI it has a "?" for each
// character the code page cannot write (what Wine's shell writes to LinkInfo
// and hands over from GetPath); the item list names it by Unicode long names,
// which is the path then, as refcheck.exe reads it through GetIDList.
TEST(ShellLinkFile, AnAnsiPathWithReplacementMarksGivesWayToTheItemList) {
  // Six Cyrillic letters follow "Zq", which is why the ANSI forms below have six marks.
  const std::u16string folder = u"Zq\u0413\u043E\u0442\u043E\u0432\u043E";
  const std::wstring full = L"C:\\Zq\u0413\u043E\u0442\u043E\u0432\u043E\\ZqGone.exe";
  const std::string wineItems = IdList({MyComputerItem(), DriveItem("C:\\"),
                                        WineFileEntry("Zq??????", folder, true),
                                        WineFileEntry("ZqGone.exe", u"ZqGone.exe", false)});
  // The short names have no marks here, so the full path can come from nowhere but the long names
  // in the extension blocks.
  const std::string windowsItems = IdList({MyComputerItem(), DriveItem("C:\\"),
                                           FileEntry("ZQ8D2A~1", folder, true),
                                           FileEntry("ZQGONE.EXE", u"ZqGone.exe", false)});
  // The Unicode name has the marks too, so the list knows no more than LinkInfo does.
  const std::string markedItems = IdList({MyComputerItem(), DriveItem("C:\\"),
                                          WineFileEntry("Zq??????", u"Zq??????", true),
                                          WineFileEntry("ZqGone.exe", u"ZqGone.exe", false)});
  const std::string ansi = "C:\\Zq??????\\ZqGone.exe";
  const struct {
    const char* what;
    std::string bytes;
    std::wstring path;
  } kCases[] = {
      {"Wine's shortcut: LinkInfo in ANSI, the item list in Wine's layout",
       Header(f::kHasTargetIdList | f::kHasLinkInfo) + wineItems + LinkInfo(ansi, "") + Terminal(), full},
      {"Windows' item list", Header(f::kHasTargetIdList | f::kHasLinkInfo) + windowsItems + LinkInfo(ansi, "") + Terminal(),
       full},
      {"Wine's item list alone", Header(f::kHasTargetIdList) + wineItems + Terminal(), full},
      {"no item list: the marks stay, and nothing is judged of it",
       Header(f::kHasLinkInfo) + LinkInfo(ansi, "") + Terminal(), L"C:\\Zq??????\\ZqGone.exe"},
      {"marks in the item list too: LinkInfo's path",
       Header(f::kHasTargetIdList | f::kHasLinkInfo) + markedItems + LinkInfo(ansi, "") + Terminal(),
       L"C:\\Zq??????\\ZqGone.exe"},
      {"a \\\\?\\ prefix is no mark: LinkInfo's path",
       Header(f::kHasTargetIdList | f::kHasLinkInfo) + wineItems + LinkInfo("\\\\?\\C:\\Zq\\ZqGone.exe", "") +
           Terminal(),
       L"\\\\?\\C:\\Zq\\ZqGone.exe"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // None of these shortcuts has an environment block; Ignored is the setting the table above
    // uses for Wine's shell.
    const ShortcutLink link = ShortcutFromShellLink(c.bytes, EnvironmentBlock::Ignored);
    EXPECT_EQ(link.target, ShortcutLink::Target::FileSystem) << ToUtf8(link.error);
    EXPECT_TRUE(link.path == c.path) << ToUtf8(link.path);
  }
}

// Goes to ParseShellLink directly, to look at the fields of ShellLinkData. Working folder and
// arguments are not flagged, so the icon location follows the relative path at once; a reader that
// expected the missing strings would take the wrong text.
TEST(ShellLinkFile, OtherStringsAreReadToo) {
  const std::string bytes = Header(f::kHasName | f::kHasRelativePath | f::kHasIconLocation | f::kIsUnicode) +
                            CountedUnicode(u"Acme") + CountedUnicode(u"..\\a.exe") + CountedUnicode(u"a.ico") +
                            Terminal();
  ShellLinkData data;
  std::wstring error;
  // ASSERT, because the fields mean nothing if parsing failed.
  ASSERT_TRUE(ParseShellLink(bytes, data, error)) << ToUtf8(error);
  EXPECT_TRUE(data.name == L"Acme");
  EXPECT_TRUE(data.relativePath == L"..\\a.exe");
  EXPECT_TRUE(data.iconLocation == L"a.ico");
}

TEST(ShellLinkFile, DamagedFilesAreUnreadableWithTheReason) {
  std::string badClsid = Header(0);
  // The first byte of the class id, right behind the 4-byte size; the rest of the header stays
  // valid.
  badClsid[4] = '\x02';
  std::string linkInfoPastEnd = Header(f::kHasLinkInfo) + LinkInfo("C:\\a.exe", "");
  // The fifth field of LinkInfo, at 16, holds the local path's offset. It changes from 45 to 127,
  // while LinkInfo is 55 bytes long.
  linkInfoPastEnd[0x4C + 16] = '\x7F';  // the local path's offset past LinkInfo's end
  std::string noNul = Header(f::kHasLinkInfo) + LinkInfo("C:\\a.exe", "");
  noNul.resize(noNul.size() - 2);  // the base path's and the suffix's NULs gone with LinkInfo's tail
  // The size is set to match the shortened part, 53 instead of 55. Otherwise LinkInfo would be
  // longer than the file and be refused as cut short before the missing NUL mattered. One byte is
  // enough, as the value is below 256.
  noNul[0x4C] = static_cast<char>(noNul.size() - 0x4C);
  // The error is a piece of the message, not the whole of it. The sizes in the cases claim more
  // than is there, such as an item list of 0x7FFF bytes with three present, or less than is
  // possible, such as a LinkInfo of 8 bytes.
  const struct {
    const char* what;
    std::string bytes;
    const wchar_t* error;
  } kCases[] = {
      {"empty", "", L"not a shell link"},
      {"text", "[InternetShortcut]\r\nURL=http://example.com/\r\n", L"not a shell link"},
      {"a header of another size", "\x50" + Header(0).substr(1), L"not a shell link"},
      {"another class", badClsid, L"not a shell link"},
      {"an item list longer than the file", Header(f::kHasTargetIdList) + "\xFF\x7F" + "abc", L"item list is cut short"},
      {"LinkInfo longer than the file", Header(f::kHasLinkInfo) + std::string("\x00\x01\x00\x00", 4) + std::string(20, '\0'),
       L"LinkInfo is cut short"},
      {"LinkInfo smaller than its header", Header(f::kHasLinkInfo) + std::string("\x08\x00\x00\x00", 4) + std::string(20, '\0'),
       L"LinkInfo is cut short"},
      {"a local path's offset past LinkInfo", linkInfoPastEnd, L"local path runs past its end"},
      {"a local path without its NUL", noNul, L"runs past its end"},
      {"a string longer than the file", Header(f::kHasArguments | f::kIsUnicode) + "\xFF\xFF" + "ab",
       L"the arguments is cut short"},
      {"a string's count cut", Header(f::kHasName) + "\x01", L"the name is cut short"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const ShortcutLink link = ShortcutFromShellLink(c.bytes, EnvironmentBlock::Used);
    EXPECT_EQ(link.target, ShortcutLink::Target::Unreadable);
    EXPECT_NE(link.error.find(c.error), std::wstring::npos) << ToUtf8(link.error);
    // A refused file must not hand over a path read before the damage was met.
    EXPECT_TRUE(link.path.empty());
  }
}

// Every cut of a shortcut with every part: unreadable up to the end of its
// strings, the same shortcut after (the blocks are read while whole), and
// never a read past the bytes given (the sanitizers watch).
TEST(ShellLinkFile, EveryCutIsToldOrReadNeverOverrun) {
  const std::string strings = CountedUnicode(u"Acme") + CountedUnicode(u"C:\\Work") + CountedUnicode(u"/x");
  // Ends with the last string, so its length is the point from which a cut file has to be
  // readable. LinkInfo has Unicode paths here, so cuts also fall within the longer header and its
  // added strings.
  const std::string body =
      Header(f::kHasTargetIdList | f::kHasLinkInfo | f::kHasName | f::kHasWorkingDir | f::kHasArguments |
             f::kIsUnicode | f::kHasExpString) +
      IdList({MyComputerItem(), DriveItem("C:\\"), FileEntry("A~1", u"Acme", true)}) +
      LinkInfo("C:\\Acme\\a.exe", "", u"C:\\Acme\\a.exe") + strings;
  // The environment block and the terminator are the part that may be missing: 788 + 4 bytes.
  const std::string full = body + EnvBlock("", u"%X%\\a.exe") + Terminal();
  // Starts with an empty file and stops one byte short of the whole, which is checked after the
  // loop.
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    // A copy of exactly `length` bytes, so that a read past it is caught.
    const std::vector<char> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    const ShortcutLink link =
        ShortcutFromShellLink(std::string_view(cut.data(), cut.size()), EnvironmentBlock::Used);
    // A cut at exactly body.size() has its strings whole and no blocks at all, and already counts
    // as readable.
    if (length < body.size()) {
      EXPECT_EQ(link.target, ShortcutLink::Target::Unreadable);
      EXPECT_FALSE(link.error.empty());
    } else {
      // The path is left out of the comparison, since it depends on the cut: LinkInfo's path
      // without the environment block, the block's own once it can be used.
      EXPECT_EQ(link.target, ShortcutLink::Target::FileSystem);
      EXPECT_TRUE(link.arguments == L"/x");
    }
  }
  // With the block whole, its target wins over LinkInfo's C:\Acme\a.exe and stays unexpanded.
  EXPECT_TRUE(ShortcutFromShellLink(full, EnvironmentBlock::Used).path == L"%X%\\a.exe");
}

}  // namespace
}  // namespace host
