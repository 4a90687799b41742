// The habits the drawing benchmarks show: one of each built-in template.
#pragma once

#include "Habits/BuiltInHabitTemplates.h"
#include "Habits/UserHabit.h"

#include <QUuid>

#include <vector>

// Ids are random and so differ from call to call; the rest comes from each template's defaults.
// The number of habits is that of the template list, not fixed here.
inline std::vector<vantry::UserHabit> twelveHabits() {
  std::vector<vantry::UserHabit> out;
  for (const vantry::HabitTemplate &t : vantry::builtInHabitTemplates()) {
    vantry::UserHabit h;
    h.id = QUuid::createUuid();
    h.templateName = t.name;
    h.color = t.color;
    h.configValue = t.defaultConfigValue();
    h.verificationMethod = t.defaultVerificationMethod();
    h.verificationMethods = {h.verificationMethod};
    out.push_back(h);
  }
  return out;
}
