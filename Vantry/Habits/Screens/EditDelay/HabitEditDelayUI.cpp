/*
 * Shows and edits the wait that a habit puts on changes to its own terms. The bar and the banner
 * look the habit up by id on each pass while observing the controller, so they draw what is stored
 * now and not a copy handed in earlier. Writes go the other way round: a handler fetches a fresh
 * copy, alters it and gives it to updateHabit. Both views also carry the loop that lands due
 * changes, so a countdown that ends on screen is acted on there.
 */
#include "HabitEditDelayUI.h"

#include "EditDelayPickerView.h"
#include "EditDelayViews.h"
#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Habits/HabitPendingEditRules.h"

#include "Kit/ColorHex.h"
#include "Kit/VTPageBar.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/core/Json.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"

namespace vantry {

const char *const kHabitDelayPageExplanation =
    "How long a change to this habit's goal or verification waits before it takes effect. Until then the habit keeps "
    "running on its current terms and the change shows here as a countdown. Every habit waits at least one minute, so "
    "there's no way to turn this off; making it longer takes effect at once, and making it shorter waits out the delay "
    "you're on now.";

const char *const kHabitBannerExplanation =
    "Your edit delay holds every change to this habit for a set time before it takes effect. Until the countdown ends "
    "the habit keeps running on the old values \u2014 the struck-out ones \u2014 so today is still scored against them. "
    "Cancel drops the change. Nothing you can do here makes it land sooner: the one exit is Ask a friend, which lands "
    "the change only if they say yes. Change the wait itself with the padlock in the top-right corner.";

namespace {

// Returns a copy, so edits to it have no effect until the caller passes it to updateHabit. An id
// that matches nothing gives nullopt, which the callers treat as nothing to show or do.
std::optional<UserHabit> findHabit(const std::optional<QUuid> &habitId) {
  for (const UserHabit &h : HabitController::shared().habits.get())
    if (h.id == habitId) return h;
  return std::nullopt;
}

// Lands due changes every 2 seconds while the view is on screen; the first check runs at once.
QCoro::Task<> landDueChangesLoop(platform::CancellationToken token) {
  while (!token.isCancelled()) {
    HabitController::shared().applyDueChanges(platform::Clock::now());
    // The wait gets the token as well, and the loop condition looks at it again before the next
    // pass.
    co_await ui::sleepFor(2, token);
  }
}

// The habit's id is the key of the task, which ties the loop to one habit; without an id the key
// is an empty text.
ui::View withLandingLoop(ui::View view, const std::optional<QUuid> &habitId) {
  return view.task(ui::AnyHashable(habitId ? habitId->toString() : QString()), &landDueChangesLoop);
}

// Starts from effectiveEditDelay, the same value the picker is given, so the request is measured
// against the delay the user sees.
void changeDelay(const std::optional<QUuid> &habitId, double seconds) {
  std::optional<UserHabit> habit = findHabit(habitId);
  if (!habit) return;
  EditDelay delay = effectiveEditDelay(*habit);
  // A length under the floor is raised to it: a request for 0 seconds is passed on as
  // kMinimumHabitEditDelaySeconds.
  delay.requestChange(std::max(seconds, kMinimumHabitEditDelaySeconds), platform::Clock::now());
  habit->editDelay = delay;
  HabitController::shared().updateHabit(*habit);
}

// Drops a waiting change of the delay itself. The new length and its due time are cleared
// together, so neither is left without the other, and the delay in force keeps its seconds.
void keepDelay(const std::optional<QUuid> &habitId) {
  std::optional<UserHabit> habit = findHabit(habitId);
  if (!habit) return;
  EditDelay delay = effectiveEditDelay(*habit);
  delay.pendingSeconds.reset();
  delay.changeAt.reset();
  habit->editDelay = delay;
  HabitController::shared().updateHabit(*habit);
}

struct HabitEditDelayBarView : ui::Component<HabitEditDelayBarView> {
  ui::View content;
  std::optional<QUuid> habitId;
  ui::View extra;

  ui::View body(ui::Context &ctx) const {
    auto showDelayPage = ctx.state(false);
    ctx.observe(HabitController::shared());
    const std::optional<UserHabit> habit = findHabit(habitId);
    // Stays empty when the habit isn't found, which leaves just `extra` in the bar.
    ui::View button = ui::EmptyView();
    if (habit) {
      button = EditDelayBarButton{{}, effectiveEditDelay(*habit), int(habit->pendingEdits.size()),
                                  colorFromHex(habit->color), [showDelayPage] { showDelayPage = true; }};
    }
    ui::View page = pageBar(content, ui::HStack(ui::VerticalAlignment::center(), 14.0, {extra, button}));
    // The closure keeps the id and not the habit, since HabitDelayPage does its own lookup.
    page = pushedPageDestination(std::move(page), showDelayPage.binding(), [id = habitId] {
      return ui::View(HabitDelayPage{{}, id});
    });
    return withLandingLoop(std::move(page), habitId);
  }

