// The test platform: every function of src/platform/platform.h answered from
// an in-memory model of one Windows machine, with a log of every call.
//
// A test resets the model, describes the machine in a few lines and then runs
// the code under test:
//
//     test_platform::Model& model = test_platform::ResetModel();
//     model.AddFile(u"c:\\app\\app.exe");            // c:\ and c:\app appear too
//     model.SetEnv(u"windir", u"c:\\windows");
//     model.AddSearchFolder(u"c:\\windows\\system32");
//     model.SetRegistryString(test_platform::RegistryView::k32,
//                             u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app.exe",
//                             u"", u"c:\\app\\app.exe");
//     model.SetWow64(true);
//     ... run ...
//     EXPECT_EQ(model.Count(test_platform::Fn::kRegOpenKeyEx), 0);
//
// What the model answers follows what Windows answers (as checked under Wine,
// see the notes at each function in test_platform.cpp):
//   - Names are compared with ASCII-only case folding: C:\App and c:\APP are
//     one entry. "/" counts as "\"; "." and ".." components are resolved; the
//     last component loses trailing blanks and dots, a folder's name on the
//     way one trailing dot; relative paths are taken
//     from the current directory (default C:\), "\x" from its drive, "X:"
//     alone is the current folder of drive X. The prefixes \\?\ and \??\ are
//     accepted. A name holding a control character or one of * ? < > | " is
//     invalid: nothing exists there. A ":" after the drive's names a data
//     stream, found only where AddStream added it.
//   - GetFileAttributes says why it failed as Windows does: ERROR_INVALID_NAME
//     for a name no file can have, ERROR_PATH_NOT_FOUND when the folder that
//     would hold the entry is missing (or is a file), ERROR_FILE_NOT_FOUND
//     when it exists but holds no such entry.
//   - A final component that is a DOS device as Windows reads one
//     (platform::IsDosDeviceName: CON, PRN, AUX, NUL, CONIN$, CONOUT$,
//     COM1-9, LPT1-9, also with an extension, a stream or trailing blanks)
//     exists as a file in every existing folder, as on Windows:
//     C:\windows\nul.txt has attributes 0x20 when C:\windows exists. CLOCK$
//     and COM0 are no such devices.
//   - The one list of search folders (AddSearchFolder) stands for the whole
//     search order of PathFindOnPath and SearchPath: they find any existing
//     entry, file or folder, by its bare name in those folders.
//   - PathSearchAndQualify answers success also when the qualified path does
//     not fit in the buffer, and then leaves the buffer untouched, as Wine does.
//
// Defaults after ResetModel(): no files, the drive C:\ only, current directory
// C:\, system directory C:\windows\system32, no WOW64 system directory, WOW64
// off (the question can be asked), connected over the LAN (result true, flags
// 0x02), empty environment, registry and protection list.
//
// The model is one process-wide object guarded by a mutex, so code under test
// may call the platform from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace test_platform {

// One entry per function of platform.h, for the call log.
enum class Fn {
  kGetFileAttributes,
  kExpandEnvironmentStrings,
  kGetLogicalDriveStrings,
  kGetSystemDirectory,
  kGetWindowsDirectory,
  kGetEnvironmentVariable,
  kIsRemoteDrive,
  kGetSystemWow64Directory,
  kSearchPath,
  kPathFileExists,
  kPathIsFileSpec,
  kPathIsNetworkPath,
  kPathGetArgs,
  kPathFindOnPath,
  kPathSearchAndQualify,
  kSfcIsFileProtected,
  kRegOpenKeyEx,
  kRegQueryValueEx,
  kRegCloseKey,
  kQueryWow64Process,
  kGetInternetConnectedState,
};
const char* FnName(Fn fn);

// One logged call. `text` is the main text argument (path, name, sub-key or
// value name; for PathFindOnPath the buffer's content on entry), `extra` the
// second text (SearchPath's default extension), `number` the main number
// (RegOpenKeyEx's access mask, a buffer size).
struct Call {
  Fn fn;
  std::u16string text;
  std::u16string extra;
  uint32_t number = 0;
};

// The registry's two views. Without WOW64 there is only one, and k32 holds it
// (the view flags are then ignored, as on 32-bit Windows).
enum class RegistryView { k32, k64 };

// How IsWow64Process behaves: answers the flag; is missing from kernel32;
// reports failure; faults (QueryWow64Process then reports the flag as it was).
enum class Wow64Query { kAnswers, kMissing, kFails, kFaults };

constexpr uint32_t kFileAttributeArchive = 0x20;
constexpr uint32_t kFileAttributeNormal = 0x80;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;
constexpr uint32_t kKeyWow64_64Key = 0x100;
constexpr uint32_t kKeyWow64_32Key = 0x200;
constexpr uint32_t kKeyWriteBits = 0x0006;  // KEY_SET_VALUE | KEY_CREATE_SUB_KEY
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;

