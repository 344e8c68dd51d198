#include "input.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "errors.h"
#include "platform/windows_name_rules.h"
#include "text.h"

namespace host {
namespace {

// What a legacy DOS device name stands for, or nullptr for a name that is
// none. Windows takes the name for the device in any folder, with any
// extension: C:\data\com1.txt is the serial port. Every name Windows
// documents as a device counts (COM0 and COM with a superscript digit too):
// opening one to find out may wait on a port.
const wchar_t* DeviceKind(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring_view last = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  if (slash == std::wstring_view::npos && platform::BeginsWithDrive(last)) last.remove_prefix(2);
  switch (platform::DosDeviceNamed(last, platform::DeviceNames::kReserved)) {
    case platform::DosDevice::kConsole: return L"the console";
    case platform::DosDevice::kNull: return L"the null device";
    case platform::DosDevice::kSerialPort: return L"a serial port";
    case platform::DosDevice::kPrinterPort: return L"a printer port";
    case platform::DosDevice::kClock:
    case platform::DosDevice::kNone: break;
  }
  return nullptr;
}

// \\.\X and \\?\X name devices and volumes unless X is a drive path
// (\\?\C:\file) or a network path (\\?\UNC\server\share\file).
bool IsDevicePath(std::wstring_view path) {
  if (path.size() < 4 || (path[0] != L'\\' && path[0] != L'/') || (path[1] != L'\\' && path[1] != L'/') ||
      (path[2] != L'.' && path[2] != L'?') || (path[3] != L'\\' && path[3] != L'/')) {
    return false;
  }
  const std::wstring_view rest = path.substr(4);
  const bool drivePath = rest.size() >= 3 && rest[1] == L':' && (rest[2] == L'\\' || rest[2] == L'/');
  const bool networkPath = rest.size() >= 4 && ToLowerAscii(rest.substr(0, 4)) == L"unc\\";
  return !(drivePath || networkPath);
}

// What an open handle that is not a disk file is instead.
std::wstring NotADiskFile(HANDLE h) {
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: return std::wstring();
    case FILE_TYPE_CHAR: return L"it is a device (such as the console, a serial port or the null device), not a file";
    case FILE_TYPE_PIPE: return L"it is a pipe, not a file";
    default: return L"it is not a file on a disk (a volume or another device)";
  }
}

bool ReadChunk(HANDLE h, char* into, DWORD size, DWORD& got) {
  got = 0;
  if (ReadFile(h, into, size, &got, nullptr)) return true;
  // A pipe whose writer has gone has simply ended.
  return GetLastError() == ERROR_BROKEN_PIPE;
}

}  // namespace

const unsigned char MappedFile::kNothing = 0;

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    h_ = other.h_;
    other.h_ = INVALID_HANDLE_VALUE;
  }
  return *this;
}

void FileHandle::Reset() {
  if (*this) CloseHandle(h_);
  h_ = INVALID_HANDLE_VALUE;
}

std::wstring ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return L"no such file";
    case ERROR_PATH_NOT_FOUND: return L"no such folder";
    case ERROR_ACCESS_DENIED: return L"access denied";
    case ERROR_SHARING_VIOLATION: return L"another program has it open and lets no one else read it";
    case ERROR_LOCK_VIOLATION: return L"another program has locked part of it";
    case ERROR_INVALID_NAME: return L"that is not a valid file name";
    case ERROR_NOT_READY: return L"the drive is not ready (is there a disk in it?)";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return L"the network path was not found";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return L"not enough memory";
    default: break;
  }
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) text = L"error " + std::to_wstring(error);
  return text;
}

