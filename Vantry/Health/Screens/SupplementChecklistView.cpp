/*
 * Draws a supplement habit as a list of tick rows and passes ticks and removals on to the shared
 * habit controller. The rows come from the list now in force, and a name missing from the
 * requested list is shown as waiting to be removed, with the time left. After a tick or a removal
 * the controller's copy of the habit is read again, and the finish callback runs when that copy is
 * done for today. In read-only use the rows take no taps or swipes and there is no add button.
 */
#include "SupplementChecklistView.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Habits/HabitKinds.h"
#include "Habits/HabitPendingEditRules.h"
#include "Kit/AccentRed.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTSwipeRow.h"

#include "platform/core/RelativeTime.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace supplement_checklist_detail {

const ui::Color &ink() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}
const ui::Color &card() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}
const ui::Color &emptyBoxLine() {
  static const ui::Color c = colorFromHex(u"3C3C43").opacity(0.18);
  return c;
}

// When the first waiting goal change takes effect, or nothing when there is none. Pending edits of
// other fields are skipped, since the supplement list is part of the goal.
std::optional<platform::Date> goalLandsAt(const UserHabit &habit) {
  for (const HabitPendingEdit &e : habit.pendingEdits)
    if (e.field == HabitPendingEdit::Field::goal) return e.landsAt;
  return std::nullopt;
}

// Called after a change: the controller's copy decides whether the habit is done.
void finishIfDone(const UserHabit &habit, const std::function<void()> &onFinished) {
  const UserHabit current = HabitController::shared().currentHabit(habit);
  // The callback may be unset, and calling an empty std::function throws, so it is tested as well.
  if (SupplementChecklistView::isDoneToday(current) && onFinished) onFinished();
}

// The value of taken is the one the row was drawn with, so a tap sets the opposite of what the
// user saw. Unticking takes the same path; finishIfDone then finds the list incomplete.
void toggleTaken(const QString &name, bool taken, const UserHabit &habit, const std::function<void()> &onFinished) {
  ui::withAnimation(ui::Animation::spring(0.3, 0.7),
                    [&] { HabitController::shared().setSupplementTaken(name, !taken, habit.id); });
  finishIfDone(habit, onFinished);
}

// Starts from the requested list, not the one in force. With A, B and C in force and A already
// waiting to go, the requested list is B and C, and removing B asks for C alone. Starting from the
// list in force would ask for A and C and so bring A back.
void removeSupplement(const QString &name, const UserHabit &habit, const std::function<void()> &onFinished) {
  const std::vector<QString> requested = parseSupplementList(requestedGoal(habit).configValue);
  const std::vector<QString> next = removeSupplementName(name, requested);
  // A name that is already off the requested list changes nothing, so deleting a waiting row again
  // does not send a second request.
  if (next == requested) return;
  ui::withAnimation(ui::Animation::spring(0.3, 0.75),
                    [&] { HabitController::shared().setSupplementList(next, habit.id); });
  // Removing the one name not yet ticked can complete the day, provided the controller's list has
  // already lost it.
  finishIfDone(habit, onFinished);
}

// Both forms have the same 40 by 40 frame, so the name beside the box does not move when it is
// ticked.
ui::View checkBox(bool taken, const ui::Color &accent) {
  const ui::RoundedRectangle box(10);
  if (!taken) return box.strokeBorder(emptyBoxLine(), 2).frame(40, 40);
  return ui::ZStack({box.fill(accent), ui::Image::system(QStringLiteral("checkmark"))
                                           .font(ui::Font::title3().bold())
                                           .foregroundColor(ui::Color::white())})
      .frame(40, 40);
}

// The hourglass and the time left until the waiting removal lands, counting down.
ui::View waitingLine(platform::Date landsAt) {
  // The one-second ticks are counted from landsAt itself, so they fall on whole seconds before the
  // landing.
  return ui::TimelineView(ui::TimelineSchedule::periodic(landsAt, 1.0), [landsAt](const ui::TimelineContext &t) {
    // Rounded up to whole seconds and turned back into a moment: with 89.4 seconds left the text
    // is made for 90. A tick that comes a little late so still shows its own second instead of
    // skipping to the next.
    const double left = std::ceil(landsAt.timeIntervalSince(t.date));
    const platform::Date shown = landsAt.addingTimeInterval(-left);
    return ui::View(ui::HStack(ui::VerticalAlignment::center(), 0.0,
                               {ui::Image::system(QStringLiteral("hourglass")),
                                ui::Text(u' ' + platform::relativeTimeText(landsAt, shown))})
                        .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                        .foregroundStyle(ui::ShapeStyle::secondary())
                        .lineLimit(1)
                        .accessibilityIdentifier(QStringLiteral("supplement-waiting")));
  });
}

// What one row shows. Waiting means that the name is still in force but no longer requested;
// landsAt is the same for all rows, as the list changes as a whole.
struct RowFacts {
  QString name;
  bool taken = false;
  bool waiting = false;
  std::optional<platform::Date> landsAt;
};

