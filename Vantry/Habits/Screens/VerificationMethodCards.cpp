/*
 * Draws the card for one way of verifying a habit and works out what a tap on it changes. A tap
 * goes to toggleVerificationMethod, which edits a copy of the habit and answers with a changed
 * habit, a wish to open the places page, or nothing. The card then acts on that answer, saving
 * through HabitController or calling openPlaces. On and off are decided by method type throughout,
 * both in the set the card is given and when a method is removed.
 */
#include "VerificationMethodCards.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Habits/HabitPendingEditRules.h"

#include "Health/Screens/HabitPlacesView.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <algorithm>

namespace vantry {
namespace {

const ui::Color &cardInk() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}


// A habit with an empty list is read through its single method field, so the result always has at
// least one entry. Toggling starts from this list, which keeps that single method when a second
// one is added.
std::vector<VerificationMethod> currentMethods(const UserHabit &habit) {
  if (habit.verificationMethods.empty()) return {habit.verificationMethod};
  return habit.verificationMethods;
}

// The content shape makes the whole capsule take the tap, including the padding around the text.
ui::View pillButtonLabel(const QString &title, const ui::Color &accent) {
  return ui::HStack(ui::VerticalAlignment::center(), 4.0,
                    {ui::Text(title).font(ui::Font::subheadline()).fontWeight(ui::Font::Weight::semibold),
                     ui::Image::system(QStringLiteral("chevron.right"))
                         .font(ui::Font::caption2())
                         .fontWeight(ui::Font::Weight::bold)})
      .foregroundColor(accent)
      .padding(ui::EdgeInsets(7, 12, 7, 12))
      .background(ui::Capsule().fill(accent.opacity(0.16)))
      .contentShape(ui::Capsule());
}

ui::View pillButton(const QString &title, const ui::Color &accent, std::function<void()> action) {
  return ui::Button(std::move(action), pillButtonLabel(title, accent)).buttonStyle(VTHapticButtonStyle::plainTap());
}

// Both states fill the same 24 by 24 frame, so the row does not shift when the method is switched.
ui::View methodCheckbox(bool isOn, const ui::Color &accent) {
  if (!isOn)
    return ui::RoundedRectangle(6).strokeBorder(colorFromHex(u"3C3C43").opacity(0.18), 1).frame(24, 24);
  return ui::ZStack({ui::RoundedRectangle(6).fill(accent),
                     ui::Image::system(QStringLiteral("checkmark"))
                         .font(ui::Font::caption())
                         .fontWeight(ui::Font::Weight::bold)
                         .foregroundColor(ui::Color::white())})
      .frame(24, 24);
}

ui::View methodRowHead(const VerificationMethod &method, bool isOn, const ui::Color &accent) {
  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {ui::Image::system(method.icon)
                         .font(ui::Font::headline())
                         .foregroundColor(isOn ? accent : cardInk())
                         .frame(28, std::nullopt),
                     ui::Text(method.shownName()).font(ui::Font::headline()).foregroundColor(cardInk()), ui::Spacer(),
                     methodCheckbox(isOn, accent)});
}

// The width of 28 matches the icon in the row's head, and both rows use a spacing of 12, so the
// texts start at the same place, 40 in. Sub-rows without a symbol get there with a leading padding
// of 40; change these numbers together.
ui::View subRowSymbol(const char *name) {
  return ui::Image::system(QString::fromLatin1(name))
      .font(ui::Font::subheadline())
      .foregroundStyle(ui::ShapeStyle::secondary())
      .frame(28, std::nullopt);
}

ui::View subRowText(const QString &text) {
  return ui::Text(text).font(ui::Font::subheadline()).foregroundStyle(ui::ShapeStyle::secondary()).lineLimit(2);
}

}  // namespace

// Two methods of the same type count once, so the size of the set is the number of different
// types.
std::set<VerificationType> verificationMethodTypes(const UserHabit &habit) {
  std::set<VerificationType> out;
  for (const VerificationMethod &m : currentMethods(habit)) out.insert(m.type);
  return out;
}

// Three places with " Gym " first give "Gym +2 more"; if the first name is blank it reads "Saved
// place +2 more". Because of that fallback, an empty result means exactly that the habit has no
// places, and the card relies on this.
QString placesSummaryText(const UserHabit &habit) {
  if (habit.locations.empty()) return {};
  QString lead = habit.locations.front().locationName.trimmed();
  if (lead.isEmpty()) lead = QStringLiteral("Saved place");
  if (habit.locations.size() == 1) return lead;
  return lead + QStringLiteral(" +") + QString::number(habit.locations.size() - 1) + QStringLiteral(" more");
}

