// Qt's audio layer connects once per process: the private sound server starts
// before any test touches speech or playback.
#include "support/PrivateSoundServer.h"

#include <gtest/gtest.h>

namespace {
struct SoundServerFirst : ::testing::Environment {
  void SetUp() override { vantry_test::PrivateSoundServer::shared(); }
};
const auto *registered = ::testing::AddGlobalTestEnvironment(new SoundServerFirst);
}  // namespace