namespace {

// OpenDiskFile's work; notAFile tells a thing that is no file (a folder, a
// device) from a file that could not be opened.
std::wstring OpenOrClassify(const std::wstring& path, FileHandle& opened, bool& notAFile) {
  opened.Reset();
  notAFile = true;
  if (path.empty()) return L"no file name";
  // Devices are refused by name, never opened: opening a serial port or a
  // printer port can already do something, and reading one blocks.
  if (const wchar_t* kind = DeviceKind(path)) return std::wstring(L"it is a device (") + kind + L"), not a file";
  if (IsDevicePath(path)) return L"it is a device or volume path, not a file";
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return L"it is a folder, not a file";
  }
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    // A folder cannot be opened this way; it may have appeared since.
    const DWORD now = GetFileAttributesW(path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return L"it is a folder, not a file";
    notAFile = false;
    return ErrorText(error);
  }
  std::wstring reason = NotADiskFile(file.Get());
  if (!reason.empty()) return reason;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.Get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return L"it is a folder, not a file";
  }
  opened = std::move(file);
  notAFile = false;
  return std::wstring();
}

}  // namespace

std::wstring OpenDiskFile(const std::wstring& path, FileHandle& opened) {
  bool notAFile = false;
  return OpenOrClassify(path, opened, notAFile);
}

std::wstring WhyNotAFile(const std::wstring& path) {
  FileHandle opened;
  bool notAFile = false;
  const std::wstring reason = OpenOrClassify(path, opened, notAFile);
  return notAFile ? reason : std::wstring();
}

FileHandle OpenDiskFileOrThrow(const std::wstring& path) {
  FileHandle file;
  const std::wstring reason = OpenDiskFile(path, file);
  if (!reason.empty()) throw RuntimeError{L"cannot read " + EscapeControlChars(path) + L": " + reason};
  return file;
}

HANDLE StandardInput() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) throw RuntimeError{L"there is no standard input to read"};
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) {
    throw UsageError{L"standard input is a console; pipe the input in or name a file"};
  }
  const DWORD type = GetFileType(in);
  if (type != FILE_TYPE_PIPE && type != FILE_TYPE_DISK) {
    throw RuntimeError{L"standard input is a device (such as a serial port or the null device), not a pipe or "
                       L"a file; pipe the input in or name a file"};
  }
  return in;
}

MappedFile::~MappedFile() {
  if (view_) UnmapViewOfFile(view_);
  if (mapping_) CloseHandle(mapping_);
}

bool MappedFile::Map(HANDLE file, std::wstring& reason) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    reason = ErrorText(GetLastError());
    return false;
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
  if (size_ == 0) return true;  // nothing to map: a mapping of no bytes is refused
  if (size_ > SIZE_MAX) {
    reason = L"it has " + std::to_wstring(size_) + L" bytes, more than a 32-bit program can address";
    return false;
  }
  mapping_ = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping_) {
    reason = ErrorText(GetLastError());
    return false;
  }
  view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size_));
  if (!view_) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
      reason = L"its " + std::to_wstring(size_) +
               L" bytes do not fit in one piece into the free address space of this 32-bit program";
    } else {
      reason = ErrorText(error);
    }
    return false;
  }
  return true;
}

std::string ReadStandardInput() {
  HANDLE in = StandardInput();
  std::string bytes;
  constexpr DWORD kChunk = 64 * 1024;
  try {
    for (;;) {
      const size_t had = bytes.size();
      bytes.resize(had + kChunk);
      DWORD got = 0;
      if (!ReadChunk(in, &bytes[had], kChunk, got)) {
        throw RuntimeError{L"cannot read standard input: " + ErrorText(GetLastError())};
      }
      bytes.resize(had + got);
      if (got == 0) return bytes;
    }
  } catch (const std::bad_alloc&) {
    throw RuntimeError{L"standard input does not fit into the memory of this 32-bit program after " +
                       std::to_wstring(bytes.size()) + L" bytes; give the data as a file instead"};
  } catch (const std::length_error&) {
    throw RuntimeError{L"standard input does not fit into the memory of this 32-bit program after " +
                       std::to_wstring(bytes.size()) + L" bytes; give the data as a file instead"};
  }
}

}  // namespace host
