// Reads and writes the QA tool's items in its GitHub repository.
#pragma once

#include "ShinglesKit/src/ShinglesConfig.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace shingles {

// One testable item as the lists show it.
struct Shingle {
  QString id;
  QString description;
  QStringList testInstructions;
  int resultCount = 0;
  bool operator==(const Shingle &) const = default;
};

class GitHubShinglesClient {
 public:
  explicit GitHubShinglesClient(ShinglesConfig config) : config_(std::move(config)) {}
  // The items of one repository folder ("queue", "done", …); none on failure.
  void fetchFolder(const QString &folder, std::function<void(std::optional<std::vector<Shingle>>)> done);

 private:
  ShinglesConfig config_;
};

}  // namespace shingles
