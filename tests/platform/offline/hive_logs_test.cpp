// A hive not closed cleanly, read as its transaction logs leave it
// (hive_logs.h): logs of both formats made from the documented format by
// the tests (support/hives/log_writer.h), entries applied in sequence order
// from LOG1 and LOG2 and each checked, the replay stopping at the first that
// fails (a torn last entry), and no file written.
#include "platform/offline/hive_logs.h"

#include <gtest/gtest.h>
#include <hivex.h>

#include <cstring>
#include <random>
#include <sstream>
#include <tuple>

#include "offline_fixture.h"
#include "platform/offline/hive.h"
#include "program.h"
#include "support/hives/hive_writer.h"
#include "support/hives/log_writer.h"

namespace {

using offline::Hive;

constexpr const char16_t* kRun = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr uint32_t kSequence = 40;  // the hive's secondary sequence number

hive_node_h Node(hive_h* h, const std::vector<const char*>& path) {
  hive_node_h node = hivex_root(h);
  for (const char* name : path) node = node == 0 ? 0 : hivex_node_get_child(h, node, name);
  return node;
}

bool SetString(hive_h* h, const std::vector<const char*>& key, const char* name, std::u16string_view text) {
  const hive_node_h node = Node(h, key);
  std::vector<uint8_t> data = hives::StringData(text);
  hive_set_value value{const_cast<char*>(name), hive_t_REG_SZ, data.size(), reinterpret_cast<char*>(data.data())};
  return node != 0 && hivex_node_set_value(h, node, &value, 0) == 0;
}

const std::vector<const char*> kRunKey{"Software", "Microsoft", "Windows", "CurrentVersion", "Run"};

// The states of one hive: A as written, B with its Run value changed, C
// with a key added, D with a value too large for the bins it had (a bin
// added at the end).
class HiveLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    hives::HiveTree tree;
    tree.SetString(kRun, u"Agent", u"C:\\Old\\agent.exe");
    for (int i = 0; i < 30; ++i) tree.SetDword(u"Software\\Filler" + std::u16string(1, u'A' + i % 26), u"N", 1);
    ASSERT_TRUE(tree.Write(Path("A")));
    a_ = hives::ReadBytes(Path("A"));
    b_ = hives::Changed(Path("A"), Path("B"), [](hive_h* h) { return SetString(h, kRunKey, "Agent", u"C:\\New\\agent.exe"); });
    c_ = hives::Changed(Path("B"), Path("C"), [](hive_h* h) {
      return hivex_node_add_child(h, Node(h, {"Software"}), "Added") != 0;
    });
    d_ = hives::Changed(Path("C"), Path("D"), [](hive_h* h) {
      return SetString(h, {"Software", "Added"}, "Large", std::u16string(3000, u'x'));
    });
    ASSERT_FALSE(b_.empty());
    ASSERT_FALSE(c_.empty());
    ASSERT_FALSE(d_.empty());
    ASSERT_GT(Bins(d_), Bins(c_)) << "the last change extends the bins";
    primary_ = a_;
    hives::MarkDirty(primary_, kSequence);
  }
  static size_t Bins(const std::vector<uint8_t>& h) { return h[40] | h[41] << 8 | h[42] << 16 | size_t(h[43]) << 24; }
  std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }

  // Opens the dirty primary with the logs given (written beside it).
  Hive::Opened Open(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& logs) {
    EXPECT_TRUE(hives::WriteBytes(Path("SYSTEM"), primary_));
    std::vector<Hive::LogPath> paths;
    for (const auto& [name, bytes] : logs) {
      EXPECT_TRUE(hives::WriteBytes(Path(name), bytes));
      paths.push_back({name, Path(name)});
    }
    return Hive::Open(Path("SYSTEM"), paths);
  }

  std::vector<uint8_t> Entry(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to, uint32_t n) const {
    return hives::NewFormatEntry(from, to, n);
  }

  hives::TempFolder folder_;
  std::vector<uint8_t> a_, b_, c_, d_, primary_;
};

// What a hive shows of the states: the Run value, whether the key was
// added, the large value's size.
struct State {
  std::u16string agent;
  bool added;
  size_t large;
};

State StateOf(Hive& hive) {
  State state{u"", false, 0};
  Hive::Node node = hive.Root();
  for (const char16_t* name : {u"Software", u"Microsoft", u"Windows", u"CurrentVersion", u"Run"}) {
    const Hive::Child* child = hive.FindChild(node, name);
    if (child == nullptr) return state;
    node = child->node;
  }
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (const Hive::ValueEntry* agent = hive.FindValue(node, u"Agent"); agent && hive.Read(agent->value, &type, &data)) {
    for (size_t i = 0; i + 1 < data.size() && data[i] | data[i + 1]; i += 2) {
      state.agent += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    }
  }
  const Hive::Child* software = hive.FindChild(hive.Root(), u"Software");
  const Hive::Child* added = software ? hive.FindChild(software->node, u"Added") : nullptr;
  state.added = added != nullptr;
  if (added != nullptr) {
    if (const Hive::ValueEntry* large = hive.FindValue(added->node, u"Large"); large && hive.Read(large->value, &type, &data)) {
      state.large = data.size();
    }
  }
  return state;
}

