// The habits tab's page: the user's habits as a grid of clay objects in
// category order, the add entry, the pages pushed over it (a habit, the
// recorder, protein logging, adding a habit), the delete confirmation, the
// refresh when it comes back into view, and the user's own filter status
// that the tech-use habit's readout draws from.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/Screens/HabitHomeObjectCell.h"
#include "Habits/HabitTemplate.h"
#include "Habits/UserHabit.h"
#include "Kit/HomeGrid.h"

#include "filter-model/src/FilterRunState.h"

#include "platform/core/Date.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class HabitController;

struct HomeView : ui::Component<HomeView> {
  // One habit's cell for one tick of the grid's timeline.
  struct GridCell {
    QString id;  // the habit's id as upper-case UUID text, else its template name
    std::shared_ptr<const UserHabit> habit;  // shared: a tick copies cells, never habits
    bool met = false;
    std::optional<double> fraction;
    std::optional<double> offSeconds;  // tech-use habits only
    std::optional<WaterToday> water;
    std::optional<QString> stillName;
  };
  // A habit cell, or the add cell (no cell).
  struct HomeItem {
    std::optional<GridCell> cell;
    QString id() const;
  };
  // Computed once per tick, before any habit is looked at.
  struct TickInputs {
    std::optional<double> filterCoverage;  // none without filter events
    std::optional<double> filterOffSeconds;  // none without filter events
    bool filterOnNow = false;
    bool operator==(const TickInputs &) const = default;
  };

  // 1970-01-01 00:00:00 UTC: the grid's 30-second timeline counts from it.
  static platform::Date timelineStart();

  static TickInputs tickInputs(const std::vector<FilterStatusEvent> &events,
                               const std::vector<FilterDeviceShareStatus> &devices, FilterRunState runState,
                               platform::Date now);
  // One cell per habit, in category order; each cell shares its habit.
  static std::vector<GridCell> gridCells(const std::vector<std::shared_ptr<const UserHabit>> &habits,
                                         const TickInputs &inputs);
  static std::vector<GridCell> gridCells(const std::vector<UserHabit> &habits, const TickInputs &inputs);
  // The cells, then the add cell when there are no habits and one can be added.
  static std::vector<HomeItem> gridItems(const std::vector<GridCell> &cells, bool canAddHabit);
  static std::vector<std::vector<HomeItem>> gridRows(const std::vector<HomeItem> &items, int columns);
  // Hidden behind the skeleton until the page has appeared and either the clay
  // wait is over or every still the grid needs is settled.
  static bool isRevealed(bool hasAppeared, bool clayWaitExpired, bool stillsSettled);

  // True while some built-in template (or a custom one) has no habit of exactly its name.
  static bool canAddHabit(const std::vector<HabitTemplate> &templates, const std::vector<UserHabit> &habits);

  static QString deleteDialogTitle(const UserHabit &habit);
  // The filter sentence for a habit whose delete removes the filter.
  static QString deleteDialogMessage(const UserHabit &habit);
  // The sleep page for a bed/wake window or a sleep name, else the detail page.
  static bool opensSleepPage(const UserHabit &habit);

  ui::View body(ui::Context &ctx) const;
};

// Stable sort by category rank: the tech-use template first, sleep next, …
void sortTemplatesByHabitCategory(std::vector<HabitTemplate> &templates);

}  // namespace vantry