  // Reads the habit afresh on every pass, so the picker sees a waiting shortening as soon as it is stored.
  struct HabitDelayPage : ui::Component<HabitDelayPage> {
    std::optional<QUuid> habitId;
    ui::View body(ui::Context &ctx) const {
      ctx.observe(HabitController::shared());
      const std::optional<UserHabit> habit = findHabit(habitId);
      if (!habit) return ui::EmptyView();
      // A local copy for the handlers: capturing the member would capture `this`, and the
      // component may be gone by the time of the tap.
      const std::optional<QUuid> id = habitId;
      return EditDelayPickerView{{},
                                 QString::fromUtf8(kHabitDelayPageExplanation),
                                 effectiveEditDelay(*habit),
                                 colorFromHex(habit->color),
                                 std::nullopt,
                                 kMinimumHabitEditDelaySeconds,
                                 [id](double seconds) { changeDelay(id, seconds); },
                                 [id] { keepDelay(id); }};
    }
  };
};

// Splits a sleep goal into a Bed and a Wake line. The new window is found by putting the waiting
// text into a copy of the habit and asking that copy, so 23:00-07:00 changing to 22:30-06:30 gives
// Bed 23:00 to 22:30 and Wake 07:00 to 06:30.
std::vector<EditDelayValueChange> goalChanges(const UserHabit &habit, const HabitPendingEdit &edit) {
  if (edit.field == HabitPendingEdit::Field::goal && edit.goal) {
    UserHabit changed = habit;
    changed.configValue = edit.goal->configValue;
    const auto from = habit.bedWakeWindow();
    const auto to = changed.bedWakeWindow();
    if (from && to)
      return {{QStringLiteral("Bed"), localizedClockTime(from->first), localizedClockTime(to->first)},
              {QStringLiteral("Wake"), localizedClockTime(from->second), localizedClockTime(to->second)}};
  }
  // Also reached by a goal whose old or new text yields no window; the edit's own labels then make
  // one unnamed line.
  return {{std::nullopt, edit.fromLabel, edit.toLabel}};
}

}  // namespace

std::vector<EditDelayPendingRow> habitPendingRows(const UserHabit &habit) {
  std::vector<EditDelayPendingRow> rows;
  for (const HabitPendingEdit &edit : habit.pendingEdits) {
    const HabitPendingEdit::Field field = edit.field;
    const std::optional<QUuid> id = habit.id;
    std::optional<DelayWaiverTarget> target;
    // A habit without an id gets no waiver target, but its row is still listed.
    if (id) target = DelayWaiverTarget::habitEdit(platform::json::uuidText(*id), field);
    const QString subject = QStringLiteral("Change ") + habit.templateName + QStringLiteral("'s ") +
                            (field == HabitPendingEdit::Field::goal ? QStringLiteral("goal") : QStringLiteral("verification"));
    // Cancel holds the id and field by value and fetches the habit at the tap, so changes stored
    // since the row was drawn survive. If the habit is gone by then, nothing is written.
    rows.push_back({HabitPendingEdit::fieldText(field), goalChanges(habit, edit), edit.landsAt, target, subject, [id, field] {
                      std::optional<UserHabit> current = findHabit(id);
                      if (!current) return;
                      removePendingEdits(*current, field);
                      HabitController::shared().updateHabit(*current);
                    }});
  }
  return rows;
}

ui::View HabitPendingChangesBanner::body(ui::Context &ctx) const {
  ctx.observe(HabitController::shared());
  const std::optional<UserHabit> habit = findHabit(habitId);
  // The landing loop is attached to the empty view too, so it runs whether or not there is a habit
  // to show.
  ui::View inset = ui::EmptyView();
  if (habit)
    inset = EditDelayPendingBannerInset{{}, habitPendingRows(*habit), colorFromHex(habit->color),
                                        QString::fromUtf8(kHabitBannerExplanation), effectiveEditDelay(*habit).seconds};
  return withLandingLoop(std::move(inset), habitId);
}

ui::View habitEditDelayBar(ui::View content, std::optional<QUuid> habitId, ui::View extra) {
  return HabitEditDelayBarView{{}, std::move(content), habitId, std::move(extra)};
}

ui::View habitPendingChangesBanner(ui::View content, std::optional<QUuid> habitId) {
  return content.safeAreaInset(ui::Edge::bottom, HabitPendingChangesBanner{{}, habitId}, 0.0);
}

}  // namespace vantry
