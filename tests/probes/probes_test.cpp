#include "probes/probes.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace {

using test_platform::Fn;
using test_platform::Wow64Query;

TEST(IsWow64, EveryFailureOfTheQueryReadsAsFalse) {
  struct {
    Wow64Query query;
    bool wow64;
    bool expected;
  } cases[] = {
      {Wow64Query::kAnswers, true, true},
      {Wow64Query::kAnswers, false, false},
      {Wow64Query::kMissing, true, false},  // a kernel without IsWow64Process
      {Wow64Query::kFails, true, false},
      {Wow64Query::kFaults, true, false},  // the flag keeps its starting false
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.query));
    test_platform::Model& model = test_platform::ResetModel();
    model.SetWow64(c.wow64);
    model.SetWow64Query(c.query);
    EXPECT_EQ(probes::IsWow64(), c.expected);
  }
}

TEST(IsWow64, AsksAgainOnEveryCall) {
  test_platform::Model& model = test_platform::ResetModel();
  model.SetWow64(true);
  EXPECT_TRUE(probes::IsWow64());
  model.SetWow64(false);
  EXPECT_FALSE(probes::IsWow64());
  EXPECT_EQ(model.Count(Fn::kQueryWow64Process), 2);
}

TEST(IsInternetConnected, ModemOrLanWithoutTheOfflineMark) {
  struct {
    bool queried;
    uint32_t flags;
    int expected;
  } cases[] = {
      {true, 0x01, 1},                          // modem
      {true, 0x02, 1},                          // LAN
      {true, 0x03, 1},       {true, 0x12, 1},   // LAN with RAS installed (what Wine reports)
      {true, 0x06, 1},                          // LAN through a proxy
      {true, 0x42, 1},                          // LAN, configured
      {true, 0x22, 0},                          // offline wins over LAN
      {true, 0x21, 0},                          // and over a modem
      {true, 0xFFFFFFFF, 0},                    // and over everything
      {true, 0x20, 0},       {true, 0x04, 0},   // proxy alone
      {true, 0x40, 0},                          // configured alone
      {true, 0x10, 0},                          // RAS installed alone
      {true, 0x54, 0},                          // all three of them
      {true, 0x00, 0},       {false, 0x02, 0},  // a failed query, whatever flags it wrote
      {false, 0x13, 0},      {false, 0x00, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.queried << " 0x" << std::hex << c.flags);
    test_platform::Model& model = test_platform::ResetModel();
    model.SetConnection(c.queried, c.flags);
    EXPECT_EQ(probes::IsInternetConnected(), c.expected);
    EXPECT_EQ(model.Count(Fn::kGetInternetConnectedState), 1);
  }
}

}  // namespace