TEST_F(HiveLogs, EntriesOfBothLogsAreAppliedInSequenceOrder) {
  // An entry already applied, then the three changes: two in LOG1, the
  // last in LOG2.
  const Hive::Opened opened = Open({
      {"SYSTEM.LOG1", hives::NewFormatLog(a_, {Entry(a_, a_, kSequence - 1), Entry(a_, b_, kSequence),
                                               Entry(b_, c_, kSequence + 1)})},
      {"SYSTEM.LOG2", hives::NewFormatLog(c_, {Entry(c_, d_, kSequence + 2)})},
  });
  ASSERT_NE(opened.hive, nullptr) << opened.problems.back();
  const State state = StateOf(*opened.hive);
  EXPECT_EQ(state.agent, u"C:\\New\\agent.exe");
  EXPECT_TRUE(state.added);
  EXPECT_EQ(state.large, 6002u);
  ASSERT_EQ(opened.problems.size(), 1u);
  EXPECT_EQ(opened.problems[0],
            "not closed cleanly (sequence numbers 41 and 40): its transaction logs are applied, as Windows applies "
            "them when it loads the hive: SYSTEM.LOG1 (sequence numbers 40 to 41), SYSTEM.LOG2 (sequence number 42); "
            "read as of sequence number 42");
  EXPECT_EQ(opened.logsApplied.size(), 2u);
  EXPECT_EQ(opened.sequence, kSequence + 2);
  // Nothing written: the primary and the logs are as they were.
  EXPECT_EQ(hives::ReadBytes(Path("SYSTEM")), primary_);
}

TEST_F(HiveLogs, TheReplayedBinsAreTheLaterStatesOwn) {
  std::vector<uint8_t> hive = primary_;
  const offline::Replayed replayed = offline::ReplayLogs(
      hive, {{"SYSTEM.LOG1", hives::NewFormatLog(a_, {Entry(a_, b_, kSequence), Entry(b_, c_, kSequence + 1)})},
             {"SYSTEM.LOG2", hives::NewFormatLog(c_, {Entry(c_, d_, kSequence + 2)})}});
  EXPECT_TRUE(replayed.applied);
  ASSERT_EQ(Bins(hive), Bins(d_));
  EXPECT_TRUE(std::equal(d_.begin() + 4096, d_.begin() + 4096 + static_cast<long>(Bins(d_)), hive.begin() + 4096));
  EXPECT_EQ(hive[4], kSequence + 2);
  EXPECT_EQ(hive[8], kSequence + 2);
  EXPECT_EQ(hives::HeaderChecksum(hive), static_cast<uint32_t>(hive[508] | hive[509] << 8 | hive[510] << 16 | hive[511] << 24));
}

TEST_F(HiveLogs, TheReplayStopsAtTheFirstEntryThatFails) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>& log2)> damage;  // LOG2, whose one entry is the last change
    const char* note;
  };
  const Case cases[] = {
      {"sealed, but growing the hive beyond its pages",
       [](std::vector<uint8_t>& log) {
         std::vector<uint8_t> entry(log.begin() + 512, log.end());
         entry[16 + 3] = 0x40;  // a gigabyte more bins
         hives::SealEntry(entry);
         std::copy(entry.begin(), entry.end(), log.begin() + 512);
       },
       "SYSTEM.LOG2: the entry for sequence number 42 grows the hive beyond the pages it holds"},
      {"torn: a page half written", [](std::vector<uint8_t>& log) { log[log.size() - 100] ^= 0xFF; },
       "SYSTEM.LOG2: the entry for sequence number 42 is torn (a hash does not match)"},
      {"torn: its header", [](std::vector<uint8_t>& log) { log[512 + 20] ^= 1; },
       "SYSTEM.LOG2: the entry for sequence number 42 is torn (a hash does not match)"},
      {"cut short", [](std::vector<uint8_t>& log) { log.resize(log.size() - 1024); },
       "SYSTEM.LOG2: the entry for sequence number 42 is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> log2 = hives::NewFormatLog(c_, {Entry(c_, d_, kSequence + 2)});
    c.damage(log2);
    const Hive::Opened opened = Open({
        {"SYSTEM.LOG1", hives::NewFormatLog(a_, {Entry(a_, b_, kSequence), Entry(b_, c_, kSequence + 1)})},
        {"SYSTEM.LOG2", log2},
    });
    ASSERT_NE(opened.hive, nullptr);
    const State state = StateOf(*opened.hive);
    EXPECT_EQ(state.agent, u"C:\\New\\agent.exe");
    EXPECT_TRUE(state.added);
    EXPECT_EQ(state.large, 0u) << "the failed entry is not applied";
    ASSERT_EQ(opened.problems.size(), 1u);
    EXPECT_NE(opened.problems[0].find("SYSTEM.LOG1 (sequence numbers 40 to 41); read as of sequence number 41; " +
                                      std::string(c.note)),
              std::string::npos)
        << opened.problems[0];
  }
}

