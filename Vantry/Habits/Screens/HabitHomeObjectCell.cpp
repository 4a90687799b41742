/*
 * Draws a habit's cell in the home grid as a button around a clay object, plus the plain mark cell
 * that shares its sizes. The body keeps the finished subtree in a per-cell cache and rebuilds it
 * only when drawsLike or the displayed water amount reports a difference. That amount is separate
 * view state: it trails the real water value so that the fill can animate towards it. Appearing,
 * being revealed and a change of water all run the same closure, which moves the state and so
 * leads to a rebuild with a new fill.
 */
#include "HabitHomeObjectCell.h"

#include "Art/ClayHabitIcon.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Habits/HabitAmounts.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace home_cell_detail {

// Two empty values match, but empty and 0 do not, since missing data is drawn differently from a
// real zero. The comparison is exact, so a NaN never matches and forces a rebuild.
bool sameNumber(const std::optional<double> &a, const std::optional<double> &b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// With an icon height of 80 and a label height of 30 this gives 6 + 80 + 4 + 30 = 120, or 86
// without labels. The 6 and 4 repeat the top padding and stack spacing in cellFrame, so change
// them together.
double tileHeight(const HomeGrid &g) { return 6 + g.iconHeight + (g.showLabels ? 4 + g.labelHeight : 0); }

// The list row (one column) or the tile around an object or a mark.
ui::View cellFrame(const HomeGrid &g, ui::View object, ui::View label) {
  // The row puts the name before the object and ignores labelHeight: its height is 6 plus the
  // icon, with or without a label.
  if (g.columns == 1) {
    return ui::HStack(ui::VerticalAlignment::center(), 0.0, {std::move(label), std::move(object)})
        .padding(ui::EdgeInsets(6, 28, 0, 8))
        .frameMaxWidth()
        .frame(std::nullopt, 6 + g.iconHeight, ui::Alignment::top());
  }
  return ui::VStack(ui::HorizontalAlignment::center(), g.showLabels ? 4.0 : 0.0, {std::move(object), std::move(label)})
      .padding(ui::Edge::top, 6)
      .frame(g.cellWidth, tileHeight(g), ui::Alignment::top());
}

// Drawn content of one habit cell, rebuilt only when what it shows changes.
struct ContentCache {
  // Empty until the first build, which forces that build; afterwards a copy of the cell that
  // `content` was drawn from.
  std::optional<HabitHomeObjectCell> last;
  std::optional<double> lastShown;
  ui::View content;
};

}  // namespace home_cell_detail

HabitObjectKind HabitHomeObjectCell::kind() const {
  return HabitObjectKinds::make(habit->templateName, habit->bedWakeWindow().has_value(), habit->stepGoal.has_value());
}

bool HabitHomeObjectCell::showsMet() const {
  // Without the filter's history the cell is met only while the daemon says it filters.
  if (kind() == HabitObjectKind::techUse && filterOffSeconds) return *filterOffSeconds < 60;
  return met;
}

double HabitHomeObjectCell::iconFraction(std::optional<double> shownWaterMilliliters) const {
  if (kind() == HabitObjectKind::techUse) return (filterOffSeconds ? *filterOffSeconds <= 0 : met) ? 1 : 0;
  if (water && shownWaterMilliliters) {
    if (water->goalMilliliters <= 0) return 0;
    return std::clamp(*shownWaterMilliliters / double(water->goalMilliliters), 0.0, 1.0);
  }
  if (progressFraction) return *progressFraction;
  return met ? 1 : 0;
}

QString HabitHomeObjectCell::accessibilitySummary() const {
  const QString &name = habit->templateName;
  if (water) return name + QStringLiteral(", ") + formatLitersOfGoal(water->milliliters, water->goalMilliliters, false);
  if (kind() == HabitObjectKind::techUse && !filterOffSeconds)
    return name + (met ? QStringLiteral(", filter on") : QStringLiteral(", filter not on yet"));
  if (kind() == HabitObjectKind::techUse) {
    const double s = *filterOffSeconds;
    // llround has no meaningful result for NaN or infinity, so those read as 0 minutes. A value of
    // 150 seconds rounds from 2.5 to 3 minutes and takes the "up to 15 minutes" phrase.
    const long long minutes = std::isfinite(s) ? std::llround(s / 60) : 0;
    const char *phrase = s < 60      ? "filter always on"
                         : s <= 900  ? "filter off up to 15 minutes"
                         : s <= 3600 ? "filter off up to one hour"
                                     : "filter off more than one hour";
    return name + QStringLiteral(", filter off %1 minutes total, ").arg(minutes) + QLatin1String(phrase);
  }
  return name + (showsMet() ? QStringLiteral(", complete") : QStringLiteral(", not done"));
}

