// The tests' own hive layout without hivex (support/hives/cell_writer.h)
// holds what the same tree written through hivex holds: every key, name,
// value, type and data, read back by the hive loader; and hivex accepts it
// whole, an index root over many leaves among it.
#include <gtest/gtest.h>

#include <map>

#include "platform/offline/hive.h"
#include "platform/offline/utf.h"
#include "support/hives/hive_writer.h"
#include "support/hives/test_image.h"

namespace {

using offline::Hive;

// Every key's path and every value, as text, in a map.
std::map<std::string, std::string> Contents(Hive& hive) {
  std::map<std::string, std::string> out;
  std::vector<std::pair<Hive::Node, std::string>> pending{{hive.Root(), ""}};
  while (!pending.empty()) {
    const auto [node, path] = pending.back();
    pending.pop_back();
    out[path] = "key";
    for (const Hive::ValueEntry& value : hive.Values(node)) {
      uint32_t type = 0;
      std::vector<uint8_t> data;
      EXPECT_TRUE(hive.Read(value.value, &type, &data));
      out[path + "|" + offline::Utf16ToUtf8(value.name)] = std::to_string(type) + ":" + std::string(data.begin(), data.end());
    }
    for (const Hive::Child& child : hive.Children(node)) {
      pending.emplace_back(child.node, path + "\\" + offline::Utf16ToUtf8(child.name));
    }
  }
  return out;
}

TEST(CellWriter, WritesWhatHivexWrites) {
  hives::HiveTree tree;
  tree.SetString(u"Software\\Acme", u"", u"default");
  tree.SetString(u"Software\\Acme", u"Path", u"C:\\Program Files\\Acme\\acme.exe", hives::kRegExpandSz);
  tree.SetDword(u"Software\\Acme", u"Count", 7);
  tree.SetValue(u"Software\\Acme", u"Empty", hives::kRegBinary, {});
  tree.SetValue(u"Software\\Acme", u"Three", hives::kRegBinary, {1, 2, 3});
  tree.SetValue(u"Software\\Acme", u"Blob", hives::kRegBinary, std::vector<uint8_t>(9000, 0x5A));
  tree.SetString(u"Caf\u00e9\\\u4e2d\u6587", u"\u00e9t\u00e9", u"\u4e2d");
  for (int i = 0; i < 1100; ++i) tree.AddKey(u"Many\\K" + offline::Utf8ToUtf16(std::to_string(i)));
  hives::TempFolder folder;
  ASSERT_TRUE(tree.Write(folder.Path() + "/hivex"));
  std::string error;
  ASSERT_TRUE(tree.WriteCells(folder.Path() + "/cells", &error)) << error;

  Hive::Opened byHivex = Hive::Open(folder.Path() + "/hivex");
  Hive::Opened byCells = Hive::Open(folder.Path() + "/cells");
  ASSERT_NE(byCells.hive, nullptr) << byCells.problems.back();
  EXPECT_TRUE(byCells.problems.empty()) << byCells.problems[0];
  ASSERT_TRUE(byCells.reach.counted);
  EXPECT_TRUE(byCells.reach.Complete());
  EXPECT_EQ(byCells.reach.keys, tree.KeyCount());
  const auto expected = Contents(*byHivex.hive);
  EXPECT_EQ(Contents(*byCells.hive), expected);
  EXPECT_EQ(expected.size(), 1100u + 6 + 7);  // keys and values
  // Looked up by name through the index root.
  const Hive::Child* many = byCells.hive->FindChild(byCells.hive->Root(), u"MANY");
  ASSERT_NE(many, nullptr);
  EXPECT_NE(byCells.hive->FindChild(many->node, u"k1099"), nullptr);
}

}  // namespace
