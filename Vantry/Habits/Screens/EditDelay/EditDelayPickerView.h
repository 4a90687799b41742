// The edit delay page: a new delay in hours and minutes up to 24 hours, the
// shortening still waiting (with a way to keep the current delay), and a
// confirmation for every new value; above 15 minutes a second one, since a
// long delay cannot be left quickly. The host applies the value it gets.
#pragma once

#include "Habits/EditDelay.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

struct EditDelayPickerView : ui::Component<EditDelayPickerView> {
  QString explanation;
  EditDelay delay;
  ui::Color accent;
  std::optional<ui::Color> paper;  // none: the default paper, in the system appearance
  double minSeconds = 60;
  std::function<void(double)> onSet;
  std::function<void()> onCancelChange;  // empty: the waiting shortening cannot be kept from here

  static constexpr double kLockInThresholdSeconds = 900;

  // The chosen length: 24 hours and more read as 86,400 s, never below the minimum.
  static double selectedSeconds(int hours, int minutes, double minSeconds);
  // The smallest minute offered beside 0 hours.
  static int smallestMinute(double minSeconds);
  static std::vector<int> minuteChoices(int hours, double minSeconds);
  static QString confirmationMessage(bool lockIn, double selected, double current);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
