#include "HabitsRestoringView.h"

#include "Habits/HabitController.h"
#include "Kit/HomeGrid.h"
#include "Kit/FriendPeriodRowSkeleton.h"
#include "Kit/HabitGridSkeleton.h"
#include "Kit/VTPalette.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {

int HabitsRestoringView::cellCount(std::optional<qint64> lastKnownHabitCount) {
  if (!lastKnownHabitCount) return 5;
  const qint64 k = *lastKnownHabitCount;
  if (k < 2) return 2;
  if (k < 12) return int(k + 1);
  return 13;
}

ui::View HabitsRestoringView::body(ui::Context &ctx) const {
  HabitController &habits = ctx.observe(HabitController::shared());
  const int count = cellCount(habits.lastKnownHabitCount.get());
  const HomeGrid grid = HomeGrid::fromUserDefaults();
  return ui::ScrollView(ui::verticalAxis, true,
                        ui::VStack(ui::HorizontalAlignment::leading(), 24.0, {HabitGridSkeleton(count, grid)})
                            .padding(ui::Edge::top, 16)
                            .padding(ui::Edge::bottom, 24))
      .scrollDisabled(true)
      .background(palette::parchment().ignoresSafeArea());
}

ui::View HabitSkeletonDevScreen::body(ui::Context &ctx) const {
  const ui::State<double> count = ctx.state(5.0);
  const HomeGrid grid = HomeGrid::fromUserDefaults();
  const long long cells = static_cast<long long>(*count);

  const ui::View preview = ui::ScrollView(
      ui::verticalAxis, true,
      ui::VStack({HabitGridSkeleton(int(cells), grid).padding(ui::Edge::top, 16),
                  ui::VStack(ui::HorizontalAlignment::leading(), 22.0,
                             {FriendPeriodRowSkeleton(QStringLiteral("Maya"), 0), FriendPeriodRowSkeleton(std::nullopt, 1)})
                      .padding(ui::Edges::horizontal(), 20)
                      .padding(ui::Edge::top, 32)}));

  const ui::View controls =
      ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                 {ui::Text(QString::asprintf("%lld", cells) + QStringLiteral(" cells"))
                      .font(ui::Font::footnote().monospaced())
                      .foregroundStyle(ui::ShapeStyle::secondary()),
                  ui::Slider(count.binding(), 1, 13, 1),
                  ui::Text("The Habits tab draws this while the account's habits are still loading, and under the real "
                           "grid while the clay stills decode. The friend rows are the Friends tab's version of the "
                           "same wait.")
                      .font(ui::Font::caption())
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .multilineTextAlignment(ui::TextAlignment::center)})
          .padding(20);

  return ui::VStack(ui::HorizontalAlignment::center(), 0.0, {preview, controls})
      .background(palette::parchment().ignoresSafeArea())
      .navigationTitle(QStringLiteral("Habit skeleton"));
}

}  // namespace vantry
