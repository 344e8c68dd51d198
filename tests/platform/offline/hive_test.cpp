// The hive loader (src/platform/offline/hive.h): the tests' own empty hive
// is a hive hivex accepts, filled hives read back as written, and damaged
// files give a clear problem each and never a crash.
#include "platform/offline/hive.h"

#include <gtest/gtest.h>

#include <random>

#include "support/hives/hive_writer.h"
#include "support/hives/test_image.h"

namespace {

using hives::HiveTree;
using offline::Hive;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Reads every key and value below the root, as far as `limit` keys; what
// cannot be read is simply absent.
size_t WalkAll(Hive& hive, size_t limit = 100000) {
  size_t keys = 0;
  std::vector<Hive::Node> pending{hive.Root()};
  while (!pending.empty() && keys < limit) {
    const Hive::Node node = pending.back();
    pending.pop_back();
    ++keys;
    for (const Hive::ValueEntry& value : hive.Values(node)) {
      uint32_t type = 0;
      std::vector<uint8_t> data;
      hive.Read(value.value, &type, &data);
    }
    for (const Hive::Child& child : hive.Children(node)) pending.push_back(child.node);
  }
  return keys;
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

class HiveFiles : public ::testing::Test {
 protected:
  std::string File(const char* name) const { return folder_.Path() + "/" + name; }
  hives::TempFolder folder_;
};

TEST_F(HiveFiles, TheEmptyHiveIsAHiveWithABareRoot) {
  const std::vector<uint8_t> bytes = hives::EmptyHive();
  ASSERT_EQ(bytes.size(), 8192u);
  ASSERT_TRUE(hives::WriteBytes(File("empty"), bytes));
  Hive::Opened opened = Hive::Open(File("empty"));
  ASSERT_NE(opened.hive, nullptr);
  EXPECT_TRUE(opened.problems.empty()) << opened.problems.front();
  EXPECT_TRUE(opened.hive->Children(opened.hive->Root()).empty());
  EXPECT_TRUE(opened.hive->Values(opened.hive->Root()).empty());
}

TEST_F(HiveFiles, AFilledHiveReadsBackAsWritten) {
  HiveTree tree;
  tree.SetString(u"Microsoft\\Windows\\CurrentVersion", u"ProgramFilesDir", u"C:\\Program Files");
  tree.SetString(u"Microsoft\\Windows\\CurrentVersion", u"", u"default");
  tree.SetDword(u"Select", u"Current", 2);
  tree.SetValue(u"Data", u"Blob", hives::kRegBinary, std::vector<uint8_t>(70000, 0xAB));
  tree.SetString(u"Data", u"Caf\u00e9 \u4e2d", u"\u00e9\u4e2d\U0001F600");
  tree.AddKey(u"Caf\u00e9\\\u4e2d\u6587");
  for (int i = 0; i < 50; ++i) tree.AddKey(u"Many\\Key" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'a' + i / 26));
  ASSERT_TRUE(tree.Write(File("filled")));

  Hive::Opened opened = Hive::Open(File("filled"));
  ASSERT_NE(opened.hive, nullptr);
  EXPECT_TRUE(opened.problems.empty());
  Hive& hive = *opened.hive;

  const Hive::Child* microsoft = hive.FindChild(hive.Root(), u"MICROSOFT");  // without case
  ASSERT_NE(microsoft, nullptr);
  EXPECT_EQ(microsoft->name, u"Microsoft");
  const Hive::Child* windows = hive.FindChild(microsoft->node, u"windows");
  ASSERT_NE(windows, nullptr);
  const Hive::Child* cv = hive.FindChild(windows->node, u"CurrentVersion");
  ASSERT_NE(cv, nullptr);
  const Hive::ValueEntry* dir = hive.FindValue(cv->node, u"programfilesdir");
  ASSERT_NE(dir, nullptr);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  ASSERT_TRUE(hive.Read(dir->value, &type, &data));
  EXPECT_EQ(type, hives::kRegSz);
  EXPECT_EQ(data, hives::StringData(u"C:\\Program Files"));
  EXPECT_NE(hive.FindValue(cv->node, u""), nullptr);

  const Hive::Child* blobKey = hive.FindChild(hive.Root(), u"Data");
  ASSERT_NE(blobKey, nullptr);
  ASSERT_TRUE(hive.Read(hive.FindValue(blobKey->node, u"Blob")->value, &type, &data));
  EXPECT_EQ(type, hives::kRegBinary);
  EXPECT_EQ(data.size(), 70000u);  // a big-data value, stored in pieces
  const Hive::ValueEntry* unicode = hive.FindValue(blobKey->node, u"CAF\u00c9 \u4e2d");
  ASSERT_NE(unicode, nullptr);
  EXPECT_EQ(unicode->name, u"Caf\u00e9 \u4e2d");
  ASSERT_TRUE(hive.Read(unicode->value, &type, &data));
  EXPECT_EQ(data, hives::StringData(u"\u00e9\u4e2d\U0001F600"));

  const Hive::Child* cafe = hive.FindChild(hive.Root(), u"CAF\u00c9");
  ASSERT_NE(cafe, nullptr);
  EXPECT_NE(hive.FindChild(cafe->node, u"\u4e2d\u6587"), nullptr);

  const Hive::Child* many = hive.FindChild(hive.Root(), u"Many");
  ASSERT_NE(many, nullptr);
  const auto& children = hive.Children(many->node);
  ASSERT_EQ(children.size(), 50u);
  for (size_t i = 1; i < children.size(); ++i) {
    EXPECT_LT(Narrow(children[i - 1].name), Narrow(children[i].name)) << "stored in the registry's order";
  }
  EXPECT_EQ(hive.ReadErrors(), 0u);
}

// --- Damage -------------------------------------------------------------------------

std::vector<uint8_t> SampleHive(const std::string& path) {
  HiveTree tree;
  for (int i = 0; i < 40; ++i) {
    const std::u16string key = u"Software\\Vendor" + std::u16string(1, u'A' + i % 20) + u"\\Product";
    tree.SetString(key, u"Path", u"C:\\Program Files\\Vendor\\product.exe");
    tree.SetDword(key, u"Version", static_cast<uint32_t>(i));
  }
  tree.Write(path);
  return hives::ReadBytes(path);
}

TEST_F(HiveFiles, EachDamageGivesItsProblemAndNoCrash) {
  const std::vector<uint8_t> good = SampleHive(File("good"));
  ASSERT_GT(good.size(), 8192u);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool readable;         // a hive comes back (and is walked)
    const char* problem;   // in the one problem reported, or "" for none
  };
  const Case cases[] = {
      {"sound", [](std::vector<uint8_t>&) {}, true, ""},
      {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, false, "cut short: 0 bytes"},
      {"header cut", [](std::vector<uint8_t>& b) { b.resize(1000); }, false, "less than the 4096-byte header"},
      {"no bins", [](std::vector<uint8_t>& b) { b.resize(4096); }, false, "damaged"},
      {"cut in the bins", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2 & ~size_t(4095)); }, true,
       "could not be reached"},
      {"not a hive", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, false, "does not begin with \"regf\""},
      {"bad checksum", [](std::vector<uint8_t>& b) { b[hives::kChecksumOffset] ^= 0x5A; }, false,
       "checksum is 0x"},
      {"header changed, checksum kept", [](std::vector<uint8_t>& b) { b[48] ^= 1; }, false, "checksum"},
      {"not closed cleanly",
       [](std::vector<uint8_t>& b) {
         Put32(b, hives::kPrimarySequenceOffset, 7);
         hives::FixHeaderChecksum(b);
       },
       true, "sequence numbers 7 and"},
      {"unknown version",
       [](std::vector<uint8_t>& b) {
         Put32(b, 20, 2);
         hives::FixHeaderChecksum(b);
       },
       false, "major version 2"},
      {"root cell damaged",
       [](std::vector<uint8_t>& b) {
         b[4096 + 32 + 4] = 'x';  // the root key's "nk" signature
       },
       false, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    ASSERT_TRUE(hives::WriteBytes(File("damaged"), bytes));
    Hive::Opened opened = Hive::Open(File("damaged"));
    EXPECT_EQ(opened.hive != nullptr, c.readable);
    if (std::string(c.problem).empty()) {
      EXPECT_TRUE(opened.problems.empty());
    } else {
      // The damage named, as the last word on the file.
      ASSERT_FALSE(opened.problems.empty());
      EXPECT_NE(opened.problems.back().find(c.problem), std::string::npos) << opened.problems.back();
    }
    if (opened.hive) WalkAll(*opened.hive);
  }
}

