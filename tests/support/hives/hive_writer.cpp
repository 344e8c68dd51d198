#include "support/hives/hive_writer.h"

#include <hivex.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/ascii.h"
#include "platform/offline/utf.h"
#include "support/hives/cell_writer.h"

namespace hives {
namespace {

// The header's fields (offsets from the file's start).
constexpr size_t kSignature = 0;
constexpr size_t kMajorVersion = 20;
constexpr size_t kMinorVersion = 24;
constexpr size_t kFileType = 28;
constexpr size_t kFileFormat = 32;
constexpr size_t kRootCell = 36;
constexpr size_t kBinsSize = 40;
constexpr size_t kClusteringFactor = 44;

// A bin's header, and the offsets within the key (nk) and security (sk)
// cells, counted from the start of the cell's data (after its size).
constexpr size_t kBinSize = 4096;
constexpr size_t kBinHeaderSize = 32;
constexpr size_t kNkFlags = 2;
constexpr size_t kNkParent = 16;
constexpr size_t kNkSubkeyList = 28;
constexpr size_t kNkVolatileSubkeyList = 32;
constexpr size_t kNkValueList = 40;
constexpr size_t kNkSecurity = 44;
constexpr size_t kNkClassName = 48;
constexpr size_t kNkNameLength = 72;
constexpr size_t kNkName = 76;
constexpr uint16_t kNkRootFlags = 0x2C;  // hive entry, not deletable, ASCII name
constexpr size_t kSkFlink = 4;
constexpr size_t kSkBlink = 8;
constexpr size_t kSkReferences = 12;
constexpr size_t kSkDescriptorSize = 16;
constexpr size_t kSkDescriptor = 20;
constexpr uint32_t kNoCell = 0xFFFFFFFFu;

// A self-relative security descriptor with nothing in it: revision 1,
// control SE_SELF_RELATIVE, no owner, group or lists. Nothing here reads it.
constexpr size_t kDescriptorSize = 20;

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Cells are multiples of 8 bytes; a used cell's size is stored negative.
size_t CellSize(size_t dataBytes) { return (4 + dataBytes + 7) & ~size_t(7); }

std::u16string Fold(std::u16string_view name) { return base::ToUpperAscii(name); }

}  // namespace

std::vector<uint8_t> EmptyHive(std::string_view rootName) {
  std::vector<uint8_t> f(kHeaderSize + kBinSize, 0);
  std::memcpy(&f[kSignature], "regf", 4);
  Put32(f, kPrimarySequenceOffset, 1);
  Put32(f, kSecondarySequenceOffset, 1);
  Put32(f, kMajorVersion, 1);
  Put32(f, kMinorVersion, 3);
  Put32(f, kFileType, 0);
  Put32(f, kFileFormat, 1);
  Put32(f, kRootCell, kBinHeaderSize);  // offsets count from the first bin
  Put32(f, kBinsSize, kBinSize);
  Put32(f, kClusteringFactor, 1);

  const size_t bin = kHeaderSize;
  std::memcpy(&f[bin], "hbin", 4);
  Put32(f, bin + 4, 0);  // the bin's offset from the first bin
  Put32(f, bin + 8, kBinSize);

  const size_t nk = bin + kBinHeaderSize;
  const size_t nkSize = CellSize(kNkName + rootName.size());
  const size_t sk = nk + nkSize;
  const size_t skSize = CellSize(kSkDescriptor + kDescriptorSize);
  const size_t free = sk + skSize;

  Put32(f, nk, static_cast<uint32_t>(-static_cast<int32_t>(nkSize)));
  const size_t k = nk + 4;
  std::memcpy(&f[k], "nk", 2);
  Put16(f, k + kNkFlags, kNkRootFlags);
  Put32(f, k + kNkParent, kNoCell);
  Put32(f, k + kNkSubkeyList, kNoCell);
  Put32(f, k + kNkVolatileSubkeyList, kNoCell);
  Put32(f, k + kNkValueList, kNoCell);
  Put32(f, k + kNkSecurity, static_cast<uint32_t>(sk - bin));
  Put32(f, k + kNkClassName, kNoCell);
  Put16(f, k + kNkNameLength, static_cast<uint16_t>(rootName.size()));
  std::memcpy(&f[k + kNkName], rootName.data(), rootName.size());

  // The one security cell, a ring of one that the root refers to.
  Put32(f, sk, static_cast<uint32_t>(-static_cast<int32_t>(skSize)));
  const size_t s = sk + 4;
  std::memcpy(&f[s], "sk", 2);
  Put32(f, s + kSkFlink, static_cast<uint32_t>(sk - bin));
  Put32(f, s + kSkBlink, static_cast<uint32_t>(sk - bin));
  Put32(f, s + kSkReferences, 1);
  Put32(f, s + kSkDescriptorSize, kDescriptorSize);
  f[s + kSkDescriptor] = 1;                  // revision
  Put16(f, s + kSkDescriptor + 2, 0x8000);   // SE_SELF_RELATIVE

  // The rest of the bin is one free cell (a positive size).
  Put32(f, free, static_cast<uint32_t>(bin + kBinSize - free));
  FixHeaderChecksum(f);
  return f;
}

uint32_t HeaderChecksum(const std::vector<uint8_t>& hive) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kChecksumOffset; i += 4) sum ^= Get32(hive, i);
  // Windows stores neither 0 nor 0xFFFFFFFF.
  if (sum == 0xFFFFFFFFu) return 0xFFFFFFFEu;
  return sum == 0 ? 1 : sum;
}

