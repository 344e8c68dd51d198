// A hive laid out cell by cell from the documented format, without hivex:
// for the benchmark's hive of hundreds of thousands of keys, which hivex's
// write interface (a key's list written anew for each subkey added) takes
// far too long to make. The bins are filled in order: each key's node, its
// subkey list (a hash leaf sorted by upper-cased name, or an index root over
// leaves of at most 512 entries), its value list, values and their data
// (up to 4 bytes in the value itself). One security cell serves every key.
#pragma once

#include <string>
#include <vector>

#include "support/hives/hive_writer.h"

namespace hives {

// `keys` as HiveTree::Flatten gives them. Data over 16344 bytes (which the
// format keeps in pieces) is refused.
bool WriteHiveCells(const std::vector<HiveTree::PlainKey>& keys, const std::string& path, std::string* error);

}  // namespace hives
