// A hive file cut short (hive_salvage.h, through Hive::Open): every value
// whose cells all lie before the cut reads as it was written, whatever the
// cut falls on (a bin's end, the middle of a bin, the middle of a cell, a
// bin's header); what lies beyond is counted, never invented; and the file
// itself is left as it was.
#include "platform/offline/hive_salvage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/offline/hive.h"
#include "platform/offline/utf.h"
#include "support/hives/hive_layout.h"
#include "support/hives/hive_writer.h"
#include "support/hives/test_image.h"

namespace {

using offline::Hive;

uint32_t Load32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A hive of many keys spread over many bins, values of a few sizes.
hives::HiveTree ManyKeys() {
  hives::HiveTree tree;
  for (int vendor = 0; vendor < 24; ++vendor) {
    for (int product = 0; product < 8; ++product) {
      const std::u16string key = u"Software\\Vendor" + offline::Utf8ToUtf16(std::to_string(vendor)) +
                                 u"\\Product" + offline::Utf8ToUtf16(std::to_string(product));
      tree.SetString(key, u"Path", u"C:\\Program Files\\Vendor\\product" +
                                       offline::Utf8ToUtf16(std::to_string(vendor * 8 + product)) + u".exe");
      tree.SetDword(key, u"Version", static_cast<uint32_t>(vendor * 100 + product));
      tree.SetString(key, u"Notes", std::u16string(40 + 30 * product, u'n'));
    }
  }
  return tree;
}

struct ValueFacts {
  uint32_t type;
  std::vector<uint8_t> data;
  size_t needsUpTo;
};
using Values = std::map<std::pair<std::string, std::string>, ValueFacts>;

size_t CellEnd(const std::vector<uint8_t>& b, size_t cell) {
  const int32_t size = static_cast<int32_t>(Load32(b, cell));
  return cell + static_cast<size_t>(size < 0 ? -size : size);
}

Values ValuesOf(const std::string& path) {
  Values out;
  for (auto& [where, cells] : hives::ValuesAndTheirCells(path)) {
    out[where] = ValueFacts{cells.type, std::move(cells.data), cells.needsUpTo};
  }
  return out;
}

// What Hive reads of the same file, the same way.
Values ReadBack(Hive& hive) {
  Values out;
  std::vector<std::pair<Hive::Node, std::string>> pending{{hive.Root(), ""}};
  while (!pending.empty()) {
    const auto [node, path] = pending.back();
    pending.pop_back();
    for (const Hive::ValueEntry& value : hive.Values(node)) {
      ValueFacts facts{0, {}, 0};
      if (hive.Read(value.value, &facts.type, &facts.data)) out[{path, offline::Utf16ToUtf8(value.name)}] = facts;
    }
    for (const Hive::Child& child : hive.Children(node)) {
      pending.emplace_back(child.node, path + "\\" + offline::Utf16ToUtf8(child.name));
    }
  }
  return out;
}

class CutHive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ManyKeys().Write(Sound()));
    bytes_ = hives::ReadBytes(Sound());
    ASSERT_GT(bytes_.size(), 16u * 4096);
    values_ = ValuesOf(Sound());
    ASSERT_EQ(values_.size(), 24u * 8 * 3);
  }
  std::string Sound() const { return folder_.Path() + "/sound"; }
  std::string Cut() const { return folder_.Path() + "/cut"; }

  hives::TempFolder folder_;
  std::vector<uint8_t> bytes_;
  Values values_;
};

