/*
 * Draws the protein logging page and carries a tapped amount to the health store and back. A tap
 * runs logAmount, which writes the grams; a confirmed write runs refreshToday, which reads the
 * day's total, hands it to the habit controller and then puts it in PageState. The total on screen
 * therefore comes from a reading and is not added up here. The sections are free functions that
 * take a snapshot of PageState to draw from, a State handle for their button actions, or both,
 * while goal and accent colour come from the controller's protein habit.
 */
#include "ProteinLogPage.h"

#include "Habits/HealthProteinReader.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Kit/AccentRed.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {
namespace protein_log_detail {

struct PageState {
  // Empty until a reading arrives, which is not the same as 0: empty draws a dash, while a reading
  // of 0 draws "0".
  std::optional<qint64> todayGrams;
  int customGrams = ProteinLogPage::kCustomStart;
  // Nothing in this page turns it back to false, so the stepper stays open for as long as this
  // state lives.
  bool showCustom = false;
  // Set by a failed write and cleared by the next stored one; while empty, no status text is
  // drawn.
  std::optional<QString> statusLine;
  // Changes together with statusLine and picks the colour of that text.
  bool lastLogFailed = false;
  bool operator==(const PageState &) const = default;
};

// The static is parsed from hex on the first call and then reused, so the returned reference stays
// valid after the call.
const ui::Color &pageColor() {
  static const ui::Color c = colorFromHex(u"C9C6BC");
  return c;
}
const ui::Color &cardColor() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}

// Asks the health store for today's total. Only a reading reaches the habit
// controller: without one, handing on 0 would wipe protein logged elsewhere.
void refreshToday(ui::State<PageState> state) {
  HealthProteinReader::shared().readTodayProteinGrams([state](std::optional<int> grams) mutable {
    // Returning here also leaves the last total on screen, so a failed reading does not replace a
    // known number with a dash.
    if (!grams) return;
    HabitController::shared().applyProteinGrams(*grams);
    state.mutate([&grams](PageState &s) { s.todayGrams = *grams; });
  });
}

// Nothing on the page changes until the store answers. A failed write touches only the two status
// fields, so the total and the controller keep their values.
void logAmount(ui::State<PageState> state, int grams) {
  HealthProteinReader::shared().writeProteinGrams(grams, [state](bool stored) mutable {
    if (stored) {
      // The old failure text is cleared before the new reading, so it goes away even if that
      // reading yields no total.
      state.mutate([](PageState &s) {
        s.lastLogFailed = false;
        s.statusLine.reset();
      });
      // Reads the total again instead of adding grams to it, so that entries from elsewhere count
      // too. With 40 shown, a tap on 25 and 10 logged elsewhere, the page shows 75, not 65.
      refreshToday(state);
      return;
    }
    state.mutate([](PageState &s) {
      s.lastLogFailed = true;
      s.statusLine = QStringLiteral("Not stored: this computer has no health store.");
    });
  });
}

// The circle is filled with the page colour so that it stands out on the card-coloured panel of
// customSection.
ui::View circleButton(const char *symbol, std::function<void()> action) {
  return ui::Button(std::move(action),
                    ui::Image::system(QString::fromLatin1(symbol))
                        .font(ui::Font::title3().bold())
                        .foregroundColor(colorFromHex(u"000000"))
                        .frame(44, 44)
                        .background(ui::Circle().fill(pageColor())))
      .buttonStyle(VTHapticButtonStyle::plainTap());
}

ui::View totalCard(const PageState &s, qint64 goal, const ui::Color &accent) {
  const QString total = s.todayGrams ? QString::number(*s.todayGrams) : QStringLiteral("\u2014");
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {ui::Text(total)
                         .font(ui::Font::system(76, ui::Font::Weight::bold, ui::Font::Design::rounded).monospacedDigit())
                         .foregroundColor(accent)
                         .accessibilityIdentifier(QStringLiteral("protein-today-total")),
                     ui::Text(QStringLiteral("of %1 g today").arg(goal))
                         .font(ui::Font::headline())
                         .foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::ProgressView(ProteinLogPage::progressFraction(s.todayGrams, goal), 1.0)
                         .tint(accent)
                         .padding(ui::Edges::horizontal(), 24)
                         .padding(ui::Edge::top, 4)})
      .frameMaxWidth()
      .padding(ui::Edges::vertical(), 24)
      .background(ui::RoundedRectangle(24).fill(cardColor()));
}

ui::View quickAdd(ui::State<PageState> state, const ui::Color &accent) {
  ui::Views buttons;
  // Each action captures its own grams by value, because the loop variable is gone by the time a
  // button is tapped. The amount also ends the accessibility identifier, so amounts must differ
  // for identifiers to be unique.
  for (const int grams : ProteinLogPage::kQuickAmounts) {
    buttons.push_back(ui::Button([state, grams] { logAmount(state, grams); },
                                 ui::Text(QStringLiteral("+%1 g").arg(grams))
                                     .font(ui::Font::title3().bold())
                                     .foregroundColor(accent)
                                     .frameMaxWidth()
                                     .frame(std::nullopt, 56)
                                     .background(ui::RoundedRectangle(16).fill(accent.opacity(0.12))))
                          .buttonStyle(VTHapticButtonStyle::plainTap())
                          .accessibilityIdentifier(QStringLiteral("protein-add-%1").arg(grams)));
  }
  // The same flexible column is used three times, so the buttons share the width in rows of three
  // and a fourth amount would start a new row.
  const ui::GridItem column = ui::GridItem::flexible(10, ui::infinity, 12);
  return ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                    {ui::Text(QStringLiteral("Add protein"))
                         .font(ui::Font::headline())
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading()),
                     ui::LazyVGrid({column, column, column}, ui::HorizontalAlignment::center(), 12.0, std::move(buttons))});
}

