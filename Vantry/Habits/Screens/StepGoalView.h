// The step goal of a custom step-count habit: a number moved in hundreds
// between 100 and 10000, three presets, and "Start Habit", which hands the goal
// to the flow (the flow creates the habit and closes this page).
#pragma once

#include "Habits/HabitTemplate.h"
#include "Habits/VerificationMethod.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct StepGoalView : ui::Component<StepGoalView> {
  static constexpr qint64 kStart = 500;
  static constexpr qint64 kStep = 100;
  static constexpr qint64 kMin = 100;
  static constexpr qint64 kMax = 10000;

  HabitTemplate templ;
  QString configValue;       // carried for the flow
  VerificationMethod method;  // carried for the flow
  std::function<void(qint64)> onComplete;

  static qint64 fewer(qint64 goal) { return goal > kMin ? goal - kStep : goal; }
  static qint64 more(qint64 goal) { return goal <= kMax - 1 ? goal + kStep : goal; }

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
