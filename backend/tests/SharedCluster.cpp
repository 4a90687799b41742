#include "SharedCluster.h"

namespace {
// Registered before the tests run, so that its TearDown stops the cluster:
// gtest never tears down an environment added while the tests run.
[[maybe_unused]] const backend_testing::ClusterEnvironment *const registered = backend_testing::clusterEnvironment();
}  // namespace
