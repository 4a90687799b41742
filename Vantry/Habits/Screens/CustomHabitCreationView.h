// The add-habit flow's own-habit page: name, what counts as completing it,
// icon, colour and one of three ways to verify it. Camera habits are added at
// once; place and step habits go through their picker first. The page finishes
// once: a picker that completes twice adds and closes nothing more.
#pragma once

#include "Habits/HabitTemplate.h"
#include "Habits/UserHabit.h"
#include "Habits/VerificationMethod.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace vantry {

struct CustomHabitCreationView : ui::Component<CustomHabitCreationView> {
  std::function<void()> onFinish;

  static const std::vector<QString> &iconOptions();
  static const std::vector<QString> &colorOptions();
  // Camera, place and steps, each with a fresh id.
  static std::vector<VerificationMethod> customVerificationMethods();
  static VerificationMethod methodOfType(VerificationType type);
  // True when a habit's stored name equals the trimmed name, ignoring case.
  static bool nameIsDuplicate(const QString &name, const std::vector<UserHabit> &habits);
  static bool isCreateDisabled(const QString &name, const QString &description, const std::vector<UserHabit> &habits);
  // The description, or "<litres> L" for a water habit whose description reads as an amount.
  static QString configValueFor(const QString &name, const QString &description);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
