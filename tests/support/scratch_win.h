// Files, folders and registry keys that a Wine test makes for itself and
// removes again, also when the test fails: every fixture undoes its work in
// its destructor, and clears what an earlier, interrupted run left behind
// before it starts. The one recursive folder removal of the tests is here,
// and the folders where tests make things (the temporary folder, the system
// folders).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace scratch {

// Every folder of our own carries this in its name, so leftovers are ours to
// remove whatever they hold.
constexpr const wchar_t* kTag = L"refcheck-layers-test";

inline std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  }
  return text;
}

inline std::u16string U16(const std::wstring& text) {
  return std::u16string(text.begin(), text.end());
}
// The text of the library's string type (anything with c_str() and
// GetLength()) as a wide string; a template, so that tests that only load the
// DLL need not see that type.
template <typename String>
std::wstring W(const String& text) {
  return std::wstring(text.c_str(), text.c_str() + text.GetLength());
}
inline std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

// The prefix the test runs in: "win32" (plain 32-bit Windows) or "win64" (the
// 32-bit process under WOW64). ctest says which; run by hand, the kernel is asked.
inline bool InWow64Prefix() {
  if (const char* name = std::getenv("REFCHECK_PREFIX")) return std::string(name) == "win64";
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The \\?\ form of an absolute drive path ("C:\..."), which reaches names of
// MAX_PATH characters and more; any other path as it stands.
inline std::wstring LongForm(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
  return path;
}

// Removes the folder `path` and everything below it, read-only files and
// names too long for MAX_PATH included. A folder that is not there is fine.
inline void RemoveTree(const std::wstring& path) {
  const std::wstring folder = LongForm(path);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        const std::wstring file = LongForm(child);
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// %TEMP%\name.
inline std::wstring TempPath(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  std::wstring path(temp, n);
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path + L"\\" + name;
}

inline std::wstring WindowsFolderPath() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetSystemWindowsDirectoryW(buffer, MAX_PATH));
}

// The system folder as this process sees it (syswow64 under WOW64).
inline std::wstring SystemFolderPath() {
  wchar_t buffer[MAX_PATH];
  return std::wstring(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
}

// The folder where 64-bit programs find their system files, as this 32-bit
// process reaches it: Sysnative under WOW64, the system folder otherwise.
inline std::wstring NativeSystemFolderPath() {
  return InWow64Prefix() ? WindowsFolderPath() + L"\\Sysnative" : SystemFolderPath();
}

// Writes `bytes` into the file at `path`, replacing what was there. Large
// data goes in pieces: one WriteFile of many MB is slow under Wine.
inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  DWORD written = 0;
  for (size_t at = 0; ok && at < bytes.size(); at += written) {
    const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1 << 20));
    ok = WriteFile(file, bytes.data() + at, n, &written, nullptr) && written > 0;
  }
  CloseHandle(file);
  return ok;
}

// Files and folders made one by one, removed in the reverse order of their
// making: a folder of our own (tagged, or given to Own) with everything in
// it, any other folder only when it is empty again (a system folder we had
// to make).
class Files {
 public:
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (it->folder) {
        if (it->owned || Lower(it->path).find(Lower(kTag)) != std::wstring::npos) {
          RemoveTree(it->path);
        } else {
          RemoveDirectoryW(it->path.c_str());
        }
      } else {
        DeleteFileW(it->path.c_str());
      }
    }
  }

  // A folder of the test's own whatever its name (C:\RefcheckTable): what an
  // earlier run left there is removed now, the folder with everything in it
  // at the end, after all else.
  void Own(const std::wstring& folder) {
    RemoveTree(folder);
    made_.insert(made_.begin(), {folder, true, true});
  }

  // Makes the folder and any missing parent. Returns false on failure.
  bool Folder(const std::wstring& path) {
    const size_t cut = path.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > 2 && !Exists(path.substr(0, cut))) {
      if (!Folder(path.substr(0, cut))) return false;
    }
    const bool ours = Lower(path).find(Lower(kTag)) != std::wstring::npos;
    if (ours && Exists(path) && !WasMade(path)) RemoveTree(path);  // left by an interrupted run
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      made_.push_back({path, true, false});
      return true;
    }
    return GetLastError() == ERROR_ALREADY_EXISTS;
  }

  // Makes a file holding `bytes` (and its folders), replacing a leftover.
  bool File(const std::wstring& path, const std::string& bytes = std::string()) {
    const size_t cut = path.find_last_of(L'\\');
    if (cut != std::wstring::npos && !Exists(path.substr(0, cut)) && !Folder(path.substr(0, cut))) {
      return false;
    }
    if (!WriteFileBytes(path, bytes)) return false;
    made_.push_back({path, false, false});
    return true;
  }

  bool WasMade(const std::wstring& path) const {
    for (const auto& made : made_) {
      if (Lower(made.path) == Lower(path)) return true;
    }
    return false;
  }

  static bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  struct Made {
    std::wstring path;
    bool folder;
    bool owned;  // removed whole whatever its name
  };
  std::vector<Made> made_;
};

// A folder of one test's own under %TEMP%: made fresh (whatever an earlier,
// interrupted run left in it is removed) and removed whole at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& name) : path_(TempPath(name)) {
    RemoveTree(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& Path() const { return path_; }
  // A file of `bytes` in the folder; its path.
  std::wstring Write(const std::wstring& name, const std::string& bytes) const {
    const std::wstring file = path_ + L"\\" + name;
    WriteFileBytes(file, bytes);
    return file;
  }

 private:
  std::wstring path_;
};

// One key under HKEY_LOCAL_MACHINE in one registry view (KEY_WOW64_32KEY or
// KEY_WOW64_64KEY), made fresh and deleted at the end.
class Key {
 public:
  Key(const std::wstring& path, REGSAM view) : path_(path), view_(view) {
    // A leftover of an interrupted run; below a key of our own name, with
    // whatever it holds.
    if (Lower(path_).find(Lower(kTag)) != std::wstring::npos) {
      HKEY old = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_ALL_ACCESS | view_, &old) ==
          ERROR_SUCCESS) {
        RegDeleteTreeW(old, nullptr);
        RegCloseKey(old);
      }
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), view_, 0);
    ok_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_,
                          nullptr, &key_, nullptr) == ERROR_SUCCESS;
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (ok_) RegCloseKey(key_);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), view_, 0);
  }

  bool ok() const { return ok_; }

  bool SetString(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
    return ok_ &&
           RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  bool SetDword(const wchar_t* name, DWORD value) {
    return ok_ && RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value)) == ERROR_SUCCESS;
  }

 private:
  std::wstring path_;
  REGSAM view_;
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// Keys removed in the reverse order of their making, so that a key made
// before its subkeys goes after them.
class Keys {
 public:
  Keys() = default;
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;
  ~Keys() {
    while (!keys_.empty()) keys_.pop_back();
  }
  Key& Add(const std::wstring& path, REGSAM view) {
    keys_.push_back(std::make_unique<Key>(path, view));
    return *keys_.back();
  }

 private:
  std::vector<std::unique_ptr<Key>> keys_;
};

}  // namespace scratch
