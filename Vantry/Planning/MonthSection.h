// One month of the month calendar: its grid places and each day's wedges,
// with the sizes and texts the calendar page derives from its width and models.
#pragma once

#include "Art/HabitWedgeFill.h"
#include "Planning/MonthModel.h"

#include "platform/ui/Color.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct MonthSection {
  // A blank place before day 1 (numbered from 0) or a day.
  struct GridCell {
    std::optional<int> blank;
    std::optional<MonthDayModel> day;
    QString id() const;
  };

  MonthModel model;
  double cell = 54;
  double cellHeight = 108;
  std::vector<ui::Color> colors;  // one per segment
  std::optional<int> filterIndex;
  bool darkScheme = false;
  bool operator==(const MonthSection &) const = default;

  std::vector<GridCell> cells() const;
  std::vector<std::pair<ui::Color, HabitWedgeFill>> wedges(const MonthDayModel &day) const;
};

// How a day's credit fills its wedge: the filter's wedge by its share (red past
// it when the filter was off that day), any other wedge done from 0.5.
HabitWedgeFill creditWedgeFill(double credit, bool isFilterWedge, bool filterWasOff);

// Column width and row height of the grid for the page width.
std::pair<double, double> monthCellSize(double width);

// The bottom bar's figure and its accessibility sentence for the month shown.
struct MonthPercentTexts {
  QString figure;
  QString accessibilityLabel;
};
MonthPercentTexts monthPercentTexts(const std::vector<MonthModel> &models, platform::Date target);

}  // namespace vantry
