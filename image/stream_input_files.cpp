#include "stream_input_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "command_line.h"
#include "errors.h"
#include "text.h"

namespace image {
namespace {

size_t ReadStream(std::istream& stream, char* into, size_t size, const std::wstring& name) {
  if (!stream.good()) return 0;
  stream.read(into, static_cast<std::streamsize>(size));
  if (stream.bad()) throw host::RuntimeError{L"cannot read " + name};
  return static_cast<size_t>(stream.gcount());
}

class StreamBytes : public host::ByteSource {
 public:
  explicit StreamBytes(std::istream& stream) : stream_(stream) {}
  size_t Read(char* into, size_t size) override { return ReadStream(stream_, into, size, L"standard input"); }

 private:
  std::istream& stream_;
};

class FileStreamBytes : public host::FileBytes {
 public:
  FileStreamBytes(const std::string& path, std::wstring name) : file_(path, std::ios::binary), name_(std::move(name)) {}
  bool IsOpen() const { return file_.is_open(); }
  size_t Read(char* into, size_t size) override { return ReadStream(file_, into, size, name_); }
  void Rewind() override {
    file_.clear();
    if (!file_.seekg(0)) throw host::RuntimeError{L"cannot read " + name_ + L" again"};
  }

 private:
  std::ifstream file_;
  std::wstring name_;
};

// Why `path` is no file to read, in refcheck.exe's words, or empty.
std::wstring WhyNotAFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) {
    return error == std::errc::no_such_file_or_directory ? L"no such file" : host::FromUtf8(error.message());
  }
  if (std::filesystem::is_directory(status)) return L"it is a folder, not a file";
  if (!std::filesystem::is_regular_file(status)) {
    return L"it is a device or a pipe, not a file";
  }
  return std::wstring();
}

}  // namespace

std::unique_ptr<host::ByteSource> StreamInputFiles::StandardInput() {
  return std::make_unique<StreamBytes>(standardInput_);
}

std::unique_ptr<host::FileBytes> StreamInputFiles::OpenFile(const std::wstring& path) {
  const std::wstring name = host::EscapeControlChars(path);
  const std::string bytes = PathOf(path);
  std::wstring reason = WhyNotAFile(bytes);
  if (reason.empty()) {
    auto file = std::make_unique<FileStreamBytes>(bytes, name);
    if (file->IsOpen()) return file;
    reason = host::FromUtf8(std::strerror(errno));
  }
  throw host::RuntimeError{L"cannot read " + name + L": " + reason};
}

}  // namespace image