bool HabitHomeObjectCell::drawsLike(const HabitHomeObjectCell &o) const {
  using home_cell_detail::sameNumber;
  // A shared pointer settles it at once, also when both are null; otherwise both must be set
  // before their fields are read.
  const bool sameHabit = habit == o.habit || (habit && o.habit && habit->id == o.habit->id &&
                                               habit->templateName == o.habit->templateName &&
                                               habit->color == o.habit->color);
  return sameHabit && met == o.met && sameNumber(progressFraction, o.progressFraction) &&
         sameNumber(filterOffSeconds, o.filterOffSeconds) && water == o.water && isRevealed == o.isRevealed &&
         grid == o.grid;
}

long long &HabitHomeObjectCell::contentBuilds() {
  static long long count = 0;
  return count;
}

ui::View HabitHomeObjectCell::body(ui::Context &ctx) const {
  using namespace home_cell_detail;
  const ui::State<std::optional<double>> shown = ctx.state<std::optional<double>>(std::nullopt);
  const auto cache = ctx.stateObject<ContentCache>([] { return new ContentCache; });
  if (!habit) return ui::View();

  // The displayed amount is view state, not a field of the cell, so drawsLike cannot see it.
  // Without the separate check the water animation would keep getting the old content.
  if (!(cache->last && cache->last->drawsLike(*this) && cache->lastShown == *shown)) {
    ++contentBuilds();
    const HomeGrid &g = grid;
    ui::View object = ui::View(ClayHabitIcon{{}, kind(), iconFraction(*shown), filterOffSeconds,
                                             colorFromHex(habit->color), false})
                          .frame(g.cellWidth, g.iconHeight)
                          .scaleEffect(1.22);
    ui::View label;
    if (g.showLabels) {
      label = ui::Text(habit->templateName)
                  .font(ui::Font::system(g.labelFontSize, ui::Font::Weight::semibold, ui::Font::Design::rounded))
                  .foregroundColor(paperInk().opacity(showsMet() ? 0.92 : 0.62))
                  .lineLimit(2)
                  .minimumScaleFactor(0.85)
                  .multilineTextAlignment(g.columns == 1 ? ui::TextAlignment::leading : ui::TextAlignment::center);
      label = g.columns == 1 ? label.frameMaxWidth(ui::infinity, ui::Alignment::leading())
                             : label.frame(g.cellWidth, g.labelHeight, ui::Alignment::top());
    } else if (g.columns == 1) {
      // Takes up the free width in place of the name, so the object stays at the row's trailing
      // edge.
      label = ui::Spacer(0);
    }
    ui::View content = cellFrame(g, std::move(object), std::move(label));
    if (g.columns == 1) content = content.contentShape(ui::Rectangle());
    cache->content = ui::Button(onOpen, content)
                         .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::plain, VTHaptics::Feel::object))
                         .contextMenu({ui::Button(QStringLiteral("Delete Habit"), QStringLiteral("trash"), onGiveUp,
                                                  ui::ButtonRole::destructive)})
                         .accessibilityLabel(accessibilitySummary())
                         .accessibilityHint(QStringLiteral("Right-click to delete"));
    cache->last = *this;
    cache->lastShown = *shown;
  }

  const std::optional<WaterToday> w = water;
  const bool revealed = isRevealed;
  // Does nothing without water or before the reveal. A displayed amount that is empty or 0 gets
  // the first-fill animation; going from 500 to 750 gets the change animation.
  auto revealWater = [shown, w, revealed] {
    if (!w || !revealed) return;
    const bool first = !*shown || **shown == 0;
    ui::withAnimation(first ? waterFirstFillAnimation() : waterChangeAnimation(),
                      [&] { shown = std::optional<double>(double(w->milliliters)); });
  };
  return cache->content
      .onAppear([shown, w, revealWater] {
        if (!w) return;
        // Starts from an empty object, and only once: a cell that appears again keeps its amount.
        // The reveal is handed to onMain rather than run here, so the zero is in place before the
        // fill moves away from it.
        if (!*shown) shown = std::optional<double>(0.0);
        platform::onMain(revealWater);
      })
      .onChange(isRevealed, [revealWater](const bool &, const bool &) { revealWater(); })
      .onChange(water, [revealWater](const std::optional<WaterToday> &, const std::optional<WaterToday> &) {
        // An amount that changes before the reveal is not displayed yet; the isRevealed handler
        // picks it up later.
        revealWater();
      });
}

ui::View HomeMarkObjectCell::body(ui::Context &) const {
  const HomeGrid &g = grid;
  ui::View mark = ui::Image::system(systemName)
                      .font(ui::Font::system(0.44 * g.iconHeight, ui::Font::Weight::medium))
                      .foregroundColor(paperInk().opacity(0.6))
                      .frame(g.cellWidth, g.iconHeight);
  // The tile has no label to stack, yet takes the full tileHeight, so it lines up with habit tiles
  // that show names.
  ui::View content = g.columns == 1 ? home_cell_detail::cellFrame(g, std::move(mark), ui::Spacer(0))
                                    : mark.padding(ui::Edge::top, 6)
                                          .frame(g.cellWidth, home_cell_detail::tileHeight(g), ui::Alignment::top());
  return ui::Button(onTap, content.contentShape(ui::Rectangle()))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityLabel(label)
      .accessibilityIdentifier(identifier);
}

}  // namespace vantry