// Shows either the link that opens the stepper or the stepper itself, depending on showCustom.
ui::View customSection(ui::State<PageState> state, const PageState &s, const ui::Color &accent) {
  if (!s.showCustom) {
    return ui::Button(
               [state] {
                 ui::withAnimation(ui::Animation::easeOut(0.2), [&] { state.mutate([](PageState &p) { p.showCustom = true; }); });
               },
               ui::Text(QStringLiteral("Another amount")).font(ui::Font::subheadline().bold()).foregroundColor(accent))
        .buttonStyle(VTHapticButtonStyle::plainTap())
        .accessibilityIdentifier(QStringLiteral("protein-another-amount"));
  }
  // Works on the current state inside mutate, not on the snapshot s, so two quick taps both count.
  // The clamp cuts a step short at the limits: with a maximum of 200, say, a step of 10 from 195
  // gives 200.
  auto step = [state](int delta) {
    state.mutate([delta](PageState &p) {
      p.customGrams = std::clamp(p.customGrams + delta, ProteinLogPage::kCustomMinimum, ProteinLogPage::kCustomMaximum);
    });
  };
  // Taken once for the number, the button label and the logged amount, so the button logs exactly
  // what its label says.
  const int grams = s.customGrams;
  return ui::VStack(
             ui::HorizontalAlignment::center(), 12.0,
             {ui::HStack(ui::VerticalAlignment::center(), 24.0,
                         {circleButton("minus", [step] { step(-ProteinLogPage::kCustomStep); })
                              .accessibilityIdentifier(QStringLiteral("protein-custom-minus")),
                          ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                                     {ui::Text(QString::number(grams))
                                          .font(ui::Font::system(44, ui::Font::Weight::bold, ui::Font::Design::rounded)
                                                    .monospacedDigit())
                                          .accessibilityIdentifier(QStringLiteral("protein-custom-grams")),
                                      ui::Text(QStringLiteral("grams"))
                                          .font(ui::Font::subheadline())
                                          .foregroundStyle(ui::ShapeStyle::secondary())}),
                          circleButton("plus", [step] { step(ProteinLogPage::kCustomStep); })
                              .accessibilityIdentifier(QStringLiteral("protein-custom-plus"))}),
              ui::Button([state, grams] { logAmount(state, grams); },
                         ui::Text(QStringLiteral("Add %1 g").arg(grams))
                             .font(ui::Font::headline())
                             .foregroundColor(ui::Color::white())
                             .frameMaxWidth()
                             .frame(std::nullopt, 52)
                             .background(ui::Capsule().fill(accent)))
                  .buttonStyle(VTHapticButtonStyle::plainTap())
                  .accessibilityIdentifier(QStringLiteral("protein-add-custom"))})
      .padding(16)
      .background(ui::RoundedRectangle(20).fill(cardColor()));
}

}  // namespace protein_log_detail

// Share of the goal for the progress bar, from 0 to 1: 60 of 120 gives 0.5, and 150 of 120 is held
// at 1. No reading gives 0, as does a goal below 1, which also keeps the division away from zero.
// The casts matter, since 60 / 120 in integers would be 0.
double ProteinLogPage::progressFraction(std::optional<qint64> todayGrams, qint64 goal) {
  if (!todayGrams || goal < 1) return 0;
  return std::clamp(double(*todayGrams) / double(goal), 0.0, 1.0);
}

ui::View ProteinLogPage::body(ui::Context &ctx) const {
  namespace d = protein_log_detail;
  const ui::State<d::PageState> state = ctx.state(d::PageState{});
  // Observing the controller, not just reading it, ties this page to changes in the habit, such as
  // a new goal or colour.
  HabitController &controller = ctx.observe(HabitController::shared());
  const std::optional<UserHabit> habit = controller.proteinHabit();
  // The fallback goal serves two cases: there is no protein habit, or its configValue does not
  // parse as grams.
  const qint64 goal = habit ? parseProteinGrams(habit->configValue).value_or(kFallbackGoal) : kFallbackGoal;
  const ui::Color accent = colorFromHex(habit ? QStringView(habit->color) : QStringView(u"A85541"));
  // One copy for the whole pass, so the card, the stepper and the status text agree. Button
  // actions get the state handle instead, because they run later.
  const d::PageState s = *state;

  // The condition guards the dereference of statusLine inside the builder; keep the two together.
  ui::View status = ui::when(s.statusLine.has_value(), [&s] {
    return ui::Text(*s.statusLine)
        .font(ui::Font::footnote())
        .foregroundColor(s.lastLogFailed ? accentRed() : ui::Color::secondary())
        .multilineTextAlignment(ui::TextAlignment::center)
        .frameMaxWidth()
        .accessibilityIdentifier(QStringLiteral("protein-log-status"));
  });
  // The reading starts in onAppear, so the first draw shows a dash and an empty bar until the
  // store answers. Appearing again reads again.
  return ui::ScrollView(
             ui::verticalAxis, true,
             ui::VStack(ui::HorizontalAlignment::center(), 24.0,
                        {d::totalCard(s, goal, accent), d::quickAdd(state, accent), d::customSection(state, s, accent),
                         status,
                         ui::Text(QStringLiteral("Amounts are not stored: this computer has no health store."))
                             .font(ui::Font::caption())
                             .foregroundStyle(ui::ShapeStyle::secondary())
                             .multilineTextAlignment(ui::TextAlignment::center)
                             .padding(ui::Edges::horizontal(), 8)})
                 .padding(20))
      .background(ui::View(d::pageColor()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Log Protein"))
      .onAppear([state] { d::refreshToday(state); });
}

}  // namespace vantry
