// Running totals of the repository client's GitHub traffic in the standard
// user defaults ("ghReqTotal" and ten more), which the diagnostics screens show.
#pragma once

#include "platform/core/Date.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace shingles::GitHubRequestMetrics {

enum class Category { tree, read, write };

// Writes by method; then "/git/trees/" in the path is a tree read; else a read.
Category categoryOf(const QByteArray &method, const QUrl &url);

// Updates are gathered in memory and stored together a second later (and at
// quit), so a listing of thousands of items costs one settings write.
// One request that got an HTTP answer (a 304 counts in the total only).
void record(bool notModified, Category category);
void recordRateLimit(std::optional<qint64> remaining, std::optional<qint64> limit, std::optional<platform::Date> reset);
// `count` lookups with the same outcome (a listing books its lookups at once).
void recordBlob(bool hit, int count = 1);
// Stores what is gathered now (tests, quit).
void flush();

}  // namespace shingles::GitHubRequestMetrics
