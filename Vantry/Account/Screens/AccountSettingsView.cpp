/*
 * Builds a scrolling page of three cards over three stored preferences. The body makes one binding
 * per key and passes it down through the list to each row, whose button writes that row's number
 * back. Which row is marked is worked out from the stored number at every build, so no selection
 * is held here. The label card uses a toggle instead, over a second binding that inverts the
 * stored flag.
 */
#include "AccountSettingsView.h"

#include "Kit/CentredColumn.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "platform/ui/AppStorage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace vantry {
namespace account_settings_detail {

using Choice = AccountSettingsView::Choice;

// The explanation's 8 points of bottom padding add to the stack's spacing of 4, leaving 12 above
// the control. The frame is widened before the padding and the background, so the card fills the
// width it is offered however short its text is. The contain setting keeps the rows inside
// reachable by their own identifiers.
ui::View settingsCard(const QString &identifier, const QString &title, const QString &explanation, ui::View content) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                    {ui::Text(title).font(ui::Font::headline()),
                     ui::Text(explanation)
                         .font(ui::Font::subheadline())
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .padding(ui::Edge::bottom, 8),
                     std::move(content)})
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .padding()
      .background(ui::RoundedRectangle(16, ui::RoundedCornerStyle::continuous)
                      .fill(palette::parchment())
                      .shadow(ui::Color::black().opacity(0.05), 4, 0, 2))
      .accessibilityElement(ui::AccessibilityChildren::contain)
      .accessibilityIdentifier(identifier);
}

// The caller decides whether the row is selected; the row itself never reads the binding, it just
// writes to it. Pressing the selected row stores the same number again, so a choice cannot be
// switched off.
ui::View choiceRow(const Choice &choice, bool selected, const ui::Binding<qint64> &field, const QString &idPrefix) {
  ui::Views lines{ui::Text(choice.title)
                      .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                      .foregroundStyle(ui::ShapeStyle::primary())};
  // A choice without an explanation gets a one-line row rather than an empty second line.
  if (choice.explanation)
    lines.push_back(
        ui::Text(*choice.explanation).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()));
  // Both marks use the same font, so the title beside them keeps its place when the selection
  // moves.
  const ui::View mark =
      selected ? ui::View(ui::Image::system(QStringLiteral("checkmark.circle.fill"))
                              .font(ui::Font::title3())
                              .foregroundStyle(ui::ShapeStyle::tint()))
               : ui::View(ui::Image::system(QStringLiteral("circle"))
                              .font(ui::Font::title3())
                              .foregroundStyle(ui::ShapeStyle::secondary())
                              .opacity(0.4));
  // Copied out and widened from int to the binding's qint64, so the button's closure holds a plain
  // number and no reference to the choice.
  const qint64 value = choice.value;
  ui::View row = ui::Button([field, value] { field.set(value); },
                            ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                                       {ui::VStack(ui::HorizontalAlignment::leading(), 2.0, std::move(lines)).layoutPriority(1),
                                        ui::Spacer(), mark})
                                .padding(ui::Edges::vertical(), 10)
                                .contentShape(ui::Rectangle()))
                     .buttonStyle(VTHapticButtonStyle::plainTap())
                     .accessibilityIdentifier(idPrefix + QString::number(choice.value))
                     // One choice of the list: a radio button, checked when it is the stored one.
                     .accessibilityAddTraits(ui::AccessibilityTrait::radioButton);
  // The radio button trait stays on every row; this one is added to the chosen row alone, so
  // assistive tools can tell it from the rest.
  if (selected) row = row.accessibilityAddTraits(ui::AccessibilityTrait::selected);
  return row;
}

// The stored number is read once and compared with each choice. A number that no choice has, such
// as 1 in the friends list, leaves every row unmarked, and it stays stored until a row is pressed.
ui::View choiceList(const std::vector<Choice> &choices, const ui::Binding<qint64> &field, const QString &idPrefix) {
  const qint64 stored = field.get();
  ui::Views rows;
  for (const Choice &choice : choices) {
    rows.push_back(choiceRow(choice, stored == choice.value, field, idPrefix));
    // The divider is left out after the value 4, which is the last entry of both tables: the
    // friends list 2, 3, 4 gets two dividers for its three rows. The test looks at the value and
    // not the position, so it relies on each list ending with 4.
    if (choice.value != 4) rows.push_back(ui::Divider());
  }
  // There is no stack spacing because each row brings 10 points of vertical padding, which lies
  // inside its content shape and so can be pressed too.
  return ui::VStack(ui::HorizontalAlignment::leading(), 0.0, std::move(rows));
}

}  // namespace account_settings_detail

