// The gallery's own 24-hour dials (sundial, orbits) and the pieces its dial
// and glass pictures share: the hour angle, the four dial labels and the
// legend of kinds.
#pragma once

#include "Art/ProtoDay.h"

#include "platform/core/Date.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

namespace dayart {

// Hour n (whole or not) on a 24-hour dial: 0 at 12 o'clock, clockwise.
inline ui::Angle hourAngle(double n) { return ui::Angle::degrees(n / 24 * 360 - 90); }

// "12a", "6a", "12p" and "6p" 12 points outside the dial's circle of the
// area given (radius half its shorter side).
ui::View dialTicks();

struct KindLegendItem {
  QString label;
  ProtoHour::Kind kind;
};
// Phone, Computer, Walk, Habit, Asleep: the sundial's and the rays' legend.
std::vector<KindLegendItem> dialLegendItems();
// The items in a centred row, 14 apart, 4 points below what is above.
ui::View kindLegend(const std::vector<KindLegendItem> &items);

}  // namespace dayart

struct SundialView : ui::Component<SundialView> {
  ProtoDay day;
  // Hour `index`'s arc: inner and outer radius fractions and its opacity.
  struct Arc {
    double inner = 0.33;
    double outer = 0;
    double opacity = 1;
  };
  static Arc arcOf(const ProtoDay &day, int index);
  ui::View body() const;
};

struct OrbitsView : ui::Component<OrbitsView> {
  ProtoDay day;
  std::optional<double> fixedTime;  // a still at this t instead of every 30 s

  struct Ring {
    QString name;  // never shown
    double inner = 0;
    double outer = 0;
    ui::Color color;
    std::function<bool(const ProtoHour &)> test;
  };
  static std::vector<Ring> rings();
  static std::vector<dayart::KindLegendItem> legendItems();
  // The now hand's angle for a moment: its time of day in the local calendar.
  static ui::Angle handAngle(platform::Date at);
  ui::View body() const;
};

}  // namespace vantry