TEST_F(HiveLogs, WithoutAnEntryForItsSequenceNumberTheHiveIsReadAsItStands) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> logs;
    const char* why;
  };
  const Case cases[] = {
      {"no logs", {}, " (no transaction log beside it)"},
      {"entries of later numbers only",
       {{"SYSTEM.LOG1", hives::NewFormatLog(a_, {Entry(b_, c_, kSequence + 1), Entry(c_, d_, kSequence + 2)})}},
       "; no log holds an entry for sequence number 40"},
      {"the first entry torn",
       {{"SYSTEM.LOG1", [&] {
          std::vector<uint8_t> log = hives::NewFormatLog(a_, {Entry(a_, b_, kSequence)});
          log[1000] ^= 1;
          return log;
        }()}},
       "; SYSTEM.LOG1: the entry for sequence number 40 is torn (a hash does not match)"},
      {"no log at all in the file",
       {{"SYSTEM.LOG1", std::vector<uint8_t>(2048, 'z')}},
       "; SYSTEM.LOG1: no transaction log (its header is not sound)"},
      {"an empty third file beside them", {{"SYSTEM.LOG", {}}}, " (no transaction log beside it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hive::Opened opened = Open(c.logs);
    ASSERT_NE(opened.hive, nullptr);
    EXPECT_EQ(StateOf(*opened.hive).agent, u"C:\\Old\\agent.exe");
    ASSERT_EQ(opened.problems.size(), 1u);
    EXPECT_EQ(opened.problems[0], "not closed cleanly (sequence numbers 41 and 40): changes still in its transaction "
                                  "logs (.LOG1, .LOG2) are not applied; read as it stands" + std::string(c.why));
    EXPECT_TRUE(opened.logsApplied.empty());
  }
}

TEST_F(HiveLogs, AnOldFormatLogIsAppliedWhenItWasWrittenWithTheHive) {
  Hive::Opened opened = Open({{"SYSTEM.LOG", hives::OldFormatLog(a_, b_, kSequence + 1)}});
  ASSERT_NE(opened.hive, nullptr);
  EXPECT_EQ(StateOf(*opened.hive).agent, u"C:\\New\\agent.exe");
  ASSERT_EQ(opened.problems.size(), 1u);
  EXPECT_NE(opened.problems[0].find("applied, as Windows applies them when it loads the hive: SYSTEM.LOG (old "
                                    "format, "),
            std::string::npos)
      << opened.problems[0];
  EXPECT_NE(opened.problems[0].find("; read as of sequence number 41"), std::string::npos);

  // The growth of the bins too: A to D in one log.
  opened = Open({{"SYSTEM.LOG", hives::OldFormatLog(a_, d_, kSequence + 1)}});
  ASSERT_NE(opened.hive, nullptr);
  EXPECT_EQ(StateOf(*opened.hive).large, 6002u);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* note;
  };
  const Case cases[] = {
      {"written at another time",
       [](std::vector<uint8_t>& log) {
         log[12] ^= 1;
         hives::FixHeaderChecksum(log);
       },
       "SYSTEM.LOG: written at another time than the hive"},
      {"not closed itself",
       [](std::vector<uint8_t>& log) {
         log[4] ^= 1;
         hives::FixHeaderChecksum(log);
       },
       "SYSTEM.LOG: not closed itself (its sequence numbers differ)"},
      {"cut short", [](std::vector<uint8_t>& log) { log.resize(log.size() - 512); },
       "SYSTEM.LOG: cut short before its last dirty page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> log = hives::OldFormatLog(a_, d_, kSequence + 1);
    c.damage(log);
    opened = Open({{"SYSTEM.LOG", log}});
    ASSERT_NE(opened.hive, nullptr);
    EXPECT_EQ(StateOf(*opened.hive).agent, u"C:\\Old\\agent.exe");
    EXPECT_NE(opened.problems[0].find(std::string("read as it stands; ") + c.note), std::string::npos)
        << opened.problems[0];
  }
}

