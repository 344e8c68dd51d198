// The POSIX file layer as the fingerprints use it: what opens, lengths,
// positions, short reads, and the same fingerprints from a real file as from
// memory.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fingerprint_helpers.h"
#include "support/image_catalog.h"

namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A fresh folder under the temporary directory, removed with its files.
class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/refcheck-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Write(const std::string& name, const testing_support::Bytes& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string dir_;
};

TEST_F(FileLayerTest, WhatOpens) {
  const std::string file = Write("a.exe", testing_support::Bytes(100, 'x'));
  EXPECT_NE(platform::OpenFileForReading(Utf16(file).c_str()), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(nullptr), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(u""), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(Utf16(dir_ + "/missing.exe").c_str()), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(Utf16(dir_).c_str()), nullptr);  // a directory
  EXPECT_EQ(platform::OpenFileForReading(u"/dev/null"), nullptr);          // not a regular file
  // An unpaired surrogate names no file here.
  const std::u16string broken = Utf16(dir_ + "/") + u'\xD800';
  EXPECT_EQ(platform::OpenFileForReading(broken.c_str()), nullptr);
}

// A name of 260 characters or more is refused even when the file exists.
TEST_F(FileLayerTest, NameLengthLimit) {
  std::string folder = dir_;
  while (folder.size() < 259 - 2 - 100) folder += "/" + std::string(50, 'd');
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  auto pathOfLength = [&](size_t length) { return folder + "/" + std::string(length - folder.size() - 1, 'f'); };
  const std::string at259 = pathOfLength(259);
  const std::string at260 = pathOfLength(260);
  ASSERT_EQ(at259.size(), 259u);
  Write(at259.substr(dir_.size() + 1), testing_support::Bytes(10, 'x'));
  Write(at260.substr(dir_.size() + 1), testing_support::Bytes(10, 'x'));
  EXPECT_NE(platform::OpenFileForReading(Utf16(at259).c_str()), nullptr);
  EXPECT_EQ(platform::OpenFileForReading(Utf16(at260).c_str()), nullptr);
  EXPECT_EQ(checksum::GetEntryPointFingerprint(Utf16(at260).c_str()), 19u);
  EXPECT_EQ(checksum::GetExecutableFingerprint(Utf16(at260).c_str()), 19u);
}

TEST_F(FileLayerTest, LengthSeekAndShortReads) {
  testing_support::Bytes bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  auto file = platform::OpenFileForReading(Utf16(Write("b.bin", bytes)).c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLength(), 300u);
  unsigned char buffer[64] = {};
  EXPECT_EQ(file->Read(buffer, 10), 10u);
  EXPECT_EQ(buffer[9], 9);
  file->Seek(290);
  EXPECT_EQ(file->Read(buffer, 64), 10u);  // short at the end
  EXPECT_EQ(buffer[0], 290 % 256);
  file->Seek(0x7FFFFFFFll);  // beyond the end is allowed
  EXPECT_EQ(file->Read(buffer, 64), 0u);
  EXPECT_THROW(file->Seek(-1), platform::FileError);
  file->Close();
  EXPECT_THROW(file->GetLength(), platform::FileError);
  file->Close();  // a second close does nothing
}

// Lengths beyond 32 bits are seen whole: a sparse file of 4 GiB + 8192 bytes
// is too large, not 8192 bytes long.
TEST_F(FileLayerTest, SixtyFourBitLength) {
  const std::string path = Write("sparse.exe", testing_support::BuildImage(testing_support::ImageLayout{}));
  ASSERT_EQ(truncate(path.c_str(), 0x100000000ll + 8192), 0);
  auto file = platform::OpenFileForReading(Utf16(path).c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLength(), 0x100000000ull + 8192);
  file.reset();
  EXPECT_EQ(checksum::GetEntryPointFingerprint(Utf16(path).c_str()), 1u);
  EXPECT_EQ(checksum::GetExecutableFingerprint(Utf16(path).c_str()), 1u);
}

// The catalog's images give the same results from disk as from memory.
TEST_F(FileLayerTest, RealFilesMatchMemory) {
  for (const auto& image : testing_support::CatalogImages()) {
    SCOPED_TRACE(image.first);
    const std::u16string path = Utf16(Write(image.first, image.second));
    EXPECT_EQ(checksum::GetEntryPointFingerprint(path.c_str()), testing_support::EntryFingerprint(image.second));
    EXPECT_EQ(checksum::GetExecutableFingerprint(path.c_str()),
              testing_support::ExecutableFingerprint(image.second));
  }
}

// Calls share nothing: four threads fingerprinting the same files at once get
// the answers one thread gets.
TEST_F(FileLayerTest, ConcurrentCalls) {
  std::vector<std::u16string> paths;
  std::vector<uint64_t> expected;
  for (const auto& image : testing_support::CatalogImages()) {
    paths.push_back(Utf16(Write(image.first, image.second)));
    expected.push_back(testing_support::ExecutableFingerprint(image.second) ^
                       testing_support::EntryFingerprint(image.second) * 3);
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < paths.size(); ++i) {
          const uint64_t got = checksum::GetExecutableFingerprint(paths[i].c_str()) ^
                               checksum::GetEntryPointFingerprint(paths[i].c_str()) * 3;
          if (got != expected[i]) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
