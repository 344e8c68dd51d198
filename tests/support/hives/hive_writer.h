// Registry hive files made by the tests themselves: the smallest valid empty
// hive, written byte by byte, then filled through hivex's write interface.
// Nothing here reads an existing hive.
//
//     hives::HiveTree tree;
//     tree.SetString(u"Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir",
//                    u"C:\\Program Files");
//     tree.SetDword(u"Select", u"Current", 1);
//     tree.SetLink(u"Wow6432Node\\Classes", u"\\Registry\\Machine\\Software\\Classes\\Wow6432Node");
//     std::string error;
//     ASSERT_TRUE(tree.Write(dir + "/SOFTWARE", &error)) << error;
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hives {

constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegLink = 6;
constexpr uint32_t kRegMultiSz = 7;

// Where the header's fields lie, for tests that damage them.
constexpr size_t kHeaderSize = 4096;
constexpr size_t kPrimarySequenceOffset = 4;
constexpr size_t kSecondarySequenceOffset = 8;
constexpr size_t kChecksumOffset = 508;

// 8192 bytes: the 4096-byte header and one 4096-byte bin that holds the root
// key (its name `rootName`, ASCII), the root's security cell and one free
// cell for the rest of the bin.
std::vector<uint8_t> EmptyHive(std::string_view rootName = "ROOT");

// The XOR of the header's first 127 words, as its checksum field holds it
// (0 stored as 1, 0xFFFFFFFF as 0xFFFFFFFE).
uint32_t HeaderChecksum(const std::vector<uint8_t>& hive);
// Writes the checksum of the header as it now stands.
void FixHeaderChecksum(std::vector<uint8_t>& hive);
// Writes the file name the header keeps (UTF-16LE, at most 31 characters:
// the end of `name`), as Windows writes the path it loaded the hive from,
// and fixes the checksum.
void SetHeaderFileName(std::vector<uint8_t>& hive, std::u16string_view name);

// Registry data of the usual types.
std::vector<uint8_t> StringData(std::u16string_view text);  // UTF-16LE with its NUL
std::vector<uint8_t> DwordData(uint32_t value);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// The keys and values a hive is to hold. Paths are below the hive's root,
// components separated by "\"; a key's parents are made as needed; names
// are compared without ASCII case, the first spelling stays.
class HiveTree {
 public:
  HiveTree();
  ~HiveTree();
  HiveTree(HiveTree&&) noexcept;
  HiveTree& operator=(HiveTree&&) noexcept;

  void AddKey(std::u16string_view path);
  void SetValue(std::u16string_view key, std::u16string_view name, uint32_t type,
                std::vector<uint8_t> data);
  void SetString(std::u16string_view key, std::u16string_view name, std::u16string_view text,
                 uint32_t type = kRegSz);
  void SetDword(std::u16string_view key, std::u16string_view name, uint32_t value);
  // A symbolic link key: its SymbolicLinkValue (REG_LINK) names the target,
  // such as \Registry\Machine\Software\Classes\Wow6432Node.
  void SetLink(std::u16string_view key, std::u16string_view target);

  size_t KeyCount() const;

  // Writes the tree into a new hive at `path`: the empty hive, then every
  // key and value through hivex. False, with the reason, when hivex refuses.
  bool Write(const std::string& path, std::string* error = nullptr) const;

  // The same tree laid out cell by cell (cell_writer.h), without hivex,
  // whose write interface takes minutes for a hive of hundreds of thousands
  // of keys.
  bool WriteCells(const std::string& path, std::string* error = nullptr) const;

  // The tree as plain data: index 0 is the root, each key's children by
  // index in the order added.
  struct PlainValue {
    std::u16string name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  struct PlainKey {
    std::u16string name;
    std::vector<size_t> children;
    std::vector<PlainValue> values;
  };
  std::vector<PlainKey> Flatten() const;

 private:
  struct Key;
  Key& At(std::u16string_view path);
  std::unique_ptr<Key> root_;
};

}  // namespace hives
