// What the program's own checks (locate.h, verdict.h) ask of the machine
// whose references they judge, beside the library's answer: what is at a
// path, whether a drive is a network drive, the environment, and where the
// system folders are. One small interface, so that those checks are the same
// code whatever answers it; refcheck.exe answers it with the Win32 calls of
// this process (windows/win32_file_lookup.h).
//
// Every question has an answer: a failing lookup answers "nothing there",
// "no such variable" or an empty folder, never an exception.
#pragma once

#include <optional>
#include <string>

namespace verdict {

enum class PathKind { Nothing, File, Folder };

class FileLookup {
 public:
  virtual ~FileLookup() = default;

  // What is at `path`, as GetFileAttributesW sees it. Nothing also when the
  // path cannot be asked about (bad syntax, access denied).
  virtual PathKind Kind(const std::wstring& path) const = 0;

  // Whether the drive of `root` ("C:\") is a network drive.
  virtual bool IsNetworkDrive(const std::wstring& root) const = 0;

  // The text with its environment variables expanded as
  // ExpandEnvironmentStringsW expands them (a variable without value stays as
  // written); the text itself when that fails.
  virtual std::wstring Expand(const std::wstring& text) const = 0;

  // The variable's value; nothing when it is not defined or cannot be read.
  virtual std::optional<std::wstring> Variable(const std::wstring& name) const = 0;

  // The system folder (C:\Windows\system32, as this process names it) and
  // the Windows folder; empty when they cannot be told.
  virtual std::wstring SystemFolder() const = 0;
  virtual std::wstring WindowsFolder() const = 0;
};

}  // namespace verdict
