// The one seam between refcheck's portable logic and the operating system.
//
// Every question the path subsystem and the system probes ask of Windows goes
// through these functions and nothing else: the kernel's path and directory
// queries, the shell's path functions, Windows File Protection, the registry
// (read only), the WOW64 query and WinINet's connection flags.
//
// In the DLL, platform_win.cpp answers each one with the real Windows call. In
// the native build, the test platform (tests/support/test_platform.h) answers
// from an in-memory model and records every call. No portable source includes
// <windows.h>; text is UTF-16 (char16_t) on every build.
//
// The fingerprints read files through the other half of the seam, file.h
// beside this header, which is answered by the real file system on both builds.
//
// Each function documents what its callers rely on. A failing call answers the
// negative value given for it; none raises an error into the library.
#pragma once

#include <cstdint>

// <windows.h> maps these names to their W forms with macros, which would
// rename the functions below. A Windows source that needs both includes
// <windows.h> first and this header after it, and then calls the system's
// functions by their W names.
#ifdef _WIN32
#undef GetFileAttributes
#undef ExpandEnvironmentStrings
#undef GetLogicalDriveStrings
#undef GetSystemDirectory
#undef GetWindowsDirectory
#undef GetEnvironmentVariable
#undef GetSystemWow64Directory
#undef SearchPath
#undef PathFileExists
#undef PathIsFileSpec
#undef PathIsNetworkPath
#undef PathGetArgs
#undef PathFindOnPath
#undef PathSearchAndQualify
#undef RegOpenKeyEx
#undef RegQueryValueEx
#endif

namespace platform {

// MAX_PATH: the characters, NUL included, of every buffer that holds a path or
// a part of one, and the bound beyond which a text is not taken for a path.
constexpr uint32_t kMaxPath = 260;

// The longest path Windows accepts anywhere, even with the \\?\ prefix: a
// longer text names no file.
constexpr uint32_t kLongestPath = 32767;

// The longest name one element of a path can have on the file systems Windows
// mounts (NTFS, the long names of FAT, exFAT, UDF), in UTF-16 code units: no
// file or folder has a longer name.
constexpr int kLongestName = 255;

// The Windows error codes the callers tell apart.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorPathNotFound = 3;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidName = 123;
constexpr long kErrorMoreData = 234;

// --- Kernel: files, folders, environment ------------------------------------

constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kFileAttributeDirectory = 0x10u;

// GetFileAttributesW: the attribute bits, or kInvalidFileAttributes for any
// failure. `*error` is then the error the call left (GetLastError), 0 on
// success: kErrorFileNotFound when the folder holds no such entry,
// kErrorPathNotFound when a folder on the way is missing, kErrorInvalidName
// for a name no file can have, and anything else (access denied, a drive not
// ready) when the question could not be answered.
uint32_t GetFileAttributes(const char16_t* path, long* error);

// ExpandEnvironmentStringsW into `buffer` of `size` characters. Returns the
// count of characters the expansion needs, terminating NUL included, or 0 on
// failure. Variables the process does not define stay as written.
uint32_t ExpandEnvironmentStrings(const char16_t* text, char16_t* buffer, uint32_t size);

// GetLogicalDriveStringsW: the roots ("C:\", three characters each), each
// followed by a NUL; returns the count of characters written, 0 on failure.
uint32_t GetLogicalDriveStrings(uint32_t length, char16_t* buffer);

// GetSystemDirectoryW into a buffer of `size` characters; 0 on failure.
uint32_t GetSystemDirectory(char16_t* buffer, uint32_t size);

// GetSystemWindowsDirectoryW (the shared Windows folder, C:\Windows, also
// for a user of a terminal server) into a buffer of `size` characters; 0 on
// failure.
uint32_t GetWindowsDirectory(char16_t* buffer, uint32_t size);

// GetEnvironmentVariableW of this process: false when the variable is not
// defined or cannot be read. Otherwise `*length` is the value's length
// without its NUL; the value is in `buffer` only when `*length` is less than
// `size`, and the caller asks again with a larger buffer when it is not.
bool GetEnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size, uint32_t* length);

// Whether the drive of `root` ("C:\") is a network drive: GetDriveTypeW
// answering DRIVE_REMOTE.
bool IsRemoteDrive(const char16_t* root);

// GetSystemWow64DirectoryW, looked up at run time in kernel32.dll. 0 when the
// function is missing or fails (it fails on 32-bit Windows).
uint32_t GetSystemWow64Directory(char16_t* buffer, uint32_t size);

