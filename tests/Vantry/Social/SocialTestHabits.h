// Habits as the day views' tests need them: a name, a symbol, a colour and a
// goal text verified one way.
#pragma once

#include "Habits/UserHabit.h"

#include <QUuid>

namespace vantry::testing {

inline UserHabit socialHabit(const QString &name, const QString &icon = QStringLiteral("book.fill"),
                             const QString &color = QStringLiteral("#7FB069"), const QString &config = {},
                             VerificationType type = VerificationType::manual) {
  UserHabit h;
  h.id = QUuid::createUuid();
  h.templateName = name;
  h.icon = icon;
  h.color = color;
  h.configValue = config;
  h.verificationMethod.type = type;
  return h;
}

// A sleep habit with a bed/wake window such as "22:30-07:00".
inline UserHabit socialSleepHabit(const QString &window = QStringLiteral("22:30-07:00")) {
  return socialHabit(QStringLiteral("Sleep"), QStringLiteral("bed.double.fill"), QStringLiteral("#6B8FB8"), window,
                     VerificationType::activity);
}

}  // namespace vantry::testing
