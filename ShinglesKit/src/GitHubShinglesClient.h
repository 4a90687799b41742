// Reads and writes the QA tool's items in its GitHub repository.
#pragma once

#include "ShinglesKit/core/Shingle.h"
#include "ShinglesKit/core/ShinglesConfig.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace shingles {

class GitHubShinglesClient {
 public:
  explicit GitHubShinglesClient(ShinglesConfig config) : config_(std::move(config)) {}
  // The items of one repository folder ("queue", "done", …); none on failure.
  void fetchFolder(const QString &folder, std::function<void(std::optional<std::vector<Shingle>>)> done);

 private:
  ShinglesConfig config_;
};

}  // namespace shingles
