/*
 * Turns a loaded month into what the calendar draws: grid places with ids, a coloured fill per
 * active habit for each day, cell sizes and the percent texts. The wedges of a day come from its
 * credits by segment index, so colors, credits and activeMask must share one order.
 */
#include "MonthSection.h"

#include <cmath>

namespace vantry {

QString MonthSection::GridCell::id() const {
  if (blank) return QStringLiteral("blank-%1").arg(*blank);
  return QStringLiteral("day-%1").arg(day ? day->number : 0);
}

std::vector<MonthSection::GridCell> MonthSection::cells() const {
  std::vector<GridCell> cells;
  // A negative count is raised to 0 before the cast, which would otherwise turn it into an
  // enormous size to reserve.
  cells.reserve(size_t(std::max(model.leadingBlanks, 0)) + model.days.size());
  for (int i = 0; i < model.leadingBlanks; ++i) cells.push_back(GridCell{i, std::nullopt});
  for (const MonthDayModel &d : model.days) cells.push_back(GridCell{std::nullopt, d});
  return cells;
}

std::vector<std::pair<ui::Color, HabitWedgeFill>> MonthSection::wedges(const MonthDayModel &day) const {
  std::vector<std::pair<ui::Color, HabitWedgeFill>> wedges;
  for (size_t i = 0; i < colors.size(); ++i) {
    // Missing mask or credit entries count as an active habit with nothing done.
    if (i < day.activeMask.size() && !day.activeMask[i]) continue;
    const double x = i < day.credits.size() ? day.credits[i] : 0.0;
    const bool isFilter = filterIndex && size_t(*filterIndex) == i;
    const HabitWedgeFill fill = creditWedgeFill(x, isFilter, day.filterWasOff);
    wedges.emplace_back(colors[i], fill);
  }
  return wedges;
}

HabitWedgeFill creditWedgeFill(double x, bool isFilterWedge, bool filterWasOff) {
  if (std::isnan(x)) return HabitWedgeFill::empty();  // a credit that is no number draws nothing
  if (isFilterWedge) {
    // Tested before the thresholds, so a credit of 1.0 on a day the filter was off still goes
    // through level with offRed and not done. With the filter on, 0.6 gives a faint remainder and
    // 0.995 gives done.
    if (filterWasOff) return HabitWedgeFill::level(x, HabitWedgeFill::Remainder::offRed);
    if (x > 0.02 && x < 0.99) return HabitWedgeFill::level(x, HabitWedgeFill::Remainder::faint);
    return x >= 0.99 ? HabitWedgeFill::done() : HabitWedgeFill::empty();
  }
  if (x >= 0.5) return HabitWedgeFill::done();
  return x > 0.02 ? HabitWedgeFill::partial() : HabitWedgeFill::empty();
}

std::pair<double, double> monthCellSize(double width) {
  // The 8 matches the page's side padding of 4 and 4: width 393 gives floor(385 / 7) = 55, so
  // cells of 55 by 110.
  const double cell = width > 100 ? std::floor((width - 8) / 7) : 54;
  return {cell, 2 * cell};
}

MonthPercentTexts monthPercentTexts(const std::vector<MonthModel> &models, platform::Date target) {
  for (const MonthModel &m : models) {
    if (m.id != target) continue;
    if (!m.percent) break;
    const long long n = std::llround(*m.percent * 100);
    return {QStringLiteral("%1%").arg(n), QStringLiteral("%1 percent complete this month").arg(n)};
  }
  return {QStringLiteral("\u2014"), QStringLiteral("No completion yet this month")};
}

}  // namespace vantry
