// The file layer of the fingerprints: a file opened by name for reading only,
// with its 64-bit length, absolute positioning, reads that say how many bytes
// came back, and close.
//
// Errors while a file is open (a length query, a positioning or a read that
// the system refuses) are thrown as FileError; a read that merely comes back
// short at the end of the file is not an error. A name that cannot be opened
// gives no file at all. The fingerprint code turns the first into code 18 and
// the second into code 19.
//
// The named-file opener is one implementation of FileOpener; the tests, the
// fuzzer and the benchmark put in-memory and counting files behind the same
// interface.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "platform/platform.h"

namespace platform {

class FileError : public std::exception {
 public:
  const char* what() const noexcept override { return "file layer error"; }
};

// An open file. Not shared between threads.
class ReadOnlyFile {
 public:
  virtual ~ReadOnlyFile() = default;

  // The file's length now (asked afresh on every call). Throws FileError.
  virtual uint64_t GetLength() = 0;

  // Positions the file `offset` bytes from its start. A position at or beyond
  // the end is allowed (later reads come back short); a negative one throws
  // FileError, as the platform refuses it.
  virtual void Seek(int64_t offset) = 0;

  // Reads up to `count` bytes at the current position into `destination` and
  // returns how many came back: fewer than `count` only at the end of the
  // file. Throws FileError.
  virtual uint32_t Read(void* destination, uint32_t count) = 0;

  // Closes the file; later calls do nothing. Throws FileError when the
  // platform reports a failure (the file is closed all the same). The
  // destructor closes a file still open and ignores any failure.
  virtual void Close() = 0;
};

class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // Opens `name` for reading; null when it cannot be opened. Never throws.
  virtual std::unique_ptr<ReadOnlyFile> Open(const char16_t* name) noexcept = 0;
};

// Opens an existing file of the file system for reading, sharing read and
// write (not delete) with other openers; never creates one. Null for a null
// name, a name of kMaxPath characters or more (the library's paths live in
// MAX_PATH buffers), a directory, and whatever the platform refuses. Never
// throws.
std::unique_ptr<ReadOnlyFile> OpenFileForReading(const char16_t* name) noexcept;

// The file system as a FileOpener, through OpenFileForReading.
FileOpener& FileSystemOpener();

}  // namespace platform
