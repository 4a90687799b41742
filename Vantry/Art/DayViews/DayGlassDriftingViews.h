// The day poured into one tall glass beside five figures of the day, and one
// floating bubble per waking hour.
#pragma once

#include "Art/ProtoDay.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

namespace dayart {
// "12a", "7am", "12p", "1pm", "11pm"; 24 and above is the next midnight, "12a".
QString ampmHourLabel(int hour);
}  // namespace dayart

struct DayGlassView : ui::Component<DayGlassView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the UI clock

  struct RB {
    double x = 0;      // fraction of the glass's width
    double size = 0;
    double speed = 0;  // rises a second
    double phase = 0;  // fraction of a rise
  };
  static std::vector<RB> risingBubbles();
  // The five rows beside the glass, as (label, value).
  static std::vector<std::pair<QString, QString>> stats(const ProtoDay &day);
  static ui::View statRow(const QString &symbol, const ui::Color &color, const QString &label, const QString &value);
  ui::View body() const;
};

struct DriftingView : ui::Component<DriftingView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of the UI clock

  // The hours counted as awake: with data, and active or inside the waking span.
  static std::vector<ProtoHour> awakeHours(const ProtoDay &day);
  // Bubble i of n in a w × h area: three columns, fixed jitter, kept 40 points
  // from the top and bottom.
  static QPointF scatterPosition(int i, int n, double w, double h);
  ui::View body() const;
};

}  // namespace vantry
