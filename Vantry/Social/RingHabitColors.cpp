/*
 * Splits the category-sorted habits into timed ones and others, dropping tech-use habits, and
 * joins the two lists, so that each group keeps the category order.
 */
#include "RingHabitColors.h"

#include "Habits/HabitKinds.h"
#include "Kit/ColorHex.h"

namespace vantry {

std::vector<std::pair<UserHabit, ui::Color>> ringHabitColors(const std::vector<UserHabit> &habits) {
  const auto sorted = sortedByHabitCategory(habits, [](const UserHabit &h) { return h.templateName; });
  std::vector<std::pair<UserHabit, ui::Color>> timed, others;
  for (const UserHabit &h : sorted) {
    if (isTechUseHabitName(h.templateName)) continue;
    // A timed habit's own colour is ignored.
    if (h.bedWakeWindow()) timed.emplace_back(h, colorFromHex(u"#BE8B5D"));
    else others.emplace_back(h, colorFromHex(h.color));
  }
  timed.insert(timed.end(), others.begin(), others.end());
  return timed;
}

}  // namespace vantry
