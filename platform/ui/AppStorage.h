// Views bound to keys of the standard user defaults. Reading a key through
// these bindings during a body subscribes the view's host, and any change of
// the defaults (a write here, elsewhere in the app, or by another process)
// schedules a pass, so every view bound to a key shows its current value.
//
//   const ui::Binding<qint64> columns = ui::appStorage(QStringLiteral("habits.gridColumns"), qint64(2));
//   columns.set(3);  // read back at once, written by a worker; every view bound to the key rebuilds
#pragma once

#include "platform/ui/Observable.h"
#include "platform/ui/State.h"

#include <QString>

#include <memory>

namespace platform {
class UserDefaults;
}

namespace ui {

// Publishes a change whenever the standard user defaults change.
class UserDefaultsObservation : public ObservableObject {
 public:
  static UserDefaultsObservation &shared();
  // The standard defaults, with this object listening to them (again, after
  // tests replaced them). Marks the object as read by the view being built.
  platform::UserDefaults &defaults();

 private:
  UserDefaultsObservation() = default;
  std::weak_ptr<void> attachment_;  // lives as long as our listener on the current defaults
};

// A binding to an integer, truth value or text stored under `key`; absent or
// of another kind it reads as `fallback`.
Binding<qint64> appStorage(const QString &key, qint64 fallback);
Binding<bool> appStorage(const QString &key, bool fallback);
Binding<QString> appStorage(const QString &key, const QString &fallback);

}  // namespace ui
