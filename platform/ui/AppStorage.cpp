/*
 * Gives views bindings onto keys of the standard user defaults. Getters and setters both go
 * through defaults(), which makes sure a listener is attached and then marks the shared object as
 * read; a change the listener hears is published from that object. The bindings hold a key but no
 * cached value, so a read looks the value up afresh.
 */
#include "platform/ui/AppStorage.h"

#include "platform/core/UserDefaults.h"

#include <QJsonValue>

namespace ui {

UserDefaultsObservation &UserDefaultsObservation::shared() {
  // Made with new and not deleted, so the `this` held by the listener stays valid through static
  // destruction.
  static UserDefaultsObservation *observation = new UserDefaultsObservation();
  return *observation;
}

platform::UserDefaults &UserDefaultsObservation::defaults() {
  platform::UserDefaults &current = platform::UserDefaults::standard();
  // The listener owns the token, so it dies with the defaults object it was
  // added to; a new object (tests forget the cached suites) gets a new one.
  if (attachment_.expired()) {
    auto token = std::make_shared<int>(0);
    attachment_ = token;
    current.addObserver([token, this](const QStringList &) { publishChange(); });
  }
  observed();
  return current;
}

Binding<qint64> appStorage(const QString &key, qint64 fallback) {
  return Binding<qint64>(
      [key, fallback] {
        const QJsonValue v = UserDefaultsObservation::shared().defaults().value(key);
        // A JSON number is cut towards zero: 2.7 reads as 2, while the text "3" gives the
        // fallback.
        return v.isDouble() ? qint64(v.toDouble()) : fallback;
      },
      [key](const qint64 &value) { UserDefaultsObservation::shared().defaults().setSoon(key, value); });
}

Binding<bool> appStorage(const QString &key, bool fallback) {
  return Binding<bool>(
      [key, fallback] {
        const QJsonValue v = UserDefaultsObservation::shared().defaults().value(key);
        return v.isBool() ? v.toBool() : fallback;
      },
      [key](const bool &value) { UserDefaultsObservation::shared().defaults().setSoon(key, value); });
}

Binding<QString> appStorage(const QString &key, const QString &fallback) {
  return Binding<QString>(
      [key, fallback] {
        const QJsonValue v = UserDefaultsObservation::shared().defaults().value(key);
        return v.isString() ? v.toString() : fallback;
      },
      [key](const QString &value) { UserDefaultsObservation::shared().defaults().setSoon(key, value); });
}

}  // namespace ui
