// Reading inputs: files and standard input. Only a file on a disk is read
// (or, for standard input, a pipe or a redirected file): a folder, the
// console, a serial or printer port, the null device, a pipe given by name or
// a volume is refused with a message saying what it is, before a byte is
// read, so the program never blocks on a device or waits for typing. Files
// are opened for reading only, sharing read and write with other openers, so
// the program never gets in the way of a program that has them open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace host {

// An open file handle, closed when it goes out of scope.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() { Reset(); }
  FileHandle(FileHandle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void Reset();

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Why `path` cannot be read as a file, in a user's words ("it is a folder",
// "it is a device (a serial port), not a file", "no such file"), or empty
// when it is a file on a disk that could be opened. `opened` receives the
// handle in that case.
std::wstring OpenDiskFile(const std::wstring& path, FileHandle& opened);

// Only what makes `path` no file at all (a folder, a device, a pipe), or
// empty: for a file, and for a file that cannot be opened, whose reader then
// reports that in its own way.
std::wstring WhyNotAFile(const std::wstring& path);

// OpenDiskFile, throwing RuntimeError "cannot read PATH: REASON".
FileHandle OpenDiskFileOrThrow(const std::wstring& path);

// Standard input, when it is a pipe or a redirected file. Throws UsageError
// for a console (the program never waits for typing) and RuntimeError for a
// device or when there is no standard input.
HANDLE StandardInput();

// A file's content mapped into memory, read-only: the bytes are read by the
// system as they are used and never copied, so the only limit is the
// largest piece of free address space of this 32-bit process.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole file; empty (and true) for a file of no bytes. On failure
  // returns false with the reason in a user's words.
  bool Map(HANDLE file, std::wstring& reason);

  const unsigned char* Data() const { return view_ ? static_cast<const unsigned char*>(view_) : &kNothing; }
  uint64_t Size() const { return size_; }

 private:
  static const unsigned char kNothing;
  HANDLE mapping_ = nullptr;
  const void* view_ = nullptr;
  uint64_t size_ = 0;
};

// Everything on standard input (StandardInput()), held in memory: a pipe
// cannot be mapped. Throws RuntimeError when it cannot be read or does not
// fit.
std::string ReadStandardInput();

// The system's message for an error code, as one line without the final
// period; a few common ones in the program's own words.
std::wstring ErrorText(DWORD error);

}  // namespace host
