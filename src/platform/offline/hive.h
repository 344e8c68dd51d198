// One registry hive file (SOFTWARE, SYSTEM, NTUSER.DAT, UsrClass.dat), read
// through hivex.
//
// Opening looks at the file's header first, because hivex refuses some damage
// with a bare error number and accepts other damage without a word: a hive
// that was not closed cleanly is read as its transaction logs leave it
// (hive_logs.h), else as it stands, and a file cut short is read as far as it
// goes (hive_salvage.h), each from a copy in memory. Then the whole hive is read
// once in a child process, because hivex can die of some damage (see
// hive.cpp): a file that kills it is reported, never read here; that read
// also counts what the hive holds and what of it cannot be reached. Each
// finding becomes one problem, in words an investigator can act on; a hive
// that cannot be read at all is no hive, and the rest of the installation is
// read without it. Cells that hivex cannot read later (a damaged key in a
// hive that opened) make that key or value absent and are counted.
//
// Names are read once per key and kept, so a key is looked up by name without
// asking hivex again. Not thread-safe: the registry holds one lock for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct hive_h hive_h;

namespace offline {

class Hive {
 public:
  using Node = size_t;
  using Value = size_t;

  // What the trial read of the whole hive found, from the root down.
  struct Reach {
    bool counted = false;   // false: the trial could not tell (no child process)
    uint64_t keys = 0;      // keys read
    uint64_t values = 0;    // values read (name, type and data)
    uint64_t keysLost = 0;  // keys a key lists that could not be read
    uint64_t valuesLost = 0;
    bool Complete() const { return keysLost == 0 && valuesLost == 0; }
  };

  struct Opened {
    std::unique_ptr<Hive> hive;         // null when the file cannot be read as a hive
    std::vector<std::string> problems;  // each a sentence: "cut short: ..."
    bool missing = false;               // no such file
    Reach reach;                        // for a hive that opened
    // The transaction logs replayed (hive_logs.h), and the sequence number
    // the hive was read at; empty when none was.
    std::vector<std::string> logsApplied;
    uint32_t sequence = 0;
  };
  // A transaction log beside the hive: its name as reported, and where it is.
  struct LogPath {
    std::string name;      // "SYSTEM.LOG1"
    std::string hostPath;
  };
  // Never throws for a bad file; every finding is in `problems`. A hive not
  // closed cleanly is read as `logs` (LOG1, then LOG2, then the old format's
  // LOG) leave it, when they apply. It starts a child process (see above),
  // so a program opens its hives at its start, before it starts threads of
  // its own.
  static Opened Open(const std::string& path, const std::vector<LogPath>& logs = {});

  ~Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  Node Root() const { return root_; }
  // The file name the base block keeps: the end of the path Windows loaded
  // the hive from ("emRoot\System32\Config\SAM"), up to its first NUL.
  const std::u16string& HeaderFileName() const { return headerFileName_; }

  struct Child {
    std::u16string name;
    Node node;
  };
  // The subkeys in stored order (the registry's own order).
  const std::vector<Child>& Children(Node node);
  // The subkey of that name, found without case; null when there is none.
  const Child* FindChild(Node node, std::u16string_view name);

  struct ValueEntry {
    std::u16string name;  // empty for the default value
    Value value;
  };
  // The values in stored order.
  const std::vector<ValueEntry>& Values(Node node);
  const ValueEntry* FindValue(Node node, std::u16string_view name);

  // Whether the subkeys, or the values, of the key could not all be read
  // (the list, or a name in it): what a lookup does not find there may
  // still be there.
  bool ChildrenUnreadable(Node node) { return Children(node), DataOf(node).childrenUnreadable; }
  bool ValuesUnreadable(Node node) { return Values(node), DataOf(node).valuesUnreadable; }

  // The value's type and data; false when hivex cannot read it.
  bool Read(Value value, uint32_t* type, std::vector<uint8_t>* data);

  // Keys and values that could not be read so far.
  size_t ReadErrors() const { return readErrors_; }

 private:
  Hive(hive_h* handle, Node root, std::u16string headerFileName)
      : handle_(handle), root_(root), headerFileName_(std::move(headerFileName)) {}

  struct KeyData {
    bool childrenRead = false;
    bool childrenUnreadable = false;
    std::vector<Child> children;
    std::unordered_map<std::u16string, size_t> childByFoldedName;
    bool valuesRead = false;
    bool valuesUnreadable = false;
    std::vector<ValueEntry> values;
    std::unordered_map<std::u16string, size_t> valueByFoldedName;
  };
  KeyData& DataOf(Node node) { return keys_[node]; }

  hive_h* handle_;
  Node root_;
  std::u16string headerFileName_;
  std::unordered_map<Node, KeyData> keys_;
  size_t readErrors_ = 0;
};

// The header checks alone, on the first bytes of a file and its length (the
// fuzzer and the tests drive them directly). Appends the problems that keep
// hivex from the file and answers whether it may be given the file at all;
// a hive not closed cleanly or cut short is told by Open.
bool CheckHiveHeader(const uint8_t* header, size_t headerBytes, uint64_t fileLength,
                     std::vector<std::string>& problems);

}  // namespace offline