class Model {
 public:
  // --- Files and folders. Parents of an added entry are added as folders.
  void AddFile(std::u16string_view path, uint32_t attributes = kFileAttributeNormal);
  void AddFolder(std::u16string_view path);
  void Remove(std::u16string_view path);  // the entry and everything under it
  // Asking about exactly this path fails with `error` (by default
  // ERROR_ACCESS_DENIED, as for a folder whose own attributes this process
  // may not read; ERROR_FILE_NOT_FOUND for system32\drivers as a 32-bit
  // process sees it under WOW64 when the WOW64 view has no such folder, while
  // drivers\etc is exempt from the redirection), while what lies below it
  // keeps its own answers.
  void DenyFileQuery(std::u16string_view path, long error = platform::kErrorAccessDenied);
  // The entries directly in this folder are found only by the names they
  // were added under, letter for letter (a folder that tells letter case
  // apart, as Windows allows per folder); elsewhere case does not matter.
  void SetCaseSensitiveFolder(std::u16string_view path);
  void SetCurrentDirectory(std::u16string_view path);
  // The entry (its last component) is also found by this name in its folder,
  // as by its short (8.3) name.
  void SetShortName(std::u16string_view path, std::u16string_view shortName);
  // A named data stream, "FOLDER\\NAME:STREAM", of the entry NAME (added
  // before): asking about it answers the entry's attributes without the
  // folder bit, as NTFS answers for a data stream, also one of a folder.
  void AddStream(std::u16string_view path);

  // --- Drives, in the order GetLogicalDriveStrings lists them.
  void SetDrives(std::u16string_view letters);  // u"CDZ" gives C:\ D:\ Z:\; u"" none
  void AddNetworkDrive(char16_t letter);        // listed, and a network path
  // The next `times` calls of GetLogicalDriveStrings answer 0; -1: all calls.
  void FailLogicalDriveStrings(int times);

  // --- System folders; an empty text makes the query answer 0.
  void SetSystemDirectory(std::u16string_view path);
  void SetWow64SystemDirectory(std::u16string_view path);

  // --- Environment (names compared with ASCII case folding).
  void SetEnv(std::u16string_view name, std::u16string_view value);

  // --- Search folders of PathFindOnPath, SearchPath and PathSearchAndQualify.
  void AddSearchFolder(std::u16string_view folder);

  // --- Windows File Protection.
  void AddProtectedFile(std::u16string_view path);

  // --- Registry under HKEY_LOCAL_MACHINE. Keys are paths relative to it;
  // parents are created. valueName u"" is the default value.
  void AddRegistryKey(RegistryView view, std::u16string_view key);
  void SetRegistryValue(RegistryView view, std::u16string_view key, std::u16string_view valueName,
                        uint32_t type, std::vector<uint8_t> data);
  // The text as UTF-16 with its terminating NUL (REG_SZ or REG_EXPAND_SZ).
  void SetRegistryString(RegistryView view, std::u16string_view key, std::u16string_view valueName,
                         std::u16string_view text, uint32_t type = platform::kRegSz);
  void SetRegistryDword(RegistryView view, std::u16string_view key, std::u16string_view valueName,
                        uint32_t value);
  // Opens that ask for any write right fail with ERROR_ACCESS_DENIED, as for
  // a process that is not elevated.
  void DenyRegistryWriteAccess(bool deny);
  // Every open of this key (and below it) fails with ERROR_ACCESS_DENIED.
  void DenyRegistryKey(RegistryView view, std::u16string_view key);
  // Runs after every RegQueryValueEx, with the model unlocked, so a test can
  // change a value between the size query and the read.
  void OnRegistryQuery(std::function<void(Model&)> hook);

  // --- Probes.
  void SetWow64(bool on);  // also selects the registry views' meaning
  void SetWow64Query(Wow64Query behaviour);
  void SetConnection(bool result, uint32_t flags);

  // --- Call log.
  int Count(Fn fn) const;
  std::vector<Call> CallsTo(Fn fn) const;
  std::vector<Call> Calls() const;
  void ClearCalls();
  // Stops (false) or resumes the log; ResetModel resumes it. A long text is
  // probed once per prefix, so its log grows with the square of its length:
  // the fuzzer and the tests of very long texts run without it.
  void SetCallLog(bool on);
  // Calls that reach the file system: GetFileAttributes, PathFileExists,
  // PathFindOnPath, SearchPath, PathSearchAndQualify, SfcIsFileProtected and
  // GetLogicalDriveStrings.
  int FileSystemCallCount() const;
  // Keys opened and not yet closed.
  int OpenKeyCount() const;

  // --- Used by the platform functions (test_platform.cpp).
  struct Impl;
  Impl& impl() { return *impl_; }
  Model();
  ~Model();
  void Reset();

 private:
  Impl* impl_;
};

// Empties the model and its call log, restores the defaults and returns it.
Model& ResetModel();
// The model the platform functions answer from.
Model& CurrentModel();

// ASCII-only case folding, as the model compares names.
std::u16string LowerASCII(std::u16string_view text);

// A text for a test's failure message: ASCII as it stands, anything else "?".
std::string Narrow(std::u16string_view text);

}  // namespace test_platform
