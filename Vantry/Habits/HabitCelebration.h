// One celebration card: the habit's name and object kind, its streak and the
// seed of the card's confetti.
#pragma once

#include "Art/HabitObjectKind.h"

#include <QString>
#include <QUuid>

namespace vantry {

struct HabitCelebration {
  QUuid id = QUuid::createUuid();
  QString habitName;
  HabitObjectKind kind = HabitObjectKind::other;
  qint64 streak = 0;
  quint64 seed = 0;

  bool operator==(const HabitCelebration &) const = default;
};

}  // namespace vantry
