// Every filter test runs against its own app-group suite, evidence folder,
// catalogue seed and Keychain, with the clock fixed.
#pragma once

#include <gtest/gtest.h>

#include "FilterAppGroupStore.h"
#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"
#include "FilterCatalogSync.h"
#include "FilterDeviceID.h"
#include "FilterPlatforms.h"

#include "platform/core/Date.h"
#include "platform/core/Json.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <mutex>

namespace vantry::testing {

// Much of what is redirected here is global to the process, so SetUp must run before a test
// touches filter state. A derived fixture that overrides SetUp has to call this one first.
class FilterModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without a folder of its own.
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(evidenceDir());
    setFilterAppGroupSuitePath(dir_.filePath(QStringLiteral("suite.json")));
    setFilterEvidenceDirectory(evidenceDir());
    // The seed file does not exist yet; a test that wants a catalogue writes it with useSeed or
    // useSeedJson.
    FilterCatalog::setSeedPathsForTesting({seedPath()});
    FilterCatalogSync::resetForTesting();
    FilterDeviceID::resetForTesting();
    FilterDeviceID::setMachineIdPath(dir_.filePath(QStringLiteral("machine-id")));
    resetFilterPlatformsForTesting();
    platform::Keychain::resetMemoryBackend();
    // The standard defaults are not redirected to the temporary folder, so this key has to be
    // cleared by hand.
    platform::UserDefaults::standard().remove(QString::fromLatin1(FilterStandardKeys::kUptimeFileUploadedIds));
    // With the clock standing still, tests can compare stored dates with now() for exact equality.
    platform::Clock::setFixed(platform::Date::fromReferenceSeconds(800000000));
    // The sink captures this, so TearDown must put the previous one back before the fixture is
    // destroyed.
    previousSink_ = platform::setLogSink([this](platform::LogLevel, const QString &line) {
      // Guards against lines logged from another thread while a test reads them through
      // logLines().
      std::lock_guard lock(logMutex_);
      logLines_ << line;
    });
  }

  void TearDown() override {
    platform::setLogSink(previousSink_);
    platform::Clock::useSystem();
    setFilterAppGroupSuitePath(QString());
    setFilterEvidenceDirectory(QString());
    FilterCatalog::setSeedPathsForTesting({});
  }

  QString evidenceDir() const { return dir_.filePath(QStringLiteral("evidence")); }
  QString seedPath() const { return dir_.filePath(QStringLiteral("seed.json")); }
  QString path(const QString &name) const { return dir_.filePath(name); }
  platform::UserDefaults *suite() { return filterAppGroupDefaults(); }
  platform::Date now() const { return platform::Date::now(); }

  // A failed open ends this helper but not the calling test. The file is closed when f goes out of
  // scope, so the bytes are written out before a caller resets a cache and reads them again.
  void writeFile(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Installs a seed and forgets the cached catalogue.
  void useSeed(const FilterCatalog &catalog) {
    writeFile(seedPath(), catalog.encode());
    FilterCatalog::resetCacheForTesting();
  }
  // Takes raw bytes, so a test can supply JSON that FilterCatalog::encode() would not produce.
  void useSeedJson(const QByteArray &json) {
    writeFile(seedPath(), json);
    FilterCatalog::resetCacheForTesting();
  }
  void writeMachineId(const QByteArray &id) { writeFile(path(QStringLiteral("machine-id")), id); }

  // Returns a copy made under the lock, which stays unchanged if more lines arrive.
  QStringList logLines() {
    std::lock_guard lock(logMutex_);
    return logLines_;
  }

  // The display name is the id in upper case, so "news" shows as "NEWS".
  static FilterBlockBundle bundle(const QString &id, std::vector<QString> domains, std::vector<QString> triggers = {},
                                  std::optional<QString> category = std::nullopt) {
    FilterBlockBundle b;
    b.id = id;
    b.displayName = id.toUpper();
    b.domains = std::move(domains);
    b.triggers = std::move(triggers);
    b.category = std::move(category);
    return b;
  }

 private:
  QTemporaryDir dir_;
  platform::LogSink previousSink_;
  std::mutex logMutex_;
  QStringList logLines_;
};

// Text that does not parse, or whose top level is not an object, gives an empty object.
inline QJsonObject parseObject(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace vantry::testing