// SearchPathW with no search path (the system's default order), a file name and
// a default extension (possibly empty). Non-zero when a file is found; callers
// do not read the buffer.
uint32_t SearchPath(const char16_t* fileName, const char16_t* defaultExtension,
                    uint32_t bufferLength, char16_t* buffer);

// --- Shell path functions ---------------------------------------------------

// PathFileExistsW: true when a file or a folder exists at `path`.
bool PathFileExists(const char16_t* path);

// PathIsFileSpecW: true when `text` holds neither ':' nor '\'.
bool PathIsFileSpec(const char16_t* text);

// PathIsNetworkPathW: true when the platform takes `text` for a network path.
bool PathIsNetworkPath(const char16_t* text);

// PathGetArgsW: the text after the first blank of `text` that is not inside
// double quotes; the empty string at the end of `text` when there is none.
// Returns a pointer into `text`.
const char16_t* PathGetArgs(const char16_t* text);

// PathFindOnPathW with no further folders. `buffer` holds a name or path and
// has room for kPathSearchBufferLength characters; on success it is replaced by
// the full path found.
constexpr uint32_t kPathSearchBufferLength = 1040;
bool PathFindOnPath(char16_t* buffer);

// PathSearchAndQualifyW into a buffer of `size` characters: true and the fully
// qualified path in the buffer. Wine also answers true when that path does not
// fit, and then writes nothing: callers empty the buffer first and take it
// still empty for a failure.
bool PathSearchAndQualify(const char16_t* text, char16_t* buffer, uint32_t size);

// --- Windows File Protection ------------------------------------------------

// SfcIsFileProtected with a null RPC handle (the local machine's list): true
// when the file is listed. sfc.dll is loaded from the system folder for the
// question and freed after it, so that nothing of it is held between calls;
// where it or the function is missing, nothing is listed.
bool SfcIsFileProtected(const char16_t* path);

// --- Registry, read only ----------------------------------------------------

// An open key. 0 is "no key". kLocalMachine stands for HKEY_LOCAL_MACHINE,
// the one root the library reads: it opens keys by path and reads single
// values, and never lists a key.
using RegistryKey = uintptr_t;
constexpr RegistryKey kLocalMachine = 0x80000002u;

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;

// RegOpenKeyExW with options 0 and the access mask given. Returns the Windows
// error code; on success `*key` is an open key to be closed with RegCloseKey.
long RegOpenKeyEx(RegistryKey root, const char16_t* subKey, uint32_t access, RegistryKey* key);

// RegQueryValueExW. `data` may be null to ask only for the type and size.
// `*size` is in bytes, in and out. Returns the Windows error code.
long RegQueryValueEx(RegistryKey key, const char16_t* valueName, uint32_t* type,
                     uint8_t* data, uint32_t* size);

void RegCloseKey(RegistryKey key);

// An open key that closes itself on every way out, so no error path needs a
// RegCloseKey of its own. 0, "no key", is its empty value.
//
//     platform::UniqueRegistryKey key;
//     if (platform::RegOpenKeyEx(root, path, access, key.Put()) == kErrorSuccess) ...
class UniqueRegistryKey {
 public:
  UniqueRegistryKey() = default;
  ~UniqueRegistryKey() { Reset(); }
  UniqueRegistryKey(const UniqueRegistryKey&) = delete;
  UniqueRegistryKey& operator=(const UniqueRegistryKey&) = delete;

  // Closes the key held, if any, and gives the slot for RegOpenKeyEx to fill.
  RegistryKey* Put() {
    Reset();
    return &key_;
  }
  RegistryKey Get() const { return key_; }
  void Reset() {
    if (key_ != 0) RegCloseKey(key_);
    key_ = 0;
  }

 private:
  RegistryKey key_ = 0;
};

// --- System probes ----------------------------------------------------------

// Whether this process runs under WOW64, through IsWow64Process looked up at
// run time in the already loaded "kernel32" (no module is loaded for it).
// Returns false when the question cannot be asked (the function is missing or
// reports failure); `*isWow64` then keeps its value. A fault inside the call is
// caught: the answer is then whatever `*isWow64` holds and the result is true.
bool QueryWow64Process(bool* isWow64);

// InternetGetConnectedState with the reserved argument 0: whether the call
// returned true. `*flags` receives the connection-state flags it wrote.
bool GetInternetConnectedState(uint32_t* flags);

}  // namespace platform
