/*
 * Shows the habit templates as a column of buttons and reveals them together once the view has
 * appeared and the icons are settled or the wait has run out. The appear hook sets one flag and
 * prewarms the icons, while a task running expireClayWait sets the other. body combines both into
 * `ready`, which drives the opacity, offset and animation of each row. Row icons, awaited still
 * names and prewarmed kinds all go through kindOf, so they agree on what a template looks like.
 */
#include "HabitSelectionView.h"

#include "Art/ClayHabitIcon.h"
#include "Art/ClayStillStore.h"
#include "Art/HabitObjectKind.h"
#include "Habits/HabitController.h"
#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

#include <QCoro/QCoroTask>

namespace vantry {
namespace habit_selection_detail {

// Two facts back up the name when the kind is chosen: whether the template is set up as a sleep
// schedule, and whether it has a starting step goal.
HabitObjectKind kindOf(const HabitTemplate &t) {
  return HabitObjectKinds::make(t.name, t.configType == ConfigType::sleepSchedule, t.startingStepGoal.has_value());
}

// Cancelled or not, the list stops waiting for its icons.
QCoro::Task<> expireClayWait(platform::CancellationToken token, ui::State<bool> expired) {
  // The result of the sleep is ignored on purpose, so a cancelled wait still reaches the
  // assignment below.
  co_await ui::sleepFor(HabitSelectionView::kClayWait, token);
  expired = true;
}

ui::View row(const HabitTemplate &t, bool alreadyAdded) {
  // The scale is applied after the frame, so the 54 by 54 icon is drawn at about 62.6 (54 × 1.16).
  const ui::View icon = ClayHabitIcon{{}, kindOf(t), 1.0, std::nullopt, colorFromHex(t.color), false}
                            .frame(54, 54)
                            .scaleEffect(1.16);
  const ui::View mark = alreadyAdded ? ui::Image::system("checkmark.circle.fill").foregroundStyle(ui::Color::green())
                                     : ui::Image::system("chevron.right").foregroundStyle(ui::ShapeStyle::secondary());
  return ui::HStack(ui::VerticalAlignment::center(), 14.0,
                    {icon,
                     ui::Text(t.name)
                         .font(ui::Font::system(17, ui::Font::Weight::semibold, ui::Font::Design::rounded))
                         .foregroundStyle(colorFromHex(u"000000"))
                         .layoutPriority(1),
                     ui::Spacer(), mark})
      .padding(ui::EdgeInsets(10, 16, 10, 16))
      .background(ui::RoundedRectangle(16).fill(colorFromHex(u"D6CFB8")))
      .opacity(alreadyAdded ? 0.5 : 1);
}

}  // namespace habit_selection_detail

std::vector<QString> HabitSelectionView::templateStillNames(const std::vector<HabitTemplate> &templates) {
  std::vector<QString> names;
  for (const HabitTemplate &t : templates) {
    const HabitObjectKind kind = habit_selection_detail::kindOf(t);
    // Templates of kind `other` are left out so they cannot hold back the reveal. The result can
    // therefore be shorter than the template list, or empty.
    if (kind == HabitObjectKind::other) continue;
    // The nullopt and 1.0 match what row passes to ClayHabitIcon. Change them together, or the
    // list waits for a different still than the one it shows.
    if (std::optional<QString> name = ClayHabitIcon::assetName(kind, std::nullopt, 1.0)) names.push_back(*name);
  }
  return names;
}

ui::View HabitSelectionView::body(ui::Context &ctx) const {
  namespace d = habit_selection_detail;
  const ui::State<bool> hasAppeared = ctx.state(false);
  const ui::State<bool> clayWaitExpired = ctx.state(false);
  HabitController &habits = ctx.observe(HabitController::shared());
  ClayStillStore &stills = ctx.observe(ClayStillStore::shared());
  // The appeared flag is needed even when the icons are settled: the first pass then draws the
  // rows hidden and shifted, which gives the entrance animation a state to start from.
  const bool ready = *hasAppeared && (*clayWaitExpired || stills.isSettled(templateStillNames(templates)));

  ui::Views rows;
  // The index sets the stagger: row 0 starts at once, and row 5 starts after 0.3 s and finishes at
  // 0.75 s.
  for (size_t i = 0; i < templates.size(); ++i) {
    const HabitTemplate &t = templates[i];
    const bool alreadyAdded = habits.hasHabitForTemplate(t);
    // The button handler runs after body has returned, so it holds its own copy of the callback
    // and of the template.
    const auto select = onSelect;
    // The handler checks for itself that the template is unused, besides the disabled state below.
    // It also tests the callback, since calling an empty std::function throws.
    rows.push_back(ui::Button([select, t, alreadyAdded] {
                     if (!alreadyAdded && select) select(t);
                   },
                              d::row(t, alreadyAdded))
                       .buttonStyle(VTHapticButtonStyle::plainTap())
                       .disabled(alreadyAdded)
                       .accessibilityIdentifier(QStringLiteral("template-") + t.name)
                       .opacity(ready ? 1 : 0)
                       .offset(0, ready ? 0 : 24)
                       .animation(ui::Animation::easeOut(0.45).delay(double(i) * 0.06), ready)
                       .id(t.id));
  }
  // Collected up front so the appear hook can own the list. Unlike templateStillNames, it keeps
  // one entry per template, including kind `other`.
  std::vector<HabitObjectKind> kinds;
  for (const HabitTemplate &t : templates) kinds.push_back(d::kindOf(t));

  const ui::View content =
      ui::VStack(ui::HorizontalAlignment::leading(), 16.0,
                 {ui::Text(QStringLiteral("What habit do you want to build?"))
                      .font(ui::Font::largeTitle().bold())
                      .padding(ui::Edge::top, 60),
                  ui::Text(QStringLiteral("Choose one to get started"))
                      .font(ui::Font::subheadline())
                      .foregroundStyle(ui::ShapeStyle::secondary()),
                  ui::VStack(ui::HorizontalAlignment::center(), 14.0, std::move(rows)).padding(ui::Edge::top, 8)})
          .padding(ui::Edges::horizontal(), 20)
          .padding(ui::Edge::bottom, 24);
  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, centredColumn(content))
      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
      .onAppear([hasAppeared, kinds] {
        hasAppeared = true;
        ClayStillStore::shared().prewarm(kinds);
      })
      .task(&d::expireClayWait, clayWaitExpired)
      .accessibilityIdentifier(QStringLiteral("habit-selection"));
}

}  // namespace vantry
