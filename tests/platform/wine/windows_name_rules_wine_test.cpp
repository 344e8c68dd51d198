// Windows' name rules (platform/windows_name_rules.h) against what the
// system answers, under Wine in both prefixes: the sides of the seam that
// answer without Windows take these rules for Windows' own, so each must give
// the system's answer for every row.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "platform/windows_name_rules.h"
#include "support/scratch_win.h"

namespace {

using scratch::Narrow;
using scratch::U16;

const std::wstring kFolder = std::wstring(L"C:\\") + scratch::kTag + L"-names";
const std::wstring kMissingFolder = std::wstring(L"C:\\") + scratch::kTag + L"-names-missing";

struct Answer {
  DWORD attributes;
  DWORD error;
};

Answer AttributesOf(const std::wstring& path) {
  SetLastError(0);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return Answer{attributes, attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0};
}

TEST(WindowsNameRulesOnWine, DeviceNamesAreTheNamesWindowsTakesForDevices) {
  using RtlIsDosDeviceNameFn = ULONG(WINAPI*)(PCWSTR);
  const auto isDosDevice = reinterpret_cast<RtlIsDosDeviceNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
  ASSERT_NE(isDosDevice, nullptr);
  scratch::Files files;
  ASSERT_TRUE(files.Folder(kFolder));
  const wchar_t* names[] = {
      L"nul",  L"NUL",  L"nul.txt", L"nul.",   L"nul ",    L" nul",    L"nul .txt", L"nul:",
      L"nul:.txt", L"nul.t:x", L"nul..x", L"con",  L"prn",    L"aux",     L"con.x.y",  L"conin$",
      L"conout$",  L"com0",    L"com1",   L"com5", L"com9",   L"com10",   L"lpt0",     L"lpt1",
      L"lpt9",     L"clock$",  L"nulx",   L"nu",   L"nul\x00a0",
      // Windows documents COM and LPT with a superscript digit as devices
      // (DeviceNames::kReserved); Wine reads them as names, and so does the
      // rule for the emulations.
      L"COM\x00b9", L"COM\x00b2", L"LPT\x00b3"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(Narrow(name));
    const bool device = platform::IsDosDeviceName(U16(name));
    EXPECT_EQ(isDosDevice((kFolder + L"\\" + name).c_str()) != 0, device);
    // A device is there in every existing folder, as a file; in a folder that
    // is not there, nothing is.
    const Answer inFolder = AttributesOf(kFolder + L"\\" + name);
    if (device) {
      EXPECT_EQ(inFolder.attributes, DWORD{FILE_ATTRIBUTE_ARCHIVE});
    } else {
      EXPECT_EQ(inFolder.attributes, INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_EQ(AttributesOf(kMissingFolder + L"\\" + name).error, DWORD{ERROR_PATH_NOT_FOUND});
  }
}

TEST(WindowsNameRulesOnWine, ReservedCharactersMakeEveryPathThroughThemInvalid) {
  scratch::Files files;
  ASSERT_TRUE(files.Folder(kFolder));
  std::wstring characters = L"<>\"|?*:#%&'+,;=@[]^`{}~ .$!\x00e4\x007f";
  for (wchar_t c = 1; c < 32; ++c) characters += c;
  for (const wchar_t c : characters) {
    SCOPED_TRACE(static_cast<int>(c));
    const std::wstring name = std::wstring(L"a") + c + L"b";
    const Answer last = AttributesOf(kFolder + L"\\" + name);
    const Answer onTheWay = AttributesOf(kFolder + L"\\" + name + L"\\x.exe");
    EXPECT_EQ(last.attributes, INVALID_FILE_ATTRIBUTES);
    if (platform::IsReservedInNames(c)) {
      EXPECT_EQ(last.error, DWORD{ERROR_INVALID_NAME});
      EXPECT_EQ(onTheWay.error, DWORD{ERROR_INVALID_NAME});
    } else {
      // A ":" names a stream that is not there; the rest are plain names.
      EXPECT_EQ(last.error, DWORD{ERROR_FILE_NOT_FOUND});
      EXPECT_EQ(onTheWay.error, DWORD{ERROR_PATH_NOT_FOUND});
    }
  }
}

TEST(WindowsNameRulesOnWine, NamesAreTrimmedAsTheRulesTrimThem) {
  const wchar_t* names[] = {L"a", L"a.", L"a..", L"a...", L"a. ", L"a .", L"a ", L"x. .", L".x.", L"a.b.", L"a . ."};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(Narrow(name));
    wchar_t full[MAX_PATH];
    ASSERT_NE(GetFullPathNameW((std::wstring(L"C:\\") + name + L"\\x").c_str(), MAX_PATH, full, nullptr), 0u);
    EXPECT_EQ(U16(full), u"C:\\" + std::u16string(platform::TrimFolderName(U16(name))) + u"\\x");
    ASSERT_NE(GetFullPathNameW((std::wstring(L"C:\\d\\") + name).c_str(), MAX_PATH, full, nullptr), 0u);
    EXPECT_EQ(U16(full), u"C:\\d\\" + std::u16string(platform::TrimLastName(U16(name))));
  }
}

TEST(WindowsNameRulesOnWine, TheShellsPathFunctionsAnswerAsTheRulesSay) {
  const wchar_t* texts[] = {L"a",        L"a/b",          L"a\\b",      L"a:b",         L"",
                            L"a b",      L"\\\\server",   L"\\\\s\\x",  L"\\\\?\\C:\\x", L"\\\\.\\pipe\\x",
                            L"\\\\?\\UNC\\s\\x", L"//server/share", L"\\??\\C:\\x", L"\\x",   L"x\\\\y"};
  for (const wchar_t* text : texts) {
    SCOPED_TRACE(Narrow(text));
    EXPECT_EQ(PathIsFileSpecW(text) != FALSE, platform::HoldsNoDriveOrBackslash(U16(text)));
    // None of these begins with a drive, so the text alone decides.
    EXPECT_EQ(PathIsNetworkPathW(text) != FALSE, platform::BeginsAsNetworkPath(U16(text)));
  }
  const wchar_t* lines[] = {L"a b",      L"a  b", L"\"a b\" c", L"a\tb", L"\"a b", L"a\"b c\" d",
                            L"",         L" a",   L"a",         L"\"C:\\a b\\x.exe\" -q /r"};
  for (const wchar_t* line : lines) {
    SCOPED_TRACE(Narrow(line));
    const std::u16string text = U16(line);
    EXPECT_EQ(PathGetArgsW(line) - line, platform::ArgumentsOf(text.c_str()) - text.c_str());
  }
}

// PathFindOnPathW searches only for a name without a drive or a backslash:
// "system32/notepad.exe" is found below the Windows folder,
// "system32\notepad.exe" is not searched for.
TEST(WindowsNameRulesOnWine, OnlyANameWithoutDriveOrBackslashIsSearchedForOnThePath) {
  const wchar_t* names[] = {L"notepad.exe", L"system32/notepad.exe", L"system32\\notepad.exe",
                            L"C:notepad.exe", L"./notepad.exe"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(Narrow(name));
    wchar_t buffer[1040];
    lstrcpyW(buffer, name);
    EXPECT_EQ(PathFindOnPathW(buffer, nullptr) != FALSE, platform::HoldsNoDriveOrBackslash(U16(name)));
  }
}

// SearchPathW adds the default extension to a name whose last name has no
// dot, whatever the folders on the way hold.
TEST(WindowsNameRulesOnWine, TheDefaultExtensionGoesToANameWithoutADot) {
  scratch::Files files;
  const std::wstring folder = kFolder + L".d";
  ASSERT_TRUE(files.File(folder + L"\\tool.exe"));
  const std::wstring names[] = {folder + L"\\tool", folder + L"/tool", folder + L"\\tool.exe", L"notepad",
                                L"notepad.", L"system32\\notepad"};
  for (const std::wstring& name : names) {
    SCOPED_TRACE(Narrow(name));
    wchar_t found[MAX_PATH];
    const bool searched = SearchPathW(nullptr, name.c_str(), L".exe", MAX_PATH, found, nullptr) != 0;
    const std::u16string completed = platform::WithDefaultExtension(U16(name), u".exe");
    const bool named = completed.size() > 4 && completed.compare(completed.size() - 4, 4, u".exe") == 0;
    EXPECT_EQ(searched, named);
  }
}

}  // namespace
