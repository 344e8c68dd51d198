#include "platform/offline/hive.h"

#include <hivex.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_set>

#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"

namespace offline {
namespace {

// The base block: the first 4096 bytes of every hive file. Offsets of the
// fields looked at here.
constexpr size_t kBaseBlockSize = 4096;
constexpr size_t kSignatureOffset = 0;
constexpr size_t kPrimarySequenceOffset = 4;
constexpr size_t kSecondarySequenceOffset = 8;
constexpr size_t kMajorVersionOffset = 20;
constexpr size_t kHiveBinsSizeOffset = 40;
constexpr size_t kChecksumOffset = 508;  // the XOR of the 127 words before it

// Far beyond any reference: a value this large is not read (its data would
// be copied whole).
constexpr size_t kMaxValueData = 64u << 20;

uint32_t Load32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string Number(uint64_t value) { return std::to_string(value); }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// hivex 1.3.23 (Debian 12) reads past the end of the file it has mapped for
// some damaged hives, and the process dies of it: the hive fuzzer found one,
// a file whose header announces more bins than it holds, with a few bytes
// after its last bin (hivex_open faults on it). So every file is first read
// whole in a child process, by the same hivex calls this file makes later:
// open, then every key reachable from the root (each once, whatever its
// lists say), its name, its values, their names, types and data. Only when
// the child comes back is the file read here, where the same calls on the
// same bytes take the same course. A real SOFTWARE hive of half a million
// keys takes well under a second; a child that takes longer than any real
// hive needs is stopped.
constexpr unsigned kTrialSeconds = 120;

void ReadEverything(hive_h* handle) {
  std::unordered_set<hive_node_h> seen;
  std::vector<hive_node_h> pending{hivex_root(handle)};
  while (!pending.empty()) {
    const hive_node_h node = pending.back();
    pending.pop_back();
    if (node == 0 || !seen.insert(node).second) continue;
    std::free(hivex_node_name(handle, node));
    if (hive_value_h* values = hivex_node_values(handle, node)) {
      for (size_t i = 0; values[i] != 0; ++i) {
        std::free(hivex_value_key(handle, values[i]));
        uint32_t type = 0;
        size_t length = 0;
        if (hivex_value_type(handle, values[i], reinterpret_cast<hive_type*>(&type), &length) == 0 &&
            length <= kMaxValueData) {
          std::free(hivex_value_value(handle, values[i], reinterpret_cast<hive_type*>(&type), &length));
        }
      }
      std::free(values);
    }
    if (hive_node_h* children = hivex_node_children(handle, node)) {
      for (size_t i = 0; children[i] != 0; ++i) pending.push_back(children[i]);
      std::free(children);
    }
  }
}

enum class Trial { kOpens, kRefused, kCrashes };

// `*error` receives the errno with which hivex refused the file, `*signal`
// what ended a child that did not come back.
Trial TryRead(const std::string& path, int flags, int* signal, int* error) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(kTrialSeconds);
    errno = 0;
    hive_h* handle = hivex_open(path.c_str(), flags);
    if (handle == nullptr) _exit(1 + (errno & 0x7F));
    ReadEverything(handle);
    _exit(0);
  }
  if (child < 0) return Trial::kOpens;  // no child to spare: read it in this process
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Trial::kOpens;
  }
  if (WIFSIGNALED(status)) {
    *signal = WTERMSIG(status);
    return Trial::kCrashes;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Trial::kOpens;
  *error = WIFEXITED(status) && WEXITSTATUS(status) > 1 ? WEXITSTATUS(status) - 1 : EINVAL;
  return Trial::kRefused;
}

// hivex's names come as UTF-8; null when it could not decode them.
bool TakeName(char* utf8, std::u16string& name) {
  if (utf8 == nullptr) return false;
  name = Utf8ToUtf16(utf8);
  std::free(utf8);
  return true;
}

}  // namespace

bool CheckHiveHeader(const uint8_t* header, size_t headerBytes, uint64_t fileLength,
                     std::vector<std::string>& problems) {
  if (headerBytes < kBaseBlockSize || fileLength < kBaseBlockSize) {
    problems.push_back("cut short: " + Number(fileLength) +
                       " bytes, less than the 4096-byte header of a hive");
    return false;
  }
  if (std::memcmp(header + kSignatureOffset, "regf", 4) != 0) {
    problems.push_back("not a registry hive: the file does not begin with \"regf\"");
    return false;
  }
  uint32_t sum = 0;
  for (size_t i = 0; i < kChecksumOffset; i += 4) sum ^= Load32(header + i);
  const uint32_t stored = Load32(header + kChecksumOffset);
  if (sum != stored) {
    problems.push_back("damaged header: its checksum is " + Hex(stored) + ", its contents give " +
                       Hex(sum));
    return false;
  }
  if (Load32(header + kMajorVersionOffset) != 1) {
    problems.push_back("unknown format: major version " +
                       Number(Load32(header + kMajorVersionOffset)) + " (hives have 1)");
    return false;
  }
  const uint32_t primary = Load32(header + kPrimarySequenceOffset);
  const uint32_t secondary = Load32(header + kSecondarySequenceOffset);
  if (primary != secondary) {
    problems.push_back("not closed cleanly (sequence numbers " + Number(primary) + " and " +
                       Number(secondary) +
                       "): changes still in its transaction logs (.LOG1, .LOG2) are not applied; "
                       "read as it stands");
  }
  const uint64_t announced = kBaseBlockSize + static_cast<uint64_t>(Load32(header + kHiveBinsSizeOffset));
  if (fileLength < announced) {
    problems.push_back("cut short: " + Number(fileLength) + " of the " + Number(announced) +
                       " bytes its header announces; read as far as it goes");
  }
  return true;
}

