// Where a hive file keeps each value: for tests that cut a hive short and
// must know which values lie wholly before the cut. Read with hivex from a
// sound file; hivex's handles are file offsets of cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hives {

struct ValueCells {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  // The end of the last cell reading the value needs: the nk and the subkey
  // list of each key on the way from the root (and every sibling nk in those
  // lists), the key's value list and every vk in it, and its data cell.
  size_t needsUpTo = 0;
};

// Every value of the hive by its key's path ("\\Software\\Acme", "" for the
// root) and its name (UTF-8). Each list must be one lf or lh list (hives of
// fewer than a thousand subkeys a key, as hivex writes them).
std::map<std::pair<std::string, std::string>, ValueCells> ValuesAndTheirCells(const std::string& path);

}  // namespace hives