// The caller passes in whether the method is on and whether it may go off; neither is checked
// against the habit here. The habit itself is never altered, so a result without a changed habit
// means there is nothing to save.
MethodToggle toggleVerificationMethod(const UserHabit &habit, const VerificationMethod &method, bool isOn,
                                      bool allowTurnOff, platform::Date now) {
  std::vector<VerificationMethod> list = currentMethods(habit);
  if (isOn) {
    // An empty answer: the tap does nothing. This is how the last remaining method stays on.
    if (!allowTurnOff) return {};
    // Removal goes by type, so each entry of that type goes, even if it differs from the given
    // method in other fields.
    std::erase_if(list, [&method](const VerificationMethod &m) { return m.type == method.type; });
  } else {
    // Location cannot be switched on without a place to check against. The answer asks for the
    // places page and carries no changed habit, so the method is still off afterwards.
    if (method.type == VerificationType::location && habit.locations.empty()) return {std::nullopt, true};
    list.push_back(method);
  }
  // The new list goes through the pending-edit rules and not straight into the copy, as a change
  // may have to wait. A step goal the habit already has is kept; 3000 only fills a missing one.
  UserHabit copy = habit;
  requestVerificationMethodsChange(copy, list, now);
  // The step goal is set at once, so the card has a goal to show while the method waits.
  if (!isOn && method.type == VerificationType::stepCount && !copy.stepGoal) copy.stepGoal = 3000;
  return {std::move(copy), false};
}

ui::View VerificationMethodCard::body(ui::Context &ctx) const {
  auto &controller = ctx.observe(HabitController::shared());
  const bool isOn = types.contains(method.type);
  // With one type left, a tap on its card must not remove it, or the habit would have no way to be
  // verified. With two, either may go.
  const bool allowTurnOff = types.size() >= 2;
  const bool interactive = !isReadOnly;

  ui::View subRow = ui::EmptyView();
  if (method.type == VerificationType::location) {
    // Three location cases follow. Saved places are listed, dimmed while the method is off; with
    // none, an off card explains itself and an on card offers the picker. A read-only card without
    // places shows no sub-row.
    const QString summary = placesSummaryText(habit);
    if (!summary.isEmpty()) {
      subRow = ui::HStack(ui::VerticalAlignment::center(), 12.0,
                          {subRowSymbol("mappin.and.ellipse"), subRowText(summary), ui::Spacer(8),
                           ui::when(isOn && interactive, [&] { return pillButton(QStringLiteral("Places"), accent, openPlaces); })})
                   .opacity(isOn ? 1.0 : 0.5);
    } else if (interactive && !isOn) {
      subRow = subRowText(QStringLiteral("Turn on to verify at a place (e.g. the gym)")).padding(ui::Edge::leading, 40);
    } else if (interactive) {
      subRow = ui::HStack(ui::VerticalAlignment::center(), 8.0,
                          {pillButton(QStringLiteral("Choose a location"), accent, openPlaces), ui::Spacer(8)})
                   .padding(ui::Edge::leading, 40);
    }
  } else if (method.type == VerificationType::stepCount && !HabitGoalDial::forHabit(habit, controller)) {
    const HabitGoalDial steps = HabitGoalDial::of(HabitGoalDial::Kind::steps);
    // The same value feeds the text and the picker, so the picker opens on the number the card
    // shows.
    const qint64 value = steps.initialValue(habit);
    auto open = openGoalPicker;
    subRow = ui::HStack(ui::VerticalAlignment::center(), 12.0,
                        {subRowSymbol("figure.walk"),
                         subRowText(formatCompactCount(value) + QStringLiteral(" steps in 30 minutes")), ui::Spacer(8),
                         ui::when(isOn && interactive, [&] {
                           // This action runs after body has returned, so it holds copies and not
                           // references to body's locals.
                           return pillButton(QStringLiteral("Steps"), accent, [open, steps, value] {
                             if (open) open(steps, value);
                           });
                         })})
                 .opacity(isOn ? 1.0 : 0.5);
  }

  const ui::RoundedRectangle shape(16);
  // Each member is copied into the closure by name, which avoids capturing the view itself. The
  // toggle therefore works on the habit as it was when the card was drawn.
  auto tap = [habit = habit, method = method, isOn, allowTurnOff, interactive, openPlaces = openPlaces] {
    if (!interactive) return;
    ui::withAnimation(ui::Animation::spring(0.3, 0.7), [&] {
      // The time is taken at the tap and not when the card is drawn, so any wait is counted from
      // the moment of the change.
      MethodToggle t = toggleVerificationMethod(habit, method, isOn, allowTurnOff, platform::Clock::now());
      if (t.openPlaces && openPlaces) openPlaces();
      if (t.changed) HabitController::shared().updateHabit(*t.changed);
    });
  };
  // The outline is there in both states, clear and of zero width while off, and as an overlay it
  // takes no room in the layout. The content shape lets the empty parts of the card take the tap
  // too.
  ui::View card = ui::VStack(ui::HorizontalAlignment::leading(), 10.0, {methodRowHead(method, isOn, accent), subRow})
                      .padding(16)
                      .background(shape.fill(isOn ? accent.opacity(0.12) : colorFromHex(u"D6CFB8")))
                      .overlay(shape.stroke(isOn ? accent : ui::Color::clear(), isOn ? 2.0 : 0.0))
                      .contentShape(shape)
                      .onTapGesture(tap)
                      .accessibilityAddTraits(isOn ? (ui::AccessibilityTrait::button | ui::AccessibilityTrait::selected)
                                                   : std::uint32_t(ui::AccessibilityTrait::button))
                      .accessibilityIdentifier(QStringLiteral("habit-method-") + toText(method.type));
  if (method.type == VerificationType::location && types.contains(VerificationType::location))
    return card.overlay(LocationAlwaysNote{{}, accent});  // draws nothing, takes no space
  return card;
}

}  // namespace vantry
