/*
 * Picks the page behind a friend's habit icon by the kind of the scored habit. Tech use goes
 * straight to the filter page with no habit lookup, while the other kinds need a matching entry in
 * the friend's habits. What the card already holds is passed on, and nothing is fetched here.
 */
#include "FriendHabitDestination.h"

#include "Habits/Screens/FilterHistoryPages.h"
#include "Habits/Screens/HabitDetailView.h"
#include "Health/Screens/SleepGoalPage.h"
#include "Social/FriendOrderings.h"
#include "Social/Screens/FriendsPageModel.h"
#include "Health/LastNightSleep.h"

#include "platform/core/Date.h"

#include <QUuid>

#include <algorithm>

namespace vantry {

std::optional<ui::View> friendHabitDestination(const HabitPeriodScore &score, const FriendCardData &c) {
  if (score.habit.kind == HabitObjectKind::techUse)
    return ui::View(FilterDetailView{{}, c.name, c.userId, c.devices, c.history, false, std::nullopt});
  // With no sleep habit among the friend's habits, control falls through to the id lookup below,
  // so a sleep score can still open the plain habit page.
  if (score.habit.kind == HabitObjectKind::sleep) {
    for (const FriendHabit &h : c.habits)
      if (FriendsPageModel::isFriendSleepHabit(h))
        return ui::View(SleepGoalPage{{}, h.asUserHabit(), c.userId, c.reports});
  }
  const auto it = std::find_if(c.habits.begin(), c.habits.end(),
                               [&score](const FriendHabit &h) { return h.id.toLower() == score.habit.id; });
  if (it == c.habits.end()) return std::nullopt;
  std::vector<DayRecording> recordings;
  for (const DayReport &r : c.reports)
    for (const DayRecording &rec : r.recordings)
      if (rec.habitId.toLower() == it->id.toLower()) recordings.push_back(rec);
  sortRecordingsNewestFirst(recordings);
  // QUuid is null for text it cannot parse, and the page then gets no id.
  const QUuid id(it->id);
  return ui::View(HabitDetailView{{},
                                  id.isNull() ? std::nullopt : std::optional<QUuid>(id),
                                  it->asUserHabit(),
                                  true,
                                  recordings,
                                  dayReportWaterMilliliters(c.reports, platform::Date::now())});
}

}  // namespace vantry
