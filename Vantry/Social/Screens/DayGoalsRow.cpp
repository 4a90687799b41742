/*
 * Turns a day's habits, records and filter events into a wrapping row of linked discs. The sleep
 * pair comes first, then one disc for the filter, then the remaining habits. The static helpers
 * work only on their arguments: they pair habits with colours, pick out the day's records and
 * merge traffic tallies, and body joins their results. The filter disc redraws on a timer of its
 * own, while the traffic blocks come from the observed VerificationController. Link destinations
 * capture copies, so a page can be built after the row value that made it is gone.
 */
#include "DayGoalsRow.h"

#include "Filter/NetworkFilterController.h"
#include "Habits/Screens/EditGoalView.h"
#include "Habits/Screens/FilterHistoryPages.h"
#include "Habits/HabitKinds.h"
#include "Health/DeviceUseRingTimeline.h"
#include "Health/Screens/DeviceUseRingsDayPage.h"
#include "Health/VerificationController.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/DayFilterStatistics.h"
#include "Social/Screens/HabitDayDetailPage.h"
#include "Social/HabitSymbol.h"
#include "Social/RingDialPalette.h"
#include "Social/RingHabitColors.h"
#include "Habits/Screens/WrappingIconRows.h"

#include "filter-model/src/FilterDeviceID.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TimelineView.h"

#include <cmath>