// Each value is both the number stored under the key and the end of the row's identifier, as in
// btn-habit-display-2, so changing one changes both. The list is built on the first call and the
// reference stays valid afterwards.
const std::vector<AccountSettingsView::Choice> &AccountSettingsView::habitDisplayChoices() {
  static const std::vector<Choice> choices = {
      {1, QStringLiteral("One per row"), QStringLiteral("A scrollable list, one big habit at a time.")},
      {2, QStringLiteral("Two per row"), QStringLiteral("The standard grid.")},
      {3, QStringLiteral("Three per row"), std::nullopt},
      {4, QStringLiteral("Four per row"), std::nullopt},
  };
  return choices;
}

// Starts at 2, unlike the habit list, and includes 4, the default of its key, so the default has a
// row to mark.
const std::vector<AccountSettingsView::Choice> &AccountSettingsView::friendDisplayChoices() {
  static const std::vector<Choice> choices = {
      {2, QStringLiteral("Two per row"), QStringLiteral("The biggest objects \u2014 good for a few habits.")},
      {3, QStringLiteral("Three per row"), std::nullopt},
      {4, QStringLiteral("Four per row"), QStringLiteral("The standard row.")},
  };
  return choices;
}

ui::View AccountSettingsView::body(ui::Context &) const {
  namespace d = account_settings_detail;
  // The default constants are ints; the cast gives the binding the qint64 type that the rows
  // write.
  const ui::Binding<qint64> habitGridColumns =
      ui::appStorage(QString::fromLatin1(kHabitGridColumnsKey), qint64(kHabitGridColumnsDefault));
  const ui::Binding<bool> hideHabitLabels =
      ui::appStorage(QString::fromLatin1(kHideHabitLabelsKey), kHideHabitLabelsDefault);
  const ui::Binding<qint64> friendGridColumns =
      ui::appStorage(QString::fromLatin1(kFriendGridColumnsKey), qint64(kFriendGridColumnsDefault));

  // The toggle shows the labels, the key stores whether they are hidden.
  const ui::Binding<bool> showLabels([hideHabitLabels] { return !hideHabitLabels.get(); },
                                     [hideHabitLabels](const bool &on) { hideHabitLabels.set(!on); });
  // With the default false in the key the toggle stands on; switching it off passes false to the
  // binding, which stores true.
  const ui::View labelsToggle =
      ui::Toggle(showLabels, ui::Text(QStringLiteral("Show labels"))
                                 .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                                 .foregroundStyle(ui::ShapeStyle::primary()))
          .padding(ui::Edges::vertical(), 6)
          .accessibilityIdentifier(QStringLiteral("toggle-habit-labels"));

  // clang-format off
  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, centredColumn(
      ui::VStack(ui::HorizontalAlignment::leading(), 20.0, {
          d::settingsCard(QStringLiteral("card-habit-display"), QStringLiteral("Habit display"),
                          QStringLiteral("How many habits sit side by side on the Habits page."),
                          d::choiceList(habitDisplayChoices(), habitGridColumns, QStringLiteral("btn-habit-display-"))),
          d::settingsCard(QStringLiteral("card-habit-labels"), QStringLiteral("Habit labels"),
                          QStringLiteral("Show the habit name under each icon on the Habits page."),
                          labelsToggle),
          d::settingsCard(QStringLiteral("card-friend-display"), QStringLiteral("Friend habit display"),
                          QStringLiteral("How many habits sit side by side in each person's row on the Friends "
                                         "page. Fewer across draws bigger objects."),
                          d::choiceList(friendDisplayChoices(), friendGridColumns, QStringLiteral("btn-friend-display-"))),
      }).padding()))
      .background(palette::parchment().ignoresSafeArea())
      .navigationTitle(QStringLiteral("Settings"));
  // clang-format on
}

}  // namespace vantry