void FixHeaderChecksum(std::vector<uint8_t>& hive) { Put32(hive, kChecksumOffset, HeaderChecksum(hive)); }

void SetHeaderFileName(std::vector<uint8_t>& hive, std::u16string_view name) {
  constexpr size_t kFileName = 48;
  constexpr size_t kFileNameUnits = 32;
  if (name.size() > kFileNameUnits - 1) name = name.substr(name.size() - (kFileNameUnits - 1));
  for (size_t i = 0; i < kFileNameUnits; ++i) Put16(hive, kFileName + 2 * i, i < name.size() ? name[i] : 0);
  FixHeaderChecksum(hive);
}

std::vector<uint8_t> StringData(std::u16string_view text) {
  std::vector<uint8_t> data((text.size() + 1) * 2, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    data[2 * i] = static_cast<uint8_t>(text[i]);
    data[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return data;
}

std::vector<uint8_t> DwordData(uint32_t value) {
  std::vector<uint8_t> data(4);
  Put32(data, 0, value);
  return data;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- The tree ---------------------------------------------------------------------

struct HiveTree::Key {
  std::u16string name;
  std::map<std::u16string, std::unique_ptr<Key>> children;  // by folded name
  std::vector<std::u16string> order;                        // folded names, as added
  struct Value {
    std::u16string name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  std::vector<Value> values;
};

HiveTree::HiveTree() : root_(std::make_unique<Key>()) {}
HiveTree::~HiveTree() = default;
HiveTree::HiveTree(HiveTree&&) noexcept = default;
HiveTree& HiveTree::operator=(HiveTree&&) noexcept = default;

HiveTree::Key& HiveTree::At(std::u16string_view path) {
  Key* key = root_.get();
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const std::u16string folded = Fold(part);
    auto& child = key->children[folded];
    if (!child) {
      child = std::make_unique<Key>();
      child->name = std::u16string(part);
      key->order.push_back(folded);
    }
    key = child.get();
  }
  return *key;
}

void HiveTree::AddKey(std::u16string_view path) { At(path); }

void HiveTree::SetValue(std::u16string_view key, std::u16string_view name, uint32_t type,
                        std::vector<uint8_t> data) {
  Key& k = At(key);
  for (Key::Value& value : k.values) {
    if (Fold(value.name) == Fold(name)) {
      value.type = type;
      value.data = std::move(data);
      return;
    }
  }
  k.values.push_back(Key::Value{std::u16string(name), type, std::move(data)});
}

void HiveTree::SetString(std::u16string_view key, std::u16string_view name, std::u16string_view text,
                         uint32_t type) {
  SetValue(key, name, type, StringData(text));
}

void HiveTree::SetDword(std::u16string_view key, std::u16string_view name, uint32_t value) {
  SetValue(key, name, kRegDword, DwordData(value));
}

void HiveTree::SetLink(std::u16string_view key, std::u16string_view target) {
  // A link's target is stored without a NUL.
  std::vector<uint8_t> data = StringData(target);
  data.resize(data.size() - 2);
  SetValue(key, u"SymbolicLinkValue", kRegLink, std::move(data));
}

size_t HiveTree::KeyCount() const {
  size_t n = 0;
  std::vector<const Key*> pending{root_.get()};
  while (!pending.empty()) {
    const Key* key = pending.back();
    pending.pop_back();
    ++n;
    for (const auto& [folded, child] : key->children) pending.push_back(child.get());
  }
  return n;
}

std::vector<HiveTree::PlainKey> HiveTree::Flatten() const {
  std::vector<PlainKey> keys;
  std::vector<std::pair<const Key*, size_t>> pending{{root_.get(), 0}};
  keys.push_back(PlainKey{u"ROOT", {}, {}});
  while (!pending.empty()) {
    auto [key, index] = pending.back();
    pending.pop_back();
    for (const Key::Value& value : key->values) keys[index].values.push_back({value.name, value.type, value.data});
    for (const std::u16string& folded : key->order) {
      const Key* child = key->children.at(folded).get();
      keys[index].children.push_back(keys.size());
      pending.emplace_back(child, keys.size());
      keys.push_back(PlainKey{child->name, {}, {}});
    }
  }
  return keys;
}

bool HiveTree::WriteCells(const std::string& path, std::string* error) const {
  return WriteHiveCells(Flatten(), path, error);
}

bool HiveTree::Write(const std::string& path, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why + ": " + std::strerror(errno);
    return false;
  };
  const std::string empty = path + ".empty";
  if (!WriteBytes(empty, EmptyHive())) return fail("cannot write " + empty);
  hive_h* h = hivex_open(empty.c_str(), HIVEX_OPEN_WRITE);
  std::remove(empty.c_str());
  if (h == nullptr) return fail("hivex refuses the empty hive");

  bool ok = true;
  std::vector<std::pair<const Key*, hive_node_h>> pending{{root_.get(), hivex_root(h)}};
  while (ok && !pending.empty()) {
    auto [key, node] = pending.back();
    pending.pop_back();
    if (!key->values.empty()) {
      std::vector<std::string> names;
      std::vector<hive_set_value> values;
      names.reserve(key->values.size());
      for (const Key::Value& value : key->values) names.push_back(offline::Utf16ToUtf8(value.name));
      for (size_t i = 0; i < key->values.size(); ++i) {
        const Key::Value& value = key->values[i];
        values.push_back(hive_set_value{names[i].data(), static_cast<hive_type>(value.type),
                                        value.data.size(),
                                        const_cast<char*>(reinterpret_cast<const char*>(value.data.data()))});
      }
      if (hivex_node_set_values(h, node, values.size(), values.data(), 0) != 0) {
        ok = fail("hivex cannot set the values of " + offline::Utf16ToUtf8(key->name));
        break;
      }
    }
    for (const std::u16string& folded : key->order) {
      const Key* child = key->children.at(folded).get();
      const hive_node_h added = hivex_node_add_child(h, node, offline::Utf16ToUtf8(child->name).c_str());
      if (added == 0) {
        ok = fail("hivex cannot add the key " + offline::Utf16ToUtf8(child->name));
        break;
      }
      pending.emplace_back(child, added);
    }
  }
  if (ok && hivex_commit(h, path.c_str(), 0) != 0) ok = fail("hivex cannot write " + path);
  hivex_close(h);
  return ok;
}

}  // namespace hives
