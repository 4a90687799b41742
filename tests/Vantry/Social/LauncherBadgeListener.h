// Hears the launcher badge signal (Unity's LauncherEntry Update) on a bus;
// QtDBus delivers signals to slots only.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace vantry::testing {

class LauncherBadgeListener : public QObject {
  Q_OBJECT

 public:
  std::vector<std::pair<QString, QVariantMap>> updates;  // application, properties
  bool listen(QDBusConnection bus) {
    return bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                       QStringLiteral("Update"), this, SLOT(update(QString, QVariantMap)));
  }

 public Q_SLOTS:
  void update(const QString &application, const QVariantMap &properties) {
    updates.emplace_back(application, properties);
  }
};

}  // namespace vantry::testing
