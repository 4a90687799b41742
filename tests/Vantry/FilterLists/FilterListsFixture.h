// The filter list tests' own app-group suite and catalogue seed in a
// temporary home, with the clock fixed.
#pragma once

#include <gtest/gtest.h>

#include "FilterAppGroupStore.h"
#include "FilterBlockSet.h"
#include "FilterCatalog.h"

#include "platform/core/Date.h"

#include <QFile>
#include <QTemporaryDir>

namespace vantry::testing {

class FilterListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    setFilterAppGroupSuitePath(dir_.filePath(QStringLiteral("suite.json")));
    FilterCatalog::setSeedPathsForTesting({dir_.filePath(QStringLiteral("seed.json"))});
    // With the clock fixed, every now() in a test returns the same moment, so landing times can be
    // compared exactly.
    platform::Clock::setFixed(platform::Date::fromReferenceSeconds(800000000));
    FilterCatalog c;
    c.bundles = {service("youtube", "YouTube", {"youtube.com", "ytimg.com"}, "videos"),
                 service("reddit", "Reddit", {"reddit.com"}, "social"),
                 service("news", "Daily News", {"news.test"}, "news")};
    useCatalog(c);
  }
  void TearDown() override {
    // The clock, the paths and the catalogue cache outlive the test object. Dropping the cache
    // keeps the next test from seeing this test's services.
    platform::Clock::useSystem();
    setFilterAppGroupSuitePath(QString());
    FilterCatalog::setSeedPathsForTesting({});
    FilterCatalog::resetCacheForTesting();
  }

  // A null category leaves the field unset, which the catalogue listing shows under "Other".
  static FilterBlockBundle service(const char *id, const char *name, std::initializer_list<const char *> domains,
                                   const char *category) {
    FilterBlockBundle b;
    b.id = QString::fromLatin1(id);
    b.displayName = QString::fromUtf8(name);
    for (const char *d : domains) b.domains.push_back(QString::fromLatin1(d));
    if (category) b.category = QString::fromLatin1(category);
    return b;
  }
  // Can be called again within a test to replace the catalogue. The file is closed before the
  // cache is dropped, so the next read finds the whole new content.
  void useCatalog(const FilterCatalog &c) {
    QFile f(dir_.filePath(QStringLiteral("seed.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.encode());
    f.close();
    FilterCatalog::resetCacheForTesting();
  }
  platform::Date now() const { return platform::Date::now(); }
  QString path(const QString &name) const { return dir_.filePath(name); }

  // Deleted with the fixture object, which is after TearDown has pointed the paths elsewhere.
  QTemporaryDir dir_;
};

inline std::vector<QString> names(std::initializer_list<const char *> list) {
  std::vector<QString> out;
  for (const char *s : list) out.push_back(QString::fromUtf8(s));
  return out;
}

}  // namespace vantry::testing
