#include "support/hives/cell_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace hives {
namespace {

constexpr size_t kBase = 4096;
constexpr size_t kBinHeader = 32;
constexpr size_t kBinSize = 4096;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t kLeafEntries = 512;
constexpr size_t kLargestData = 16344;

// The cells of the bins, offsets from the first bin.
class Bins {
 public:
  Bins() { NewBin(kBinSize); }

  // A used cell of `bytes` (its size field aside); its offset.
  uint32_t Allocate(size_t bytes) {
    const size_t size = (4 + bytes + 7) & ~size_t(7);
    if (used_ + size > binEnd_) {
      CloseBin();
      NewBin((kBinHeader + size + kBinSize - 1) / kBinSize * kBinSize);
    }
    const uint32_t at = static_cast<uint32_t>(used_);
    Put32(at, static_cast<uint32_t>(-static_cast<int32_t>(size)));
    used_ += size;
    return at;
  }
  // Where a cell's data begins.
  uint8_t* Data(uint32_t cell) { return bytes_.data() + cell + 4; }
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> Finish() {
    CloseBin();
    return std::move(bytes_);
  }

 private:
  void NewBin(size_t size) {
    const size_t at = bytes_.size();
    bytes_.resize(at + size, 0);
    std::memcpy(bytes_.data() + at, "hbin", 4);
    Put32(at + 4, static_cast<uint32_t>(at));
    Put32(at + 8, static_cast<uint32_t>(size));
    used_ = at + kBinHeader;
    binEnd_ = at + size;
  }
  // The rest of the bin is one free cell.
  void CloseBin() {
    if (binEnd_ > used_) Put32(used_, static_cast<uint32_t>(binEnd_ - used_));
    used_ = binEnd_;
  }
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
  size_t binEnd_ = 0;
};

void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool IsAscii(const std::u16string& name) {
  return std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
}

// A name as a cell stores it: ASCII when it can be, else UTF-16LE.
std::vector<uint8_t> StoredName(const std::u16string& name, bool ascii) {
  std::vector<uint8_t> out;
  for (char16_t c : name) {
    out.push_back(static_cast<uint8_t>(c));
    if (!ascii) out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

uint32_t NameHash(const std::u16string& name) {
  uint32_t hash = 0;
  for (char16_t c : name) hash = hash * 37 + Upper(c);
  return hash;
}

}  // namespace

bool WriteHiveCells(const std::vector<HiveTree::PlainKey>& keys, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  Bins bins;
  // Every key's node first, so that lists and parents can name them.
  std::vector<uint32_t> node(keys.size());
  std::vector<uint32_t> parent(keys.size(), kNone);
  for (size_t k = 0; k < keys.size(); ++k) {
    node[k] = bins.Allocate(76 + StoredName(keys[k].name, IsAscii(keys[k].name)).size());
    for (size_t child : keys[k].children) parent[child] = static_cast<uint32_t>(k);
  }
  const uint32_t security = bins.Allocate(20 + 20);
  {
    uint8_t* s = bins.Data(security);
    std::memcpy(s, "sk", 2);
    Put32(s + 4, security);
    Put32(s + 8, security);
    Put32(s + 12, static_cast<uint32_t>(keys.size()));
    Put32(s + 16, 20);
    s[20] = 1;                  // revision
    Put16(s + 22, 0x8000);      // self-relative, nothing in it
  }
  for (size_t k = 0; k < keys.size(); ++k) {
    const HiveTree::PlainKey& key = keys[k];
    // The subkeys sorted as Windows sorts them: by upper-cased name.
    std::vector<size_t> children = key.children;
    std::sort(children.begin(), children.end(), [&](size_t a, size_t b) {
      const std::u16string& x = keys[a].name;
      const std::u16string& y = keys[b].name;
      return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                          [](char16_t p, char16_t q) { return Upper(p) < Upper(q); });
    });
    uint32_t list = kNone;
    if (!children.empty()) {
      std::vector<uint32_t> leaves;
      for (size_t first = 0; first < children.size(); first += kLeafEntries) {
        const size_t count = std::min(kLeafEntries, children.size() - first);
        const uint32_t leaf = bins.Allocate(4 + 8 * count);
        uint8_t* l = bins.Data(leaf);
        std::memcpy(l, "lh", 2);
        Put16(l + 2, static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i) {
          l = bins.Data(leaf);
          Put32(l + 4 + 8 * i, node[children[first + i]]);
          Put32(l + 8 + 8 * i, NameHash(keys[children[first + i]].name));
        }
        leaves.push_back(leaf);
      }
      if (leaves.size() == 1) {
        list = leaves[0];
      } else {
        list = bins.Allocate(4 + 4 * leaves.size());
        uint8_t* r = bins.Data(list);
        std::memcpy(r, "ri", 2);
        Put16(r + 2, static_cast<uint16_t>(leaves.size()));
        for (size_t i = 0; i < leaves.size(); ++i) Put32(r + 4 + 4 * i, leaves[i]);
      }
    }
    uint32_t valueList = kNone;
    size_t longestValueName = 0, largestData = 0;
    if (!key.values.empty()) {
      valueList = bins.Allocate(4 * key.values.size());
      for (size_t v = 0; v < key.values.size(); ++v) {
        const HiveTree::PlainValue& value = key.values[v];
        if (value.data.size() > kLargestData) return fail("a value over 16344 bytes");
        const bool ascii = IsAscii(value.name);
        const std::vector<uint8_t> name = StoredName(value.name, ascii);
        const uint32_t vk = bins.Allocate(20 + name.size());
        uint32_t dataField = 0;
        uint32_t sizeField = static_cast<uint32_t>(value.data.size());
        if (value.data.size() <= 4) {
          uint8_t inline_[4] = {0, 0, 0, 0};
          std::copy(value.data.begin(), value.data.end(), inline_);
          dataField = inline_[0] | inline_[1] << 8 | inline_[2] << 16 | static_cast<uint32_t>(inline_[3]) << 24;
          sizeField |= 0x80000000u;
        } else {
          dataField = bins.Allocate(value.data.size());
          std::memcpy(bins.Data(dataField), value.data.data(), value.data.size());
        }
        uint8_t* c = bins.Data(vk);
        std::memcpy(c, "vk", 2);
        Put16(c + 2, static_cast<uint16_t>(name.size()));
        Put32(c + 4, sizeField);
        Put32(c + 8, dataField);
        Put32(c + 12, value.type);
        Put16(c + 16, ascii ? 1 : 0);
        if (!name.empty()) std::memcpy(c + 20, name.data(), name.size());
        Put32(bins.Data(valueList) + 4 * v, vk);
        longestValueName = std::max(longestValueName, value.name.size() * 2);
        largestData = std::max(largestData, value.data.size());
      }
    }
    size_t longestSubkeyName = 0;
    for (size_t child : children) longestSubkeyName = std::max(longestSubkeyName, keys[child].name.size() * 2);
    const bool ascii = IsAscii(key.name);
    const std::vector<uint8_t> name = StoredName(key.name, ascii);
    uint8_t* n = bins.Data(node[k]);
    std::memcpy(n, "nk", 2);
    Put16(n + 2, static_cast<uint16_t>((k == 0 ? 0x0C : 0) | (ascii ? 0x20 : 0)));
    Put32(n + 16, k == 0 ? kNone : parent[k]);
    Put32(n + 20, static_cast<uint32_t>(children.size()));
    Put32(n + 28, list);
    Put32(n + 32, kNone);
    Put32(n + 36, static_cast<uint32_t>(key.values.size()));
    Put32(n + 40, valueList);
    Put32(n + 44, security);
    Put32(n + 48, kNone);
    Put32(n + 52, static_cast<uint32_t>(longestSubkeyName));
    Put32(n + 60, static_cast<uint32_t>(longestValueName));
    Put32(n + 64, static_cast<uint32_t>(largestData));
    Put16(n + 72, static_cast<uint16_t>(name.size()));
    std::memcpy(n + 76, name.data(), name.size());
  }
  const std::vector<uint8_t> cells = bins.Finish();
  std::vector<uint8_t> file = EmptyHive();
  file.resize(kBase);
  Put32(file.data() + 36, node[0]);
  Put32(file.data() + 40, static_cast<uint32_t>(cells.size()));
  FixHeaderChecksum(file);
  file.insert(file.end(), cells.begin(), cells.end());
  if (!WriteBytes(path, file)) return fail("cannot write " + path);
  return true;
}

}  // namespace hives
