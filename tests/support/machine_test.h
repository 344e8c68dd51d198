// The fixture of the path checks' unit tests: every test starts from a fresh
// machine of the test platform and from process-wide state that no call has
// filled yet (the system folders, the drive list), and ends with no registry
// key left open, whatever it found.
#pragma once

#include <gtest/gtest.h>

#include "pathcheck/system_folders.h"
#include "support/test_platform.h"

namespace testing_support {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseProcessState();
    model_ = &test_platform::ResetModel();
  }
  void TearDown() override {
    EXPECT_EQ(model_->OpenKeyCount(), 0);
    ReleaseProcessState();
  }
  test_platform::Model& model() { return *model_; }

 private:
  static void ReleaseProcessState() {
    pathcheck::ReleaseProcessFacts();
  }
  test_platform::Model* model_ = nullptr;
};

}  // namespace testing_support