Hive::Opened Hive::Open(const std::string& path) {
  Opened out;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      out.missing = true;
      out.problems.push_back("missing");
    } else {
      out.problems.push_back(std::string("cannot be read: ") + std::strerror(errno));
    }
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.problems.push_back("not a file");
    return out;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    out.problems.push_back(std::string("cannot be read: ") + std::strerror(errno));
    return out;
  }
  uint8_t header[kBaseBlockSize] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  const size_t got = static_cast<size_t>(file.gcount());
  if (!CheckHiveHeader(header, got, static_cast<uint64_t>(st.st_size), out.problems)) return out;

  int signal = 0;
  auto crashed = [&] {
    out.problems.push_back(std::string("damaged: reading it makes hivex fail (") +
                           (signal == SIGALRM ? std::string("it takes too long") : strsignal(signal)) + ")");
    return std::move(out);
  };
  int strictError = 0;
  const Trial strict = TryRead(path, 0, &signal, &strictError);
  if (strict == Trial::kCrashes) return crashed();
  errno = 0;
  hive_h* handle = strict == Trial::kOpens ? hivex_open(path.c_str(), 0) : nullptr;
  if (handle == nullptr) {
    if (strict == Trial::kOpens) strictError = errno;
    // Heuristics that pass over cells hivex cannot make sense of.
    int unsafeError = 0;
    const Trial unsafe = TryRead(path, HIVEX_OPEN_UNSAFE, &signal, &unsafeError);
    if (unsafe == Trial::kCrashes) return crashed();
    handle = unsafe == Trial::kOpens ? hivex_open(path.c_str(), HIVEX_OPEN_UNSAFE) : nullptr;
    if (handle == nullptr) {
      out.problems.push_back(std::string("damaged: hivex cannot read it (") +
                             std::strerror(strictError) + ")");
      return out;
    }
    out.problems.push_back(std::string("damaged cells (") + std::strerror(strictError) +
                           "): read in recovery mode, so keys may be missing");
  }
  const Node root = hivex_root(handle);
  if (root == 0) {
    out.problems.push_back("damaged: its root key cannot be read");
    hivex_close(handle);
    return out;
  }
  out.hive.reset(new Hive(handle, root));
  return out;
}

Hive::~Hive() { hivex_close(handle_); }

const std::vector<Hive::Child>& Hive::Children(Node node) {
  KeyData& key = DataOf(node);
  if (key.childrenRead) return key.children;
  key.childrenRead = true;
  errno = 0;
  hive_node_h* children = hivex_node_children(handle_, node);
  if (children == nullptr) {
    ++readErrors_;
    return key.children;
  }
  for (size_t i = 0; children[i] != 0; ++i) {
    std::u16string name;
    if (!TakeName(hivex_node_name(handle_, children[i]), name)) {
      ++readErrors_;
      continue;
    }
    // A damaged list may name one key twice, or under two names that are one:
    // the first is the one a lookup finds.
    const std::u16string folded = FoldName(name);
    if (key.childByFoldedName.count(folded) != 0) continue;
    key.childByFoldedName.emplace(folded, key.children.size());
    key.children.push_back(Child{std::move(name), children[i]});
  }
  std::free(children);
  return key.children;
}

const Hive::Child* Hive::FindChild(Node node, std::u16string_view name) {
  Children(node);
  const KeyData& key = DataOf(node);
  auto found = key.childByFoldedName.find(FoldName(name));
  if (found == key.childByFoldedName.end()) return nullptr;
  return &key.children[found->second];
}

const std::vector<Hive::ValueEntry>& Hive::Values(Node node) {
  KeyData& key = DataOf(node);
  if (key.valuesRead) return key.values;
  key.valuesRead = true;
  hive_value_h* values = hivex_node_values(handle_, node);
  if (values == nullptr) {
    ++readErrors_;
    return key.values;
  }
  for (size_t i = 0; values[i] != 0; ++i) {
    std::u16string name;
    if (!TakeName(hivex_value_key(handle_, values[i]), name)) {
      ++readErrors_;
      continue;
    }
    const std::u16string folded = FoldName(name);
    if (key.valueByFoldedName.count(folded) != 0) continue;
    key.valueByFoldedName.emplace(folded, key.values.size());
    key.values.push_back(ValueEntry{std::move(name), values[i]});
  }
  std::free(values);
  return key.values;
}

const Hive::ValueEntry* Hive::FindValue(Node node, std::u16string_view name) {
  Values(node);
  const KeyData& key = DataOf(node);
  auto found = key.valueByFoldedName.find(FoldName(name));
  if (found == key.valueByFoldedName.end()) return nullptr;
  return &key.values[found->second];
}

bool Hive::Read(Value value, uint32_t* type, std::vector<uint8_t>* data) {
  // hivex stores the type as the file has it, any 32-bit number, which is no
  // value of its enum for C++: it is received as the number it is.
  static_assert(sizeof(hive_type) == sizeof(uint32_t), "hivex's type is a 32-bit int");
  uint32_t rawType = 0;
  hive_type* t = reinterpret_cast<hive_type*>(&rawType);
  size_t length = 0;
  if (hivex_value_type(handle_, value, t, &length) != 0 || length > kMaxValueData) {
    ++readErrors_;
    return false;
  }
  errno = 0;
  char* bytes = hivex_value_value(handle_, value, t, &length);
  if (bytes == nullptr && (length != 0 || errno != 0)) {
    ++readErrors_;
    return false;
  }
  *type = rawType;
  if (bytes == nullptr) {
    data->clear();
    return true;
  }
  data->assign(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
  std::free(bytes);
  return true;
}

}  // namespace offline
