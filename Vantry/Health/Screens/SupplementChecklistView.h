// The supplement habit's list as large rows to tick off for today. A tap marks
// an item taken or not; a leftward swipe asks for its removal, which loosens
// the goal and so waits out the habit's edit delay (the row stays, with an
// hourglass and its countdown, until the change lands). Every change goes
// through the habit controller; the view keeps no data of its own.
#pragma once

#include "Habits/UserHabit.h"

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace vantry {

struct SupplementChecklistView : ui::Component<SupplementChecklistView> {
  std::optional<QUuid> habitId;
  // When given, the view shows this habit and never asks the controller for it.
  std::optional<UserHabit> providedHabit;
  bool isReadOnly = false;
  ui::Color accent;
  std::function<void()> onFinished;
  std::function<void()> onAdd;

  // Done for today: for a supplement habit every listed item taken (and a
  // list to take); for any other habit its completion.
  static bool isDoneToday(const UserHabit &habit);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
