#include "GitHubShinglesClient.h"

#include "platform/core/Log.h"

namespace shingles {

void GitHubShinglesClient::fetchFolder(const QString &, std::function<void(std::optional<std::vector<Shingle>>)> done) {
  // The repository client comes with the QA tool's issue.
  platform::notBuiltYet("GitHubShinglesClient::fetchFolder");
  if (done) done(std::nullopt);
}

}  // namespace shingles
