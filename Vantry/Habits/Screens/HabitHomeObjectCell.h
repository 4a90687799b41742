// The two views of the habits grid's cells: a habit's clay object filled to
// today's progress (with its name), and a plain symbol mark (the add cell).
// Both take their sizes from HomeGrid: a list row with one column, a tile
// with two to four.
#pragma once

#include "Art/HabitObjectKind.h"
#include "Habits/UserHabit.h"
#include "Kit/HomeGrid.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

// Today's water of a water habit and its goal, in millilitres.
struct WaterToday {
  qint64 milliliters = 0;
  qint64 goalMilliliters = 0;
  bool operator==(const WaterToday &) const = default;
};

struct HabitHomeObjectCell : ui::Component<HabitHomeObjectCell> {
  std::shared_ptr<const UserHabit> habit;  // never null; shared with the grid's cell
  bool met = false;
  std::optional<double> progressFraction;
  std::optional<double> filterOffSeconds;
  std::optional<WaterToday> water;
  bool isRevealed = false;
  HomeGrid grid;
  std::function<void()> onOpen;
  std::function<void()> onGiveUp;

  HabitObjectKind kind() const;
  // Tech use: bright while the filter was off for less than a minute today.
  bool showsMet() const;
  // The object's fill; `shownWaterMilliliters` is the amount the object shows so far.
  double iconFraction(std::optional<double> shownWaterMilliliters) const;
  QString accessibilitySummary() const;
  // The values a redraw depends on: the callbacks and other habit fields are left out.
  bool drawsLike(const HabitHomeObjectCell &other) const;
  // The grid redraws a cell only when this says it changed.
  bool operator==(const HabitHomeObjectCell &other) const { return drawsLike(other); }
  // A pass keeps the cell's built subtree while this holds: the same shared habit
  // (the callbacks hold it; the grid shares a habit while it stays equal) drawn alike.
  bool sameInputs(const HabitHomeObjectCell &last) const { return habit == last.habit && drawsLike(last); }

  // How many times a cell's content was built (not reused): each redraw it could skip is not counted.
  static long long &contentBuilds();

  ui::View body(ui::Context &ctx) const;
};

struct HomeMarkObjectCell : ui::Component<HomeMarkObjectCell> {
  HomeGrid grid;
  QString systemName;
  QString label;  // for accessibility only, never drawn
  QString identifier;
  std::function<void()> onTap;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
