// The home grid's items: habits in category order turned into cells for one
// tick, the add cell, rows, the reveal rule, and the texts of the delete.
#include "HomeView.h"

#include "Art/ClayHabitIcon.h"
#include "Art/HabitObjectKind.h"
#include "Habits/HabitKinds.h"
#include "Social/DayFilterStatistics.h"
#include "Social/HomeHabitSnapshot.h"

#include <algorithm>

namespace vantry {
namespace home_grid_detail {

// An edge summary with no wake edge is judged on its bed edge alone; the wake test has to come
// before the dereference.
bool hasLateEdge(const HabitDaySentenceInput::SleepEdges &edges) {
  using Kind = SleepGoalSummary::Edge::Kind;
  return edges.bed.kind == Kind::late || (edges.wake && edges.wake->kind == Kind::late);
}

// Only the name is lowered, so the parts must be given in lower case. They match anywhere in the
// name: "Drink Water" contains "water". An empty name matches no non-empty part.
bool nameHasAny(const QString &name, std::initializer_list<const char *> parts) {
  const QString lower = name.toLower();
  return std::any_of(parts.begin(), parts.end(), [&lower](const char *p) { return lower.contains(QLatin1String(p)); });
}

}  // namespace home_grid_detail

platform::Date HomeView::timelineStart() {
  static const platform::Date start = platform::Date::fromUnixSeconds(0);
  return start;
}

// The add cell has no habit to take an id from, so it uses a fixed one. That stays unique within a
// grid because gridItems adds at most one such cell.
QString HomeView::HomeItem::id() const { return cell ? cell->id : QStringLiteral("home-add-habit"); }

HomeView::TickInputs HomeView::tickInputs(const std::vector<FilterStatusEvent> &events,
                                          const std::vector<FilterDeviceShareStatus> &devices, FilterRunState runState,
                                          platform::Date now) {
  TickInputs in;
  // With no events both numbers stay empty instead of becoming zero. gridCells needs that
  // difference: empty means it falls back on whether the filter is on now, while a zero would read
  // as a day without coverage.
  if (!events.empty()) {
    in.filterCoverage = dayFilterCoverage(events, now, now, devices);
    in.filterOffSeconds = dayFilterOffSeconds(events, now, now, devices);
  }
  in.filterOnNow = runState == FilterRunState::on;
  return in;
}

// Copies each habit once into shared ownership, so the cells stay valid after the caller's vector
// is gone. A caller that already holds shared habits avoids these copies with the other overload.
std::vector<HomeView::GridCell> HomeView::gridCells(const std::vector<UserHabit> &habits, const TickInputs &in) {
  std::vector<std::shared_ptr<const UserHabit>> shared;
  shared.reserve(habits.size());
  for (const UserHabit &h : habits) shared.push_back(std::make_shared<const UserHabit>(h));
  return gridCells(shared, in);
}

std::vector<HomeView::GridCell> HomeView::gridCells(const std::vector<std::shared_ptr<const UserHabit>> &habits,
                                                    const TickInputs &in) {
  using namespace home_grid_detail;
  // Sorting moves pointers around, not habits. The spelled-out reference return type matters:
  // without it the lambda would return a fresh QString each time it is asked for a name.
  const std::vector<std::shared_ptr<const UserHabit>> sorted = sortedByHabitCategory(
      habits, [](const std::shared_ptr<const UserHabit> &h) -> const QString & { return h->templateName; });
  std::vector<GridCell> cells;
  cells.reserve(sorted.size());
  for (const std::shared_ptr<const UserHabit> &shared : sorted) {
    const UserHabit &habit = *shared;
    const QString &name = habit.templateName;
    const bool tech = isTechUseHabitName(name);
    // The filter's numbers are passed on for the tech-use habit alone, so another habit's snapshot
    // is built without them.
    const HabitDaySentenceInput snapshot =
        tech ? homeHabitSnapshot(habit, in.filterCoverage, in.filterOnNow)
             : homeHabitSnapshot(habit, std::nullopt, std::nullopt);
    GridCell cell;
    // The order decides which rule wins. Sleep comes first: a late edge fails it unless the habit
    // is completed today anyway. A filter fraction comes next and outranks the filter's present
    // state: 0.90 is met even with the filter off now, and 0.84 is not met even with it on.
    if (snapshot.sleep) cell.met = !hasLateEdge(*snapshot.sleep) || snapshot.isCompletedToday;
    else if (snapshot.filterFraction) cell.met = *snapshot.filterFraction >= 0.85;
    // No history of the filter yet: only the daemon saying it filters now counts.
    else if (tech) cell.met = in.filterOnNow;
    else cell.met = snapshot.isCompletedToday;

    // Later lines dereference both amounts and divide by the goal, so this one test has to cover a
    // missing amount, a missing goal and a goal of zero.
    const bool hasWaterGoal = snapshot.waterMilliliters && snapshot.waterGoalMilliliters && *snapshot.waterGoalMilliliters > 0;
    // Each branch sets a fraction, which the still's lookup below relies on. Water is a ratio held
    // between 0 and 1: 1500 of 2000 gives 0.75, and 2500 of 2000 gives 1. The conversion to double
    // comes before the division so that the part below one is not cut off.
    if (tech) cell.fraction = snapshot.filterFraction.value_or(cell.met ? 1 : 0);
    else if (isWaterHabitName(name) && hasWaterGoal)
      cell.fraction = std::clamp(double(*snapshot.waterMilliliters) / double(*snapshot.waterGoalMilliliters), 0.0, 1.0);
    else cell.fraction = cell.met ? 1 : 0;

    // QUuid writes its text in lower case, hence the change to upper case.
    cell.id = habit.id ? habit.id->toString(QUuid::WithoutBraces).toUpper() : name;
    if (tech) cell.offSeconds = in.filterOffSeconds;
    if (nameHasAny(name, {"water", "hydrat"}) && hasWaterGoal)
      cell.water = WaterToday{*snapshot.waterMilliliters, *snapshot.waterGoalMilliliters};
    const HabitObjectKind kind =
        HabitObjectKinds::make(name, habit.bedWakeWindow().has_value(), habit.stepGoal.has_value());
    // Must come after the fraction and off-time are set, since both help choose the still. For
    // habits other than tech use the off-time is empty here.
    cell.stillName = ClayHabitIcon::assetName(kind, cell.offSeconds, *cell.fraction);
    cell.habit = shared;
    cells.push_back(std::move(cell));
  }
  return cells;
}

std::vector<HomeView::HomeItem> HomeView::gridItems(const std::vector<GridCell> &cells, bool canAdd) {
  std::vector<HomeItem> items;
  items.reserve(cells.size() + 1);
  for (const GridCell &cell : cells) items.push_back({cell});
  // An item built from empty braces has no cell, and that is what marks it as the add entry.
  if (cells.empty() && canAdd) items.push_back({});
  return items;
}

std::vector<std::vector<HomeView::HomeItem>> HomeView::gridRows(const std::vector<HomeItem> &items, int columns) {
  // The lower bound also keeps the loop going forward: a step of 0 would never end. Six items in 4
  // columns give rows of 4 and 2, and a request for 0 columns gives one item per row.
  const size_t perRow = size_t(std::clamp(columns, 1, 4));
  std::vector<std::vector<HomeItem>> rows;
  for (size_t i = 0; i < items.size(); i += perRow)
    rows.emplace_back(items.begin() + long(i), items.begin() + long(std::min(items.size(), i + perRow)));
  return rows;
}

bool HomeView::isRevealed(bool hasAppeared, bool clayWaitExpired, bool stillsSettled) {
  return hasAppeared && (clayWaitExpired || stillsSettled);
}

bool HomeView::canAddHabit(const std::vector<HabitTemplate> &templates, const std::vector<UserHabit> &habits) {
  // A custom template can be added any number of times, so its presence alone answers true. Names
  // are compared with case, so "water" does not use up "Water". An empty template list gives
  // false.
  return std::any_of(templates.begin(), templates.end(), [&habits](const HabitTemplate &t) {
    return t.isCustom ||
           std::none_of(habits.begin(), habits.end(), [&t](const UserHabit &h) { return h.templateName == t.name; });
  });
}

void sortTemplatesByHabitCategory(std::vector<HabitTemplate> &templates) {
  templates = sortedByHabitCategory(std::move(templates), [](const HabitTemplate &t) -> const QString & { return t.name; });
}

QString HomeView::deleteDialogTitle(const UserHabit &habit) {
  return QStringLiteral("Delete ") + habit.templateName + QStringLiteral("?");
}

// Chosen by the same test the delete uses to remove the filter, so a tech-use
// habit with a bed/wake window still warns that the filter goes too.
QString HomeView::deleteDialogMessage(const UserHabit &habit) {
  if (isTechUseHabitName(habit.templateName))
    return QStringLiteral(
        "This removes the habit and its history, and deletes the VPN configuration that runs the filter. You can't "
        "undo it.");
  return QStringLiteral("This removes the habit and its history. You can't undo it.");
}

bool HomeView::opensSleepPage(const UserHabit &habit) {
  return habit.bedWakeWindow().has_value() || isSleepHabitName(habit.templateName);
}

}  // namespace vantry