// Found by the hive fuzzer: for a file whose header announces more bins than
// it holds, with a few bytes after its last bin, hivex_open reads past the
// end of its mapping (valgrind shows the fault every time; in a test run it
// depends on what lies beyond). The file is read in a child process first,
// so this process survives either way and the damage is reported.
TEST_F(HiveFiles, AFileThatMakesHivexReadPastItsEndIsReported) {
  std::vector<uint8_t> bytes = hives::EmptyHive();
  bytes.insert(bytes.end(), {'a', 'b', 'c', 'd'});
  Put32(bytes, 40, 0x82000);  // the bins' size
  hives::FixHeaderChecksum(bytes);
  ASSERT_TRUE(hives::WriteBytes(File("overrun"), bytes));
  Hive::Opened opened = Hive::Open(File("overrun"));
  ASSERT_FALSE(opened.problems.empty());
  EXPECT_NE(opened.problems[0].find("cut short: 8196 of the 536576 bytes"), std::string::npos) << opened.problems[0];
  if (opened.hive) {
    WalkAll(*opened.hive);
  } else {
    EXPECT_NE(opened.problems.back().find("reading it makes hivex fail"), std::string::npos) << opened.problems.back();
  }
}

TEST_F(HiveFiles, AMissingFileIsMissingAndAFolderIsNoHive) {
  Hive::Opened missing = Hive::Open(File("nothing"));
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.hive, nullptr);
  ASSERT_EQ(missing.problems.size(), 1u);
  EXPECT_EQ(missing.problems[0], "missing");

  Hive::Opened folder = Hive::Open(folder_.Path());
  EXPECT_EQ(folder.hive, nullptr);
  EXPECT_FALSE(folder.missing);
  ASSERT_EQ(folder.problems.size(), 1u);
  EXPECT_EQ(folder.problems[0], "not a file");
}

// Random bytes written over the cells (the header stays sound): whatever
// hivex still accepts is walked to the end, and nothing crashes.
TEST_F(HiveFiles, RandomlyDamagedCellsAreReadAsFarAsTheyGo) {
  const std::vector<uint8_t> good = SampleHive(File("good"));
  std::mt19937 random(20240601);
  int readable = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bytes = good;
    const int hits = 1 + round % 12;
    for (int i = 0; i < hits; ++i) {
      const size_t at = 4096 + random() % (bytes.size() - 4096);
      bytes[at] = static_cast<uint8_t>(random());
    }
    ASSERT_TRUE(hives::WriteBytes(File("random"), bytes));
    Hive::Opened opened = Hive::Open(File("random"));
    if (opened.hive) {
      ++readable;
      WalkAll(*opened.hive);
    } else {
      ASSERT_FALSE(opened.problems.empty()) << "round " << round;
    }
  }
  EXPECT_GT(readable, 0);
}

}  // namespace
