// What the Wine tests of the places plant, and take away again: files under
// a scratch folder of their own (shortcuts made through the shell's own
// IShellLinkW + IPersistFile::Save, task definition files, plain files), and
// what each planted file was, to prove a reader left it as it was.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/scratch_win.h"

namespace places_test {

// A folder of the test's own under the temporary folder, removed with all it
// holds at the end (and first, should an interrupted run have left it).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    std::wstring base(temp, GetTempPathW(MAX_PATH, temp));
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    path_ = base + L"\\" + scratch::kTag + L"-" + name;
    scratch::RemoveTree(path_);
    ok_ = files_.Folder(path_);
  }
  ~ScratchFolder() { scratch::RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return ok_; }
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& below) const { return path_ + L"\\" + below; }

 private:
  scratch::Files files_;
  std::wstring path_;
  bool ok_ = false;
};

// Makes the folders a path needs below an existing one.
inline bool MakeParents(const std::wstring& path) {
  const size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos || cut < 3) return true;
  const std::wstring parent = path.substr(0, cut);
  if (GetFileAttributesW(parent.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  return MakeParents(parent) && CreateDirectoryW(parent.c_str(), nullptr);
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  if (!MakeParents(path)) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

inline std::string Utf16LeWithMark(const std::wstring& text) {
  std::string bytes("\xFF\xFE");
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

inline std::string Utf8(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &out[0], n, nullptr, nullptr);
  return out;
}

// A shortcut saved by the shell's own shortcut object. COM must be up on this
// thread. An empty target with idList set makes a shortcut to a shell item.
struct ShortcutFields {
  std::wstring target = {};
  std::wstring arguments = {};
  std::wstring workingDirectory = {};
};

inline bool SaveShortcut(const std::wstring& file, const ShortcutFields& fields, PCIDLIST_ABSOLUTE idList = nullptr) {
  if (!MakeParents(file)) return false;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  bool ok = idList ? SUCCEEDED(link->SetIDList(idList)) : SUCCEEDED(link->SetPath(fields.target.c_str()));
  if (ok && !fields.arguments.empty()) ok = SUCCEEDED(link->SetArguments(fields.arguments.c_str()));
  if (ok && !fields.workingDirectory.empty()) ok = SUCCEEDED(link->SetWorkingDirectory(fields.workingDirectory.c_str()));
  IPersistFile* persist = nullptr;
  ok = ok && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
  ok = ok && SUCCEEDED(persist->Save(file.c_str(), TRUE));
  if (persist) persist->Release();
  link->Release();
  return ok;
}

// A shortcut to the "Computer" shell item, which has no file-system path.
inline bool SaveShellItemShortcut(const std::wstring& file) {
  PIDLIST_ABSOLUTE computer = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer))) return false;
  const bool ok = SaveShortcut(file, {}, computer);
  CoTaskMemFree(computer);
  return ok;
}

// A shortcut written field by field as the shell link format lays it out,
// for what the shell link object cannot be asked to write here: the header
// with the given flags (IsUnicode added), no item list and no link info, one
// extra data block of 0x314 bytes holding `text` twice (ANSI, then UTF-16),
// and the terminal block.
inline bool SaveLinkWithBlock(const std::wstring& file, uint32_t flags, uint32_t signature, const std::wstring& text) {
  std::string bytes(0x4C, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  put32(0, 0x4C);                          // HeaderSize
  const GUID shellLink = CLSID_ShellLink;  // LinkCLSID {00021401-0000-0000-C000-000000000046}
  std::memcpy(&bytes[4], &shellLink, 16);
  put32(0x14, flags | SLDF_UNICODE);  // LinkFlags
  put32(0x3C, SW_SHOWNORMAL);         // ShowCommand
  std::string block(0x314, '\0');
  const uint32_t size = 0x314;
  std::memcpy(&block[0], &size, 4);
  std::memcpy(&block[4], &signature, 4);
  for (size_t i = 0; i < text.size() && i < MAX_PATH - 1; ++i) {
    block[8 + i] = static_cast<char>(text[i]);
    const wchar_t c = text[i];
    std::memcpy(&block[8 + MAX_PATH + 2 * i], &c, 2);
  }
  bytes += block;
  bytes += std::string(4, '\0');  // TerminalBlock
  return WriteBytes(file, bytes);
}

// An installer's advertised shortcut: HasDarwinID and the Darwin block with
// the component's descriptor.
inline bool SaveAdvertisedShortcut(const std::wstring& file, const std::wstring& descriptor) {
  return SaveLinkWithBlock(file, SLDF_HAS_DARWINID, EXP_DARWIN_ID_SIG, descriptor);
}

// A shortcut whose target is kept with its environment variables (as the
// shell writes a target such as %ProgramFiles%\x.exe): HasExpString and the
// environment variable block.
inline bool SaveVariableShortcut(const std::wstring& file, const std::wstring& target) {
  return SaveLinkWithBlock(file, SLDF_HAS_EXP_SZ, EXP_SZ_LINK_SIG, target);
}

// What a file was: its bytes and its creation and last-write times, the
// proof that a reader that only reads left it alone. (The last-access time
// is left out: any read may set it, and Windows may or may not keep it.)
struct FileState {
  bool exists = false;
  std::string bytes;
  FILETIME created{};
  FILETIME written{};

  bool operator==(const FileState& other) const {
    return exists == other.exists && bytes == other.bytes &&
           CompareFileTime(&created, &other.created) == 0 && CompareFileTime(&written, &other.written) == 0;
  }
};

inline FileState StateOf(const std::wstring& path) {
  FileState state;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return state;
  state.exists = true;
  FILETIME accessed{};
  GetFileTime(file, &state.created, &accessed, &state.written);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) state.bytes.append(buffer, got);
  CloseHandle(file);
  return state;
}

}  // namespace places_test
