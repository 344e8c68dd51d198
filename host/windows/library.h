// refcheck.dll as this program reaches it: loaded with LoadLibraryW from the
// folder that holds refcheck.exe, every export looked up by its ordinal, the
// way any host would.
#pragma once

#include <windows.h>

#include <string>

#include "refcheck.h"

namespace host {

class Library {
 public:
  // Loads refcheck.dll from the program's own folder (never through the
  // search path, so a DLL of that name elsewhere is not picked up). Throws
  // RuntimeError when it cannot be loaded. Also holds sfc.dll from the system
  // folder while the library is loaded: the library loads it for each
  // question to Windows File Protection (asked before a file is called
  // missing) and frees it after, which, when nobody else holds it, maps and
  // unmaps it each time.
  Library();
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const std::wstring& Path() const { return path_; }
  HMODULE Module() const { return module_; }

  // Each throws RuntimeError naming the ordinal when the DLL lacks the export.
  RefcheckCheckPathReferenceFn CheckPathReference() const;
  RefcheckJudgeReferenceFn JudgeReference() const;
  RefcheckIsWow64Fn IsWow64() const;
  RefcheckIsInternetConnectedFn IsInternetConnected() const;
  RefcheckGetExecutableFingerprintFn GetExecutableFingerprint() const;
  RefcheckGetEntryPointFingerprintFn GetEntryPointFingerprint() const;
  RefcheckCrc64UpdateFn Crc64Update() const;

 private:
  void* Export(int ordinal, const wchar_t* name) const;

  HMODULE module_ = nullptr;
  HMODULE protectionList_ = nullptr;  // sfc.dll; null when it cannot be loaded
  std::wstring path_;
};

// The folder of the running program, without a trailing backslash.
std::wstring ProgramFolder();

}  // namespace host