namespace vantry {

namespace {

// Sets the disc's frame and also scales the height of the filter's fill, so both have to use the
// same constant.
constexpr double kGoalIcon = 44;

// The tick reverses the icon's colours, with an ink disc and the mark in the goal's colour, which
// sets it off from the icon beneath.
ui::View goalTick(bool on, const ui::Color &color, const ui::Color &ink) {
  return ui::when(on, [&] {
    return ui::ZStack({
               ui::Circle().fill(ink),
               ui::Image::system(QStringLiteral("checkmark"))
                   .font(ui::Font::system(9, ui::Font::Weight::bold))
                   .foregroundColor(color),
           })
        .frame(16, 16)
        .offset(1, 1);
  });
}

// A disc with a symbol on it and a tick in its bottom-trailing corner.
ui::View goalDisc(ui::View fill, ui::View symbol, bool ticked, const ui::Color &color, const ui::Color &ink) {
  return ui::ZStack({std::move(fill), std::move(symbol)})
      .frame(kGoalIcon, kGoalIcon)
      .overlay(goalTick(ticked, color, ink), ui::Alignment::bottomTrailing());
}

ui::View goalSymbol(const QString &icon, const ui::Color &ink) {
  return habitSymbol(icon).font(ui::Font::system(18, ui::Font::Weight::semibold)).foregroundColor(ink);
}

ui::View goalLink(std::function<ui::View()> destination, ui::View label) {
  return ui::View(NavigationLink(std::move(destination), std::move(label))).buttonStyle(VTHapticButtonStyle::plainTap());
}

}  // namespace

// Takes the first match in list order, so goalHabits appends at most one filter habit.
std::optional<UserHabit> DayGoalsRow::techUseHabit(const std::vector<UserHabit> &habits) {
  for (const UserHabit &h : habits)
    if (isTechUseHabitName(h.templateName)) return h;
  return std::nullopt;
}

// Colours are given out over the full list before habits with a bed/wake window drop out, so
// leaving one out doesn't shift the colours of the others.
std::vector<std::pair<UserHabit, ui::Color>> DayGoalsRow::goalHabits(const std::vector<UserHabit> &habits) {
  std::vector<std::pair<UserHabit, ui::Color>> pairs;
  for (auto &pair : ringHabitColors(habits))
    if (!pair.first.bedWakeWindow()) pairs.push_back(std::move(pair));
  if (auto tech = techUseHabit(habits)) pairs.emplace_back(std::move(*tech), RingDialPalette::filterSage());
  return pairs;
}

std::vector<FriendVerificationRecord> DayGoalsRow::habitRecordsOnDay(const UserHabit &habit,
                                                                    const std::vector<FriendVerificationRecord> &records,
                                                                    platform::Date day) {
  // A habit without an id can't be matched to records. It gets an empty list and so counts as not
  // verified.
  if (!habit.id) return {};
  // QUuid writes braces by default, so they are left off here, and both sides are lowered before
  // they are compared.
  const QString key = habit.id->toString(QUuid::WithoutBraces).toLower();
  std::vector<FriendVerificationRecord> out;
  for (const FriendVerificationRecord &r : records)
    if (r.habitId.toLower() == key && platform::Calendar::isSameDay(r.timestamp, day)) out.push_back(r);
  return out;
}

// One verified record is enough, and an unverified one on the same day doesn't cancel it. A day
// without records gives false.
bool DayGoalsRow::isHabitVerifiedOnDay(const UserHabit &habit, const std::vector<FriendVerificationRecord> &records,
                                       platform::Date day) {
  const auto onDay = habitRecordsOnDay(habit, records, day);
  return std::any_of(onDay.begin(), onDay.end(), [](const FriendVerificationRecord &r) { return r.isVerified; });
}

// Local blocks are converted under this device's id first, so a remote copy of the same block
// falls on the same map entry instead of being counted twice. The result follows the map's order,
// not that of the inputs.
std::vector<FilterRemoteTrafficBlock> DayGoalsRow::dayTrafficBlocks(const std::vector<FilterRemoteTrafficBlock> &remote,
                                                                    const std::vector<FilterTrafficBlock> &local,
                                                                    const QString &thisDeviceId) {
  DeviceUseRingTimeline::BlockMap merged;
  for (const FilterRemoteTrafficBlock &b : remote) DeviceUseRingTimeline::mergeBlock(b, merged);
  for (const FilterTrafficBlock &b : local)
    DeviceUseRingTimeline::mergeBlock(FilterRemoteTrafficBlock::fromLocal(b, thisDeviceId), merged);
  std::vector<FilterRemoteTrafficBlock> out;
  for (auto &[key, block] : merged) out.push_back(std::move(block));
  return out;
}

// A coverage of 0.125 becomes 12.5 and then 13. The value isn't clamped, so a share above 1 would
// read as more than 100.
int DayGoalsRow::sharePercent(double coverage) { return int(std::round(coverage * 100)); }

ui::View DayGoalsRow::body(ui::Context &ctx) const {
  const ui::Color ink = RingDialPalette::ink(ctx.environment<ui::ColorSchemeKey>());
  const auto pairs = goalHabits(habits);
  ui::Views icons;
  // Both sleep discs take their tick from the same flag, but they open different pages: the day's
  // rings and the editor for the sleep habit.
  if (sleepHabit) {
    const ui::Color &tan = RingDialPalette::awakeTan();
    const ui::Color &brown = RingDialPalette::sleepGoalBrown();
    const platform::Date shown = day;
    icons.push_back(goalLink([shown] { return ui::View(DeviceUseRingsDayPage{{}, shown, std::nullopt}); },
                             goalDisc(ui::Circle().fill(tan), goalSymbol(QStringLiteral("sun.max.fill"), ink),
                                      sleepGoalMet, tan, ink)
                                 .accessibilityElement()
                                 .accessibilityLabel(QStringLiteral("Awake time"))));
    icons.push_back(goalLink([habit = *sleepHabit] { return ui::View(EditGoalView{{}, habit}); },
                             goalDisc(ui::Circle().fill(brown), goalSymbol(sleepHabit->icon, ink), sleepGoalMet, brown,
                                      ink)
                                 .accessibilityElement()
                                 .accessibilityLabel(QStringLiteral("Sleep schedule"))
                                 .accessibilityIdentifier(QStringLiteral("actual-day-sleep-schedule"))));
  }
  // The filter habit stands last in pairs, yet its disc belongs before the other habits, so a pass
  // of its own looks for it first.
  for (const auto &pair : pairs) {
    // Named copies: lambdas capture variables, not structured bindings.
    const auto &habit = pair.first;
    const auto color = pair.second;
    if (!isTechUseHabitName(habit.templateName)) continue;
    const auto events = statusEvents;
    const auto devices = deviceStatuses;
    const platform::Date shown = day;
    // Runs again every 30 seconds with the timeline's date as the current time, so the share moves
    // on without a new body pass. The closure holds copies because it is called long after body
    // has returned.
    ui::View label = ui::TimelineView(
        ui::TimelineSchedule::periodic(platform::Date::now(), 30),
        [events, devices, shown, color, ink, icon = habit.icon](const ui::TimelineContext &t) {
          const double coverage = dayFilterCoverage(events, shown, t.date, devices);
          // The full-colour circle shows only through a rectangle that stands on the bottom edge.
          // At a coverage of 0.5 it is 22 of 44 points high, so the lower half is filled and the
          // faint circle shows above it.
          const ui::View fill = ui::ZStack({
              ui::Circle().fill(color.opacity(0.22)),
              ui::Circle().fill(color).mask(ui::Rectangle().frame(kGoalIcon, coverage * kGoalIcon),
                                            ui::Alignment::bottom()),
          });
          // No tick is passed here: the fill level and the spoken percentage carry the result.
          return goalDisc(fill, goalSymbol(icon, ink), false, color, ink)
              .accessibilityElement()
              .accessibilityLabel(QStringLiteral("Filter on %1 percent of the day so far").arg(sharePercent(coverage)))
              .accessibilityIdentifier(QStringLiteral("actual-day-filter-history"));
        });
    icons.push_back(goalLink(
        [name = habit.templateName, events, devices] {
          // The owner and the running state are read when the page is built and not when the icon
          // is drawn, so they are current then. Without a stored user id the owner is empty.
          const QString owner = platform::UserDefaults::standard().string(QStringLiteral("user_id")).value_or(QString());
          const bool on = NetworkFilterController::shared().runState.get() == FilterRunState::on;
          return ui::View(FilterDetailView{{}, name, owner, devices, events, true, on});
        },
        std::move(label)));
    // Stops after the first match, and the later loop skips habits of this kind, so there is never
    // a second filter disc.
    break;
  }
  // The controller is asked by the start of the day, so day may carry any time of day. Observing
  // it redraws the row when it changes.
  const std::vector<FilterRemoteTrafficBlock> remote =
      ctx.observe(VerificationController::shared()).remoteBlocks(platform::Calendar::startOfDay(day));
  for (const auto &pair : pairs) {
    const UserHabit &habit = pair.first;
    const auto color = pair.second;
    if (isTechUseHabitName(habit.templateName)) continue;
    const bool done = isHabitVerifiedOnDay(habit, records, day);
    // Copies the whole row for the closure, since capturing this would tie the page to a view
    // value that may no longer exist.
    const DayGoalsRow row = *this;
    // A habit that isn't done keeps its colour at 0.45 opacity and has no tick. The view's
    // identity is the habit's id, or its template name when it has none.
    icons.push_back(goalLink(
        [row, habit, remote] {
          // Merging the blocks and filtering the records wait until the page is built, so drawing
          // the icon doesn't pay for the merge.
          return ui::View(HabitDayDetailPage{{}, habit, row.day,
                                             dayTrafficBlocks(remote, row.localBlocks, FilterDeviceID::current()),
                                             habitRecordsOnDay(habit, row.records, row.day), row.statusEvents,
                                             row.deviceStatuses});
        },
        goalDisc(ui::Circle().fill(done ? color : color.opacity(0.45)), goalSymbol(habit.icon, ink), done, color, ink)
            .accessibilityElement()
            .accessibilityLabel(habit.templateName)).id(habit.id ? habit.id->toString() : habit.templateName));
  }
  return ui::View(WrappingIconRows(12, 10, false, std::move(icons))).padding(ui::Edges::horizontal(), 16);
}

}  // namespace vantry
