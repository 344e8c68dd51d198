#include "support/hives/hive_layout.h"

#include <hivex.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "support/hives/hive_writer.h"

namespace hives {
namespace {

constexpr size_t kFirstBin = 4096;
constexpr size_t kNkSubkeyList = 4 + 28;  // from the cell's start
constexpr size_t kNkValueList = 4 + 40;
constexpr uint32_t kNoCell = 0xFFFFFFFFu;

uint32_t Load32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
         static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

size_t CellEnd(const std::vector<uint8_t>& b, size_t cell) {
  const int32_t size = static_cast<int32_t>(Load32(b, cell));
  return cell + static_cast<size_t>(size < 0 ? -static_cast<int64_t>(size) : size);
}

}  // namespace

std::map<std::pair<std::string, std::string>, ValueCells> ValuesAndTheirCells(const std::string& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  hive_h* h = hivex_open(path.c_str(), 0);
  if (h == nullptr) throw std::runtime_error("hivex cannot read " + path);
  std::map<std::pair<std::string, std::string>, ValueCells> out;
  struct Pending {
    hive_node_h node;
    std::string path;
    size_t needs;
  };
  std::vector<Pending> pending{{hivex_root(h), "", CellEnd(b, hivex_root(h))}};
  while (!pending.empty()) {
    const Pending key = pending.back();
    pending.pop_back();
    size_t valuesNeed = key.needs;
    const uint32_t valueList = Load32(b, key.node + kNkValueList);
    if (valueList != kNoCell) valuesNeed = std::max(valuesNeed, CellEnd(b, kFirstBin + valueList));
    hive_value_h* values = hivex_node_values(h, key.node);
    for (size_t i = 0; values[i] != 0; ++i) valuesNeed = std::max(valuesNeed, CellEnd(b, values[i]));
    for (size_t i = 0; values[i] != 0; ++i) {
      char* name = hivex_value_key(h, values[i]);
      hive_type type;
      size_t length = 0;
      char* data = hivex_value_value(h, values[i], &type, &length);
      size_t dataLength = 0;
      const hive_value_h cell = hivex_value_data_cell_offset(h, values[i], &dataLength);
      ValueCells facts;
      facts.type = static_cast<uint32_t>(type);
      facts.data.assign(data, data + length);
      facts.needsUpTo = cell == 0 ? valuesNeed : std::max(valuesNeed, CellEnd(b, cell));
      out[{key.path, name}] = std::move(facts);
      std::free(name);
      std::free(data);
    }
    std::free(values);
    size_t childrenNeed = key.needs;
    const uint32_t list = Load32(b, key.node + kNkSubkeyList);
    if (list != kNoCell) {
      if (b.at(kFirstBin + list + 4) != 'l') throw std::runtime_error("an index of lists in " + path);
      childrenNeed = std::max(childrenNeed, CellEnd(b, kFirstBin + list));
    }
    hive_node_h* children = hivex_node_children(h, key.node);
    for (size_t i = 0; children[i] != 0; ++i) childrenNeed = std::max(childrenNeed, CellEnd(b, children[i]));
    for (size_t i = 0; children[i] != 0; ++i) {
      char* name = hivex_node_name(h, children[i]);
      pending.push_back({children[i], key.path + "\\" + name, childrenNeed});
      std::free(name);
    }
    std::free(children);
  }
  hivex_close(h);
  return out;
}

}  // namespace hives
