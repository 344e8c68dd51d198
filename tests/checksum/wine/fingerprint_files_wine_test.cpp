// The fingerprints on real files under Windows (Wine): which files open with
// which sharing, positions the kernel refuses, 64-bit lengths, and the
// catalog's images giving the same results through the file system, from
// memory and through refcheck.dll's exports.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "refcheck.h"
#include "support/fingerprint_helpers.h"
#include "support/image_catalog.h"
#include "support/scratch_win.h"

namespace {

using testing_support::Bytes;

const char16_t* U(const std::wstring& text) { return reinterpret_cast<const char16_t*>(text.c_str()); }

// Owns a handle for the duration of a test.
struct Handle {
  explicit Handle(HANDLE h) : handle(h) {}
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

// A folder of its own under the temporary directory; leftovers of an earlier
// run are removed first, everything it made is removed after.
class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    dir_ = std::wstring(temp) + L"refcheck-fingerprints-" + std::to_wstring(GetCurrentProcessId());
    scratch::RemoveTree(dir_);
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
  }
  void TearDown() override { scratch::RemoveTree(dir_); }

  std::wstring Write(const std::wstring& name, const Bytes& bytes) {
    const std::wstring path = dir_ + L"\\" + name;
    Handle file(CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_NE(file.handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
    return path;
  }

  std::wstring dir_;
};

uint64_t Entry(const std::wstring& path) { return checksum::GetEntryPointFingerprint(U(path)); }
uint64_t Executable(const std::wstring& path) { return checksum::GetExecutableFingerprint(U(path)); }

TEST_F(WindowsFiles, WhatOpens) {
  EXPECT_NE(platform::OpenFileForReading(U(Write(L"a.exe", Bytes(10, 'x')))), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(nullptr), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(U(dir_ + L"\\missing.exe")), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(U(dir_)), nullptr);  // a directory
  EXPECT_EQ(Entry(dir_), 19u);
  EXPECT_EQ(Executable(dir_), 19u);
}

TEST_F(WindowsFiles, NameLengthLimit) {
  std::wstring folder = dir_;
  while (folder.size() < 259 - 2 - 100) {
    folder += L"\\" + std::wstring(50, L'd');
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  }
  const Bytes image = testing_support::BuildImage(testing_support::ImageLayout{});
  const std::wstring relative = folder.substr(dir_.size() + 1) + L"\\";
  const std::wstring at259 = Write(relative + std::wstring(259 - folder.size() - 1, L'f'), image);
  const std::wstring at260 = Write(relative + std::wstring(260 - folder.size() - 1, L'f'), image);
  ASSERT_EQ(at259.size(), 259u);
  ASSERT_EQ(at260.size(), 260u);
  EXPECT_EQ(Entry(at259), testing_support::EntryFingerprint(image));
  EXPECT_EQ(Entry(at260), 19u);
  EXPECT_EQ(Executable(at260), 19u);
}

// The file is opened sharing read and write but not delete, for reading only.
TEST_F(WindowsFiles, Sharing) {
  const Bytes image = testing_support::BuildImage(testing_support::ImageLayout{});
  const std::wstring path = Write(L"shared.exe", image);
  const uint64_t entry = testing_support::EntryFingerprint(image);
  const uint64_t executable = testing_support::ExecutableFingerprint(image);
  struct Case {
    const char* name;
    DWORD access, share;
    bool opens;
  };
  const Case cases[] = {
      {"held for writing, sharing read and write", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       true},
      {"held sharing read only: no write access is asked for", GENERIC_READ, FILE_SHARE_READ, true},
      {"held without sharing", GENERIC_READ, 0, false},
      {"held for deletion", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle holder(CreateFileW(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(holder.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Entry(path), c.opens ? entry : 19u);
    EXPECT_EQ(Executable(path), c.opens ? executable : 19u);
  }
}

// The kernel refuses a negative position (18) and allows one past the end.
TEST_F(WindowsFiles, Positions) {
  testing_support::ImageLayout negative;
  negative.lfanew = 0xFFFFFF00;
  EXPECT_EQ(Entry(Write(L"negative.exe", testing_support::BuildImage(negative))), 18u);
  testing_support::ImageLayout pastEnd;
  pastEnd.lfanew = 0x7FFFFFF0;
  EXPECT_EQ(Entry(Write(L"past-end.exe", testing_support::BuildImage(pastEnd))), 26u);
  auto file = platform::OpenFileForReading(U(Write(L"small.bin", Bytes(100, 'x'))));
  ASSERT_NE(file, nullptr);
  EXPECT_THROW(file->Seek(-1), platform::FileError);
  file->Seek(1000);
  unsigned char buffer[16];
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
  file->Seek(96);
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 4u);
}

TEST_F(WindowsFiles, SixtyFourBitLength) {
  const std::wstring path = Write(L"sparse.exe", testing_support::BuildImage(testing_support::ImageLayout{}));
  {
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = 0x100000000ll + 8192;
    ASSERT_TRUE(SetFilePointerEx(file.handle, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.handle));
  }
  EXPECT_EQ(Entry(path), 1u);
  EXPECT_EQ(Executable(path), 1u);
}

// Each catalog image: the same results from the file system as from memory,
// and from refcheck.dll's exports as from the code linked here.
TEST_F(WindowsFiles, CatalogThroughFilesAndTheDll) {
  HMODULE dll = LoadLibraryW(L"refcheck.dll");
  ASSERT_NE(dll, nullptr);
  auto executableExport = reinterpret_cast<RefcheckGetExecutableFingerprintFn>(reinterpret_cast<void*>(
      GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_GET_EXECUTABLE_FINGERPRINT))));
  auto entryExport = reinterpret_cast<RefcheckGetEntryPointFingerprintFn>(reinterpret_cast<void*>(
      GetProcAddress(dll, MAKEINTRESOURCEA(REFCHECK_ORDINAL_GET_ENTRY_POINT_FINGERPRINT))));
  ASSERT_NE(executableExport, nullptr);
  ASSERT_NE(entryExport, nullptr);
  EXPECT_EQ(executableExport(nullptr), 19u);
  EXPECT_EQ(entryExport(nullptr), 19u);
  for (const auto& image : testing_support::CatalogImages()) {
    SCOPED_TRACE(image.first);
    const std::wstring path = Write(std::wstring(image.first.begin(), image.first.end()), image.second);
    const uint64_t entry = testing_support::EntryFingerprint(image.second);
    const uint64_t executable = testing_support::ExecutableFingerprint(image.second);
    EXPECT_EQ(Entry(path), entry);
    EXPECT_EQ(Executable(path), executable);
    EXPECT_EQ(entryExport(path.c_str()), entry);
    EXPECT_EQ(executableExport(path.c_str()), executable);
  }
  FreeLibrary(dll);
}

}  // namespace
