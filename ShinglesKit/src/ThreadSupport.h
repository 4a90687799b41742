// Small values and lookups the detail thread of an item relies on.
#pragma once

#include "ShinglesKit/core/ResultEntry.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace shingles {

// One request to show an image full size: every request gets a fresh id, so
// asking twice for the same picture presents it twice.
struct ViewerImageRef {
  QUuid id = QUuid::createUuid();
  QUrl url;
  bool operator==(const ViewerImageRef &) const = default;
};

// The id of the tester's newest verdict: the last test result in the list
// (the thread passes it sorted by time); none when there is no test result.
std::optional<QString> latestTestResultId(const std::vector<ResultEntry> &results);

}  // namespace shingles
