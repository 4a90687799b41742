/*
 * Turns changes in a user defaults store into published changes, whichever keys changed. The
 * observer captures this, so the destructor removes it.
 */
#include "ObservedDefaults.h"

#include "platform/core/UserDefaults.h"

namespace ui {

ObservedDefaults::ObservedDefaults(platform::UserDefaults &defaults) : defaults_(&defaults) {
  token_ = defaults_->addObserver([this](const QStringList &) { publishChange(); });
}

ObservedDefaults::~ObservedDefaults() { defaults_->removeObserver(token_); }

ObservedDefaults &ObservedDefaults::standard() {
  // Created on first use and never deleted, so its destructor doesn't run at exit.
  static ObservedDefaults *instance = new ObservedDefaults(platform::UserDefaults::standard());
  return *instance;
}

bool ObservedDefaults::boolValue(const QString &key, bool fallback) const {
  observed();
  return defaults_->boolValue(key, fallback);
}

void ObservedDefaults::set(const QString &key, const QJsonValue &value) { defaults_->set(key, value); }

}  // namespace ui
