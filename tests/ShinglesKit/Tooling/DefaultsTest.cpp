// Shared instances of the tool: each repository's client starts from its own
// fresh state, whoever asks for it first.
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/LocalRequestBreaker.h"
#include "ShinglesKit/core/ShinglesConfig.h"

#include <gtest/gtest.h>

namespace shingles {
namespace {

ShinglesConfig configFor(const QString &repo) {
  ShinglesConfig c;
  c.githubRepo = repo;
  c.githubBranch = QStringLiteral("main");
  c.shinglesPath = QStringLiteral("shingles");
  return c;
}

// One client per owner, name and branch, each with its own breaker.
TEST(SharedDefaults, ClientsOfDifferentRepositoriesShareNothing) {
  GitHubShinglesClient &a = GitHubShinglesClient::shared(configFor("me/one"));
  GitHubShinglesClient &b = GitHubShinglesClient::shared(configFor("me/two"));
  EXPECT_NE(&a, &b);
  EXPECT_EQ(&a, &GitHubShinglesClient::shared(configFor("me/one")));
  a.breaker().recordBilled(platform::Date::now());
  EXPECT_TRUE(b.breaker().billedTimes.empty());
  EXPECT_EQ(b.breaker().hourlyCeiling, 1000);
}

}  // namespace
}  // namespace shingles
