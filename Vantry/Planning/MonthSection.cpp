#include "MonthSection.h"

#include <cmath>

namespace vantry {

QString MonthSection::GridCell::id() const {
  if (blank) return QStringLiteral("blank-%1").arg(*blank);
  return QStringLiteral("day-%1").arg(day ? day->number : 0);
}

std::vector<MonthSection::GridCell> MonthSection::cells() const {
  std::vector<GridCell> cells;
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
    HabitWedgeFill fill;
    if (std::isnan(x)) {
      // a credit that is no number draws nothing
    } else if (filterIndex && size_t(*filterIndex) == i) {
      if (day.filterWasOff) fill = HabitWedgeFill::level(x, HabitWedgeFill::Remainder::offRed);
      else if (x > 0.02 && x < 0.99) fill = HabitWedgeFill::level(x, HabitWedgeFill::Remainder::faint);
      else if (x >= 0.99) fill = HabitWedgeFill::done();
    } else if (x >= 0.5) {
      fill = HabitWedgeFill::done();
    } else if (x > 0.02) {
      fill = HabitWedgeFill::partial();
    }
    wedges.emplace_back(colors[i], fill);
  }
  return wedges;
}

std::pair<double, double> monthCellSize(double width) {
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