TEST_F(HiveLogs, OldFormatPagesThatDoNotMakeWholeBinsAreNotApplied) {
  // A to D adds a bin: its header is among the dirty pages. A log whose
  // page for that header holds something else makes no whole bin.
  std::vector<uint8_t> broken = d_;
  const size_t newBin = 4096 + Bins(c_);
  std::memcpy(broken.data() + newBin, "xbin", 4);
  const Hive::Opened opened = Open({{"SYSTEM.LOG", hives::OldFormatLog(a_, broken, kSequence + 1)}});
  ASSERT_NE(opened.hive, nullptr);
  EXPECT_EQ(StateOf(*opened.hive).agent, u"C:\\Old\\agent.exe");
  EXPECT_NE(opened.problems[0].find("SYSTEM.LOG: its pages do not make whole bins"), std::string::npos)
      << opened.problems[0];
}

// Logs damaged at random (bytes changed, cut anywhere, entries' sizes and
// counts made up): whatever is applied, nothing is read or written out of
// bounds (the sanitizers watch), and a hive still comes back.
TEST_F(HiveLogs, RandomlyDamagedLogsAreReadSafely) {
  const std::vector<uint8_t> newLog =
      hives::NewFormatLog(a_, {Entry(a_, b_, kSequence), Entry(b_, c_, kSequence + 1), Entry(c_, d_, kSequence + 2)});
  const std::vector<uint8_t> oldLog = hives::OldFormatLog(a_, d_, kSequence + 1);
  std::mt19937 random(20270103);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> log = round % 2 == 0 ? newLog : oldLog;
    const int hits = 1 + round % 7;
    for (int i = 0; i < hits; ++i) log[random() % log.size()] = static_cast<uint8_t>(random());
    if (round % 5 == 0) log.resize(random() % log.size());
    if (round % 3 == 0 && log.size() > 600) {
      // An entry's size or page count made up.
      const size_t at = 512 + 4 * (1 + random() % 5);
      for (int i = 0; i < 4; ++i) log[at + i] = static_cast<uint8_t>(random());
    }
    std::vector<uint8_t> hive = primary_;
    offline::ReplayLogs(hive, {{"SYSTEM.LOG1", log}});
    ASSERT_GE(hive.size(), 4096u);
  }
}

}  // namespace

namespace {

// In an installation: a SOFTWARE hive left dirty, its newest Run value only
// in its log (found without case beside it), scanned as the logs leave it.
class DirtyImage : public offline_test::OfflineTest {};

TEST_F(DirtyImage, TheScanAndInfoReadTheHiveAsItsLogsLeaveIt) {
  image_.AddFile("Present/agent.exe");
  image_.software.SetString(u"Microsoft\\Windows\\CurrentVersion\\Run", u"Agent", u"C:\\Present\\agent.exe");
  image_.WriteHives();
  const std::string software = image_.Path("Windows/System32/config/SOFTWARE");
  const std::vector<uint8_t> before = hives::ReadBytes(software);
  const std::vector<uint8_t> after = hives::Changed(software, image_.Path("after"), [](hive_h* h) {
    return SetString(h, {"Microsoft", "Windows", "CurrentVersion", "Run"}, "Agent", u"C:\\Gone\\agent.exe");
  });
  ASSERT_FALSE(after.empty());
  std::remove(image_.Path("after").c_str());
  std::vector<uint8_t> dirty = before;
  hives::MarkDirty(dirty, 7);
  ASSERT_TRUE(hives::WriteBytes(software, dirty));
  ASSERT_TRUE(hives::WriteBytes(image_.Path("Windows/System32/config/software.log1"),
                                hives::NewFormatLog(before, {hives::NewFormatEntry(before, after, 7)})));

  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    args.insert(args.end(), {"--image", image_.Root()});
    std::istringstream in;
    const int status = image::RunImageProgram(args, in, out, err);
    return std::make_tuple(status, out.str(), err.str());
  };
  const auto [status, out, err] = run({"scan", "--place", "run", "--csv"});
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(out.find(",Agent,64,C:\\Gone\\agent.exe,missing,"), std::string::npos) << out;
  EXPECT_NE(err.find("SOFTWARE (C:\\Windows\\System32\\config\\SOFTWARE): not closed cleanly (sequence numbers 8 and "
                     "7): its transaction logs are applied, as Windows applies them when it loads the hive: "
                     "software.log1 (sequence number 7); read as of sequence number 7"),
            std::string::npos)
      << err;
  const auto [infoStatus, info, infoErr] = run({"info", "--json"});
  EXPECT_EQ(infoStatus, 0) << infoErr;
  EXPECT_NE(info.find("\"name\":\"SOFTWARE\",\"path\":\"C:\\\\Windows\\\\System32\\\\config\\\\SOFTWARE\",\"loaded\":true,"
                      "\"logs_applied\":[\"software.log1 (sequence number 7)\"]"),
            std::string::npos)
      << info;
  // Nothing of the image written.
  EXPECT_EQ(hives::ReadBytes(software), dirty);
}

}  // namespace