TEST_F(CutHive, EveryValueBeforeTheCutIsReadAndTheRestIsCounted) {
  // The bins' ends, and offsets in the middle of bins, of cells and of a
  // bin's header.
  std::set<size_t> cuts;
  for (size_t bin = 4096; bin < bytes_.size(); bin += Load32(bytes_, bin + 8)) {
    cuts.insert(bin);
    cuts.insert(bin + 8);  // in the bin's header
    cuts.insert(bin + Load32(bytes_, bin + 8) / 2 + 3);
  }
  size_t n = 0;
  for (const auto& [where, value] : values_) {
    if (n++ % 16 == 0) cuts.insert(value.needsUpTo - 2);  // in a value's last cell
  }
  cuts.insert(bytes_.size() - 1);
  size_t casesWithLosses = 0;
  for (size_t cut : cuts) {
    if (cut <= 4096 + 32) continue;
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ASSERT_TRUE(hives::WriteBytes(Cut(), std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + cut)));
    Hive::Opened opened = Hive::Open(Cut());
    ASSERT_NE(opened.hive, nullptr) << opened.problems.back();
    ASSERT_GE(opened.problems.size(), 1u);
    EXPECT_NE(opened.problems[0].find("cut short: " + std::to_string(cut) + " of the " +
                                      std::to_string(bytes_.size()) + " bytes"),
              std::string::npos)
        << opened.problems[0];
    const Values read = ReadBack(*opened.hive);
    size_t expected = 0;
    for (const auto& [where, value] : values_) {
      if (value.needsUpTo > cut) continue;
      ++expected;
      auto found = read.find(where);
      ASSERT_NE(found, read.end()) << where.first << " " << where.second << " lies before the cut";
      EXPECT_EQ(found->second.type, value.type);
      EXPECT_EQ(found->second.data, value.data);
    }
    // Nothing beyond what was written, nothing changed.
    for (const auto& [where, value] : read) {
      auto known = values_.find(where);
      ASSERT_NE(known, values_.end()) << where.first << " " << where.second;
      EXPECT_EQ(value.data, known->second.data);
    }
    EXPECT_EQ(read.size(), expected);
    ASSERT_TRUE(opened.reach.counted);
    EXPECT_EQ(opened.reach.values, read.size());
    if (read.size() < values_.size()) {
      ++casesWithLosses;
      EXPECT_FALSE(opened.reach.Complete());
      EXPECT_NE(opened.problems.back().find("could not be reached"), std::string::npos) << opened.problems.back();
    }
  }
  EXPECT_GT(casesWithLosses, 20u);
  // The file itself is never written.
  EXPECT_EQ(hives::ReadBytes(Cut()).size(), bytes_.size() - 1);
}

TEST_F(CutHive, WithNoBinLeftWholeThereIsNothingToRead) {
  for (size_t cut : {size_t(4096), size_t(4096 + 20), size_t(4096 + 32 + 40)}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ASSERT_TRUE(hives::WriteBytes(Cut(), std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + cut)));
    Hive::Opened opened = Hive::Open(Cut());
    EXPECT_EQ(opened.hive, nullptr);
    ASSERT_FALSE(opened.problems.empty());
    EXPECT_NE(opened.problems.back().find("none of its bins is left whole"), std::string::npos)
        << opened.problems.back();
  }
}

// The copy itself: whole bins kept as they are, the bin cut in the middle
// closed by one free cell, and the header announcing just that.
TEST_F(CutHive, TheCopyHoldsTheWholeBinsAndTheWholeCellsOfTheBinCut) {
  size_t second = 4096 + Load32(bytes_, 4096 + 8);
  const size_t binSize = Load32(bytes_, second + 8);
  const size_t cut = second + binSize / 2 + 5;
  offline::SalvagedHive salvaged;
  ASSERT_TRUE(offline::SalvageCutHive(bytes_.data(), cut, salvaged));
  EXPECT_EQ(salvaged.binsKept, 2u);
  EXPECT_TRUE(salvaged.binCutInTheMiddle);
  ASSERT_EQ(salvaged.bytes.size(), second + binSize);
  EXPECT_EQ(Load32(salvaged.bytes, 40), second + binSize - 4096);
  EXPECT_EQ(Load32(salvaged.bytes, 508), hives::HeaderChecksum(salvaged.bytes));
  // Cell by cell up to the cut, then one free cell to the bin's end.
  size_t cell = second + 32;
  while (CellEnd(bytes_, cell) <= cut) {
    EXPECT_EQ(Load32(salvaged.bytes, cell), Load32(bytes_, cell));
    cell = CellEnd(bytes_, cell);
  }
  EXPECT_LT(cell, cut);
  EXPECT_EQ(Load32(salvaged.bytes, cell), second + binSize - cell);  // positive: free
  EXPECT_TRUE(std::equal(bytes_.begin() + 4096, bytes_.begin() + static_cast<long>(cell),
                         salvaged.bytes.begin() + 4096));
}

}  // namespace
