#include "platform/offline/hive.h"

#include <fcntl.h>
#include <hivex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "platform/offline/hive_format.h"
#include "platform/offline/hive_logs.h"
#include "platform/offline/hive_salvage.h"
#include "platform/offline/name_folding.h"
#include "platform/offline/utf.h"

namespace offline {

using namespace hive_format;

namespace {

// Far beyond any reference: a value this large is not read (its data would
// be copied whole).
constexpr size_t kMaxValueData = 64u << 20;

std::string Number(uint64_t value) { return std::to_string(value); }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string Counted(uint64_t n, const char* one, const char* many) { return Number(n) + " " + (n == 1 ? one : many); }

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

// The walk also counts what it read and what a key lists that it could not
// read: a list that fails loses as many keys or values as the key says it
// has (at least one), a key whose name fails is lost with what lies below it
// (uncounted: nothing of it can be seen).
Hive::Reach ReadEverything(hive_h* handle) {
  Hive::Reach reach;
  reach.counted = true;
  std::unordered_set<hive_node_h> seen;
  std::vector<hive_node_h> pending{hivex_root(handle)};
  auto atLeastOne = [](size_t n) { return n == 0 ? uint64_t(1) : uint64_t(n); };
  while (!pending.empty()) {
    const hive_node_h node = pending.back();
    pending.pop_back();
    if (node == 0 || !seen.insert(node).second) continue;
    char* name = hivex_node_name(handle, node);
    if (name == nullptr) {
      ++reach.keysLost;
      continue;
    }
    std::free(name);
    ++reach.keys;
    if (hive_value_h* values = hivex_node_values(handle, node)) {
      size_t listed = 0;
      for (size_t i = 0; values[i] != 0; ++i) {
        ++listed;
        char* valueName = hivex_value_key(handle, values[i]);
        uint32_t type = 0;
        size_t length = 0;
        bool read = valueName != nullptr &&
                    hivex_value_type(handle, values[i], reinterpret_cast<hive_type*>(&type), &length) == 0;
        std::free(valueName);
        if (read && length <= kMaxValueData) {
          errno = 0;
          char* data = hivex_value_value(handle, values[i], reinterpret_cast<hive_type*>(&type), &length);
          read = data != nullptr || (length == 0 && errno == 0);
          std::free(data);
        }
        ++(read ? reach.values : reach.valuesLost);
      }
      std::free(values);
      // In recovery mode hivex leaves out what it cannot read.
      const size_t stored = hivex_node_nr_values(handle, node);
      if (stored > listed) reach.valuesLost += stored - listed;
    } else {
      reach.valuesLost += atLeastOne(hivex_node_nr_values(handle, node));
    }
    if (hive_node_h* children = hivex_node_children(handle, node)) {
      size_t listed = 0;
      for (size_t i = 0; children[i] != 0; ++i, ++listed) pending.push_back(children[i]);
      std::free(children);
      const size_t stored = hivex_node_nr_children(handle, node);
      if (stored > listed) reach.keysLost += stored - listed;
    } else {
      reach.keysLost += atLeastOne(hivex_node_nr_children(handle, node));
    }
  }
  return reach;
}

enum class Trial { kOpens, kRefused, kCrashes };

struct TrialRead {
  Trial outcome = Trial::kOpens;
  int signal = 0;  // what ended a child that did not come back
  int error = 0;   // the errno with which hivex refused the file
  Hive::Reach reach;
};

bool ReadAll(int fd, void* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, static_cast<char*>(buffer) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

TrialRead TryRead(const std::string& path, int flags) {
  TrialRead trial;
  int counts[2] = {-1, -1};
  if (pipe2(counts, O_CLOEXEC) != 0) counts[0] = counts[1] = -1;
  const pid_t child = fork();
  if (child == 0) {
    alarm(kTrialSeconds);
    errno = 0;
    hive_h* handle = hivex_open(path.c_str(), flags);
    if (handle == nullptr) _exit(1 + (errno & 0x7F));
    const Hive::Reach reach = ReadEverything(handle);
    // Far less than a pipe holds: written at once, whether or not it is read.
    if (counts[1] >= 0 && write(counts[1], &reach, sizeof reach) != static_cast<ssize_t>(sizeof reach)) _exit(0);
    _exit(0);
  }
  if (counts[1] >= 0) close(counts[1]);
  if (child < 0) {  // no child to spare: read it in this process
    if (counts[0] >= 0) close(counts[0]);
    return trial;
  }
  Hive::Reach reach;
  const bool counted = counts[0] >= 0 && ReadAll(counts[0], &reach, sizeof reach);
  if (counts[0] >= 0) close(counts[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return trial;
  }
  if (WIFSIGNALED(status)) {
    trial.outcome = Trial::kCrashes;
    trial.signal = WTERMSIG(status);
    return trial;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (counted) trial.reach = reach;
    return trial;
  }
  trial.outcome = Trial::kRefused;
  trial.error = WIFEXITED(status) && WEXITSTATUS(status) > 1 ? WEXITSTATUS(status) - 1 : EINVAL;
  return trial;
}

// hivex's names come as UTF-8; null when it could not decode them.
bool TakeName(char* utf8, std::u16string& name) {
  if (utf8 == nullptr) return false;
  name = Utf8ToUtf16(utf8);
  std::free(utf8);
  return true;
}

// hivex reads a hive from a file it opens by name. A copy made in memory
// (what survives of a file cut short) is such a file too: a memory file,
// reached through /proc/self/fd, which the trial's child inherits. Nothing
// is written anywhere but into it.
class MemoryCopy {
 public:
  ~MemoryCopy() {
    if (fd_ >= 0) close(fd_);
  }
  bool Hold(const std::vector<uint8_t>& bytes, std::string& problem) {
    fd_ = memfd_create("hive", MFD_CLOEXEC);
    if (fd_ < 0) {
      problem = std::string("no copy in memory can be made (") + std::strerror(errno) + ")";
      return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        problem = std::string("no copy in memory can be made (") + std::strerror(errno) + ")";
        return false;
      }
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    return true;
  }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& problem) {
  std::ifstream file(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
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
  const uint32_t sum = BaseBlockChecksum(header);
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
  return true;
}

Hive::Opened Hive::Open(const std::string& path, const std::vector<LogPath>& logs) {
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
  file.close();
  if (!CheckHiveHeader(header, got, static_cast<uint64_t>(st.st_size), out.problems)) return out;

  // hivex is given the file itself, or a copy in memory: the hive as its
  // transaction logs leave it (a hive not closed cleanly), what a file cut
  // short still holds.
  std::string source = path;
  MemoryCopy copy;
  std::vector<uint8_t> bytes;
  const uint32_t primary = Load32(header + kPrimarySequenceOffset);
  const uint32_t secondary = Load32(header + kSecondarySequenceOffset);
  bool copied = false;
  std::string problem;
  if (primary != secondary) {
    std::string dirty = "not closed cleanly (sequence numbers " + Number(primary) + " and " + Number(secondary) + ")";
    Replayed replayed;
    std::vector<LogFile> files;
    for (const LogPath& log : logs) {
      LogFile read{log.name, {}};
      std::string ignored;
      // An empty .LOG beside the new format's two holds nothing.
      if (ReadWholeFile(log.hostPath, read.bytes, ignored) && !read.bytes.empty()) files.push_back(std::move(read));
    }
    if (!files.empty()) {
      if (!ReadWholeFile(path, bytes, problem)) {
        out.problems.push_back(problem);
        return out;
      }
      replayed = ReplayLogs(bytes, files);
    }
    std::string used, notes;
    for (const std::string& log : replayed.used) used += (used.empty() ? "" : ", ") + log;
    for (const std::string& note : replayed.notes) notes += "; " + note;
    if (replayed.applied) {
      copied = true;
      out.logsApplied = replayed.used;
      out.sequence = replayed.sequence;
      out.problems.push_back(dirty + ": its transaction logs are applied, as Windows applies them when it loads the hive: " +
                             used + "; read as of sequence number " + Number(replayed.sequence) + notes);
    } else {
      bytes.clear();
      out.problems.push_back(dirty + ": changes still in its transaction logs (.LOG1, .LOG2) are not applied; read as it stands" +
                             (files.empty() ? std::string(" (no transaction log beside it)") : notes));
    }
  }
  const uint64_t length = copied ? bytes.size() : static_cast<uint64_t>(st.st_size);
  const uint64_t announced = kBaseBlockSize + static_cast<uint64_t>(Load32((copied ? bytes.data() : header) + kHiveBinsSizeOffset));
  if (length < announced) {
    out.problems.push_back("cut short: " + Number(length) + " of the " + Number(announced) +
                           " bytes its header announces; read as far as it goes");
    if (!copied && !ReadWholeFile(path, bytes, problem)) {
      out.problems.push_back(problem);
      return out;
    }
    SalvagedHive salvaged;
    if (!SalvageCutHive(bytes.data(), bytes.size(), salvaged)) {
      out.problems.push_back("damaged: none of its bins is left whole before the cut");
      return out;
    }
    bytes = std::move(salvaged.bytes);
    copied = true;
  }
  if (copied) {
    if (!copy.Hold(bytes, problem)) {
      out.problems.push_back("damaged: " + problem);
      return out;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    source = copy.Path();
  }

  auto crashed = [&](int signal) {
    out.problems.push_back(std::string("damaged: reading it makes hivex fail (") +
                           (signal == SIGALRM ? std::string("it takes too long") : strsignal(signal)) + ")");
    return std::move(out);
  };
  TrialRead trial = TryRead(source, 0);
  if (trial.outcome == Trial::kCrashes) return crashed(trial.signal);
  int strictError = trial.error;
  errno = 0;
  hive_h* handle = trial.outcome == Trial::kOpens ? hivex_open(source.c_str(), 0) : nullptr;
  if (handle == nullptr) {
    if (trial.outcome == Trial::kOpens) strictError = errno;
    // Heuristics that pass over cells hivex cannot make sense of.
    trial = TryRead(source, HIVEX_OPEN_UNSAFE);
    if (trial.outcome == Trial::kCrashes) return crashed(trial.signal);
    handle = trial.outcome == Trial::kOpens ? hivex_open(source.c_str(), HIVEX_OPEN_UNSAFE) : nullptr;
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
  out.reach = trial.reach;
  if (out.reach.counted && !out.reach.Complete()) {
    out.problems.push_back(Counted(out.reach.keys, "key", "keys") + " and " +
                           Counted(out.reach.values, "value", "values") + " read; " +
                           Counted(out.reach.keysLost, "key", "keys") + " and " +
                           Counted(out.reach.valuesLost, "value", "values") +
                           " could not be reached (with what lies below them)");
  }
  std::u16string fileName;
  for (size_t i = 0; i + 1 < kFileNameBytes; i += 2) {
    const char16_t c = static_cast<char16_t>(header[kFileNameOffset + i] | header[kFileNameOffset + i + 1] << 8);
    if (c == u'\0') break;
    fileName += c;
  }
  out.hive.reset(new Hive(handle, root, std::move(fileName)));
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
    key.childrenUnreadable = true;
    return key.children;
  }
  for (size_t i = 0; children[i] != 0; ++i) {
    std::u16string name;
    if (!TakeName(hivex_node_name(handle_, children[i]), name)) {
      ++readErrors_;
      key.childrenUnreadable = true;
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
    key.valuesUnreadable = true;
    return key.values;
  }
  for (size_t i = 0; values[i] != 0; ++i) {
    std::u16string name;
    if (!TakeName(hivex_value_key(handle_, values[i]), name)) {
      ++readErrors_;
      key.valuesUnreadable = true;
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
