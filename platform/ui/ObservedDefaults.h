// A user-defaults suite as an observable object: a view that reads a value
// through it is rebuilt when the key changes, whoever wrote it (another view,
// a service, another process writing the same suite).
#pragma once

#include "platform/core/Observable.h"

#include <QJsonValue>
#include <QString>

namespace platform {
class UserDefaults;
}

namespace ui {

class ObservedDefaults : public platform::ObservableObject {
 public:
  explicit ObservedDefaults(platform::UserDefaults &defaults);
  ~ObservedDefaults() override;
  ObservedDefaults(const ObservedDefaults &) = delete;
  ObservedDefaults &operator=(const ObservedDefaults &) = delete;

  // Over the standard suite, made on first use and kept for the process.
  static ObservedDefaults &standard();

  bool boolValue(const QString &key, bool fallback) const;
  void set(const QString &key, const QJsonValue &value);

 private:
  platform::UserDefaults *defaults_;
  int token_ = 0;
};

}  // namespace ui
