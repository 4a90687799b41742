// The home fixture for tests that host the shell: the QA tour the shell starts
// begins afresh in every test.
#pragma once

#include "Vantry/Home/HomeTestSupport.h"

#include "Developer/QAUITour.h"

namespace vantry::testing {

class ShellHomeTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    QAUITour::resetSharedForTesting();
  }
};

}  // namespace vantry::testing