ui::View rowFace(const RowFacts &row, const ui::Color &accent, bool readOnly) {
  ui::View face =
      ui::HStack(ui::VerticalAlignment::center(), 16.0,
                 {checkBox(row.taken, accent),
                  ui::Text(row.name)
                      .font(ui::Font::title2().weight(ui::Font::Weight::semibold))
                      .strikethrough(row.taken)
                      .foregroundStyle(row.taken || row.waiting ? ui::ShapeStyle::secondary() : ui::ShapeStyle(ink()))
                      .frameMaxWidth(ui::infinity, ui::Alignment::leading()),
                  ui::when(row.waiting && row.landsAt.has_value(), [&row] { return waitingLine(*row.landsAt); })})
          .padding(ui::EdgeInsets(20, 18, 20, 18))
          .frameMaxWidth();
  const ui::RoundedRectangle shape(16);
  // A read-only row draws its own rounded card. An editable one gets just a plain tint when taken,
  // because body puts it in a swipe row and clips that to the rounded shape.
  if (readOnly)
    face = face.background(shape.fill(row.taken ? accent.opacity(0.12) : card()));
  else if (row.taken)
    face = face.background(accent.opacity(0.12));
  // Makes the whole rounded row take the tap, including the empty space between name and edge.
  return face.contentShape(ui::AnyShape(shape));
}

}  // namespace supplement_checklist_detail

// Decides completion for supplements from the list and for other habits from their own flag.
bool SupplementChecklistView::isDoneToday(const UserHabit &habit) {
  if (!isSupplementHabitName(habit.templateName)) return habit.isCompletedToday;
  const std::vector<QString> list = parseSupplementList(habit.configValue);
  // With three names listed and two taken the answer is no. The empty list is ruled out first,
  // since zero taken of zero listed would otherwise count as done.
  return !list.empty() && habit.supplementsTakenToday().size() == list.size();
}

ui::View SupplementChecklistView::body(ui::Context &ctx) const {
  namespace d = supplement_checklist_detail;
  // One value shared by all rows, so it can name just one row as open at a time.
  const ui::State<std::optional<QString>> openSwipeRowId = ctx.state(std::optional<QString>());
  // A habit handed in is used as it is and the controller is not observed. Otherwise the habit is
  // looked up by id in the observed controller, so the list is drawn again when the controller
  // changes.
  std::optional<UserHabit> habit = providedHabit;
  if (!habit) {
    const HabitController &controller = ctx.observe(HabitController::shared());
    for (const UserHabit &h : controller.habits.get())
      if (h.id == habitId) {
        habit = h;
        break;
      }
  }
  // An unknown id, such as that of a deleted habit, draws nothing.
  if (!habit) return ui::EmptyView();

  const std::vector<QString> items = parseSupplementList(habit->configValue);
  // The list as it will be once waiting changes have landed; comparing it with items is what marks
  // a row as waiting.
  const std::vector<QString> requested = parseSupplementList(requestedGoal(*habit).configValue);
  const std::optional<platform::Date> landsAt = d::goalLandsAt(*habit);
  const bool readOnly = isReadOnly;
  // Copied into locals so that the row closures hold values and not this, which may be gone by the
  // time a row is tapped.
  const ui::Color tint = accent;
  const std::function<void()> finished = onFinished;
  const UserHabit shown = *habit;

  ui::Views column;
  for (const QString &name : items) {
    // Letter case is ignored in the comparison, so a name requested in another case does not look
    // like a removal.
    d::RowFacts row{name, habit->hasTakenSupplementToday(name),
                    std::none_of(requested.begin(), requested.end(),
                                 [&name](const QString &r) { return equalsIgnoringCase(r, name); }),
                    landsAt};
    ui::View face = d::rowFace(row, tint, readOnly);
    if (!readOnly)
      face = face.onTapGesture([name, taken = row.taken, shown, finished] { d::toggleTaken(name, taken, shown, finished); });
    // Merges box, name and countdown into one element, so that a screen reader speaks the row once
    // instead of piece by piece.
    face = face.accessibilityElement(ui::AccessibilityChildren::combine)
               // A tick box: a check box to a screen reader, checked once taken.
               .accessibilityAddTraits(row.taken ? (std::uint32_t(ui::AccessibilityTrait::toggle) |
                                                    std::uint32_t(ui::AccessibilityTrait::selected))
                                                 : std::uint32_t(ui::AccessibilityTrait::toggle))
               .accessibilityIdentifier(QStringLiteral("supplement-row-") + name);
    if (!readOnly) {
      // The inner lambda captures the face as it is before this assignment, so the swipe row wraps
      // the finished row and not itself.
      face = ui::View(VTSwipeRow(
                          name, openSwipeRowId.binding(), QStringLiteral("Delete"), QStringLiteral("trash"), accentRed(),
                          [name, shown, finished] { d::removeSupplement(name, shown, finished); },
                          [face] { return face; }, 104, 28))
                 .clipShape(ui::RoundedRectangle(16));
    }
    // The name is the row's identity, so a row keeps its state and animates properly when others
    // are removed. This relies on the names in the list being distinct.
    column.push_back(face.id(ui::AnyHashable(name)));
  }
  if (items.empty()) {
    column.push_back(ui::Text(readOnly ? QStringLiteral("Nothing on the list.")
                                       : QStringLiteral("Nothing on the list yet. Click + to choose what you take."))
                         .font(ui::Font::subheadline())
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                         .padding(ui::Edges::vertical(), 8));
  }
  // Needs both a callback and an editable list, so a caller that sets no onAdd gets the list
  // without the button.
  if (onAdd && !readOnly) {
    column.push_back(ui::Button(onAdd, ui::Image::system(QStringLiteral("plus"))
                                           .font(ui::Font::system(28, ui::Font::Weight::medium))
                                           .foregroundColor(d::ink().opacity(0.45))
                                           .frameMaxWidth()
                                           .padding(ui::Edges::vertical(), 22)
                                           .contentShape(ui::AnyShape(ui::Rectangle())))
                         .buttonStyle(VTHapticButtonStyle::plainTap())
                         .accessibilityLabel(QStringLiteral("Add a supplement"))
                         .accessibilityHint(QStringLiteral("Choose which supplements you take"))
                         .accessibilityIdentifier(QStringLiteral("supplement-add")));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(column));
}

}  // namespace vantry
