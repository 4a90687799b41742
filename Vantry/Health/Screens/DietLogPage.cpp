/*
 * Shows today's diet totals and meals, and a form whose numbers are set by hand or estimated from
 * the description. The form lives in one PageState, while totals and list come from DietLogStore.
 * An estimate passes through startEstimate, estimate and applyEstimate, with isEstimating holding
 * off a second one. Saving writes to the store first, then credits the habit and resets the form.
 * The two paths can overlap, and mealNumber, raised by each save, tells a late answer from a
 * current one.
 */
#include "DietLogPage.h"

#include "Health/DietLogStore.h"
#include "Health/MealEstimate.h"

#include "AIChat/OpenRouterClient.h"
#include "Account/AuthManager.h"
#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Kit/AccentRed.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Async.h"
#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QCoroTask>

#include <algorithm>

namespace vantry {
namespace diet_log_detail {

// The whole form as one value, so a single mutate changes fields that belong together, such as the
// numbers and the flag that says where they came from. The defaults are what the form offers
// before the first estimate or button press.
struct PageState {
  QString mealText;
  qint64 calories = 400;
  qint64 proteinGrams = 20;
  qint64 carbsGrams = 40;
  qint64 fatGrams = 15;
  bool isEstimating = false;
  // True from a successful estimate until a number is changed by button or the meal is saved; save
  // copies it into the meal, where it brings up the "Estimated" label.
  bool numbersAreEstimated = false;
  std::optional<QString> statusLine;
  // Chooses the colour of statusLine, so the two are set together through setStatus.
  bool lastActionFailed = false;
  // Counts saves: an estimate started before a save answers a meal that is gone.
  int mealNumber = 0;
  bool operator==(const PageState &) const = default;
};

// Describes one adjustable number. The member pointer says which PageState field the row reads and
// writes, which lets numberRow serve all of them without a case for each.
struct NumberRow {
  const char *label;
  qint64 PageState::*value;
  qint64 minimum, maximum, step;
  const char *unit;
  const char *identifier;
};

// The order here is the order on the page. Minimum, maximum and step apply to the buttons alone;
// applyEstimate stores its numbers without consulting them.
constexpr NumberRow kRows[] = {
    {"Calories", &PageState::calories, 0, 3000, 10, " kcal", "diet-calories"},
    {"Protein", &PageState::proteinGrams, 0, 300, 1, " g", "diet-protein"},
    {"Carbs", &PageState::carbsGrams, 0, 300, 1, " g", "diet-carbs"},
    {"Fat", &PageState::fatGrams, 0, 300, 1, " g", "diet-fat"},
};

// The colour is built on the first call and then kept, so it does not depend on the order in which
// static objects of different source files are initialised.
const ui::Color &pageColor() {
  static const ui::Color c = colorFromHex(u"C9C6BC");
  return c;
}
const ui::Color &cardColor() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}
const ui::Color &ink() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}

// Looked up at each use rather than stored in the page, so a save or delete goes to whoever is
// signed in at that moment. Without a user id the result is an empty string.
QString currentUser() { return AuthManager::shared().currentUserId.get().value_or(QString()); }

void setStatus(PageState &s, QString text, bool failed) {
  s.statusLine = std::move(text);
  s.lastActionFailed = failed;
}

// Works on a snapshot of the form and returns without a message when the text is blank. The order
// matters: the store must accept the meal before the habit is credited, and the form is cleared
// last, so a failed save leaves everything typed in place for another try.
void save(ui::State<PageState> state) {
  const PageState s = *state;
  const QString text = trimmedWhitespaceAndNewlines(s.mealText);
  if (text.isEmpty()) return;
  DietMeal meal;
  meal.at = platform::Date::now();
  meal.text = text;
  meal.calories = s.calories;
  meal.proteinGrams = s.proteinGrams;
  meal.carbsGrams = s.carbsGrams;
  meal.fatGrams = s.fatGrams;
  meal.estimated = s.numbersAreEstimated;
  DietLogStore &store = DietLogStore::shared();
  // A meal that did not reach the log is not reported as logged and credits nothing.
  if (!store.addMeal(meal, currentUser())) {
    state.mutate([](PageState &p) {
      setStatus(p, QStringLiteral("Couldn't save this meal, so nothing was logged. Try again."), true);
    });
    return;
  }
  // Logging works without a diet habit; there is then nothing to credit.
  if (const std::optional<UserHabit> diet = HabitController::shared().dietHabit())
    HabitController::shared().recordDietMeal(meal, diet->id);
  // Read after the add, because the message needs a count that includes this meal: a count of 1
  // means it was the first today.
  const DietTotals today = DietLogStore::totalCalories(store.todayMeals());
  state.mutate([&today](PageState &p) {
    setStatus(p,
              today.mealCount == 1 ? QStringLiteral("Logged \u2014 that's the day earned.")
                                   : QStringLiteral("Logged \u2014 %1 meals, %2 kcal today.")
                                         .arg(today.mealCount)
                                         .arg(today.calories),
              false);
    // Clears the text and the estimate flag but leaves the four numbers as they are. Raising
    // mealNumber in the same change makes an estimate still under way count as outdated from here
    // on.
    p.mealText.clear();
    p.numbersAreEstimated = false;
    ++p.mealNumber;
  });
}

// Ends an estimate, whether it worked or not. Numbers, flag and status change in one mutate, so
// the page never shows new numbers without their "Estimated" state.
void applyEstimate(ui::State<PageState> state, int mealNumber, const platform::Result<MealEstimate> &result) {
  state.mutate([&](PageState &p) {
    // Cleared before the check below, because an outdated answer also ends the wait; returning
    // first would leave the button disabled for good.
    p.isEstimating = false;
    // The meal it was asked for has been saved: its numbers must not land on the next one.
    if (p.mealNumber != mealNumber) return;
    if (!result.ok()) {
      setStatus(p, result.error().localizedDescription(), true);
      return;
    }
    const MealEstimate &e = result.value();
    p.calories = e.calories;
    p.proteinGrams = e.proteinGrams;
    p.carbsGrams = e.carbsGrams;
    p.fatGrams = e.fatGrams;
    p.numbersAreEstimated = true;
    setStatus(p, QStringLiteral("Estimated %1 kcal \u2014 check the numbers, then log the meal.").arg(e.calories),
              false);
  });
}

// Takes its parameters by value because a coroutine outlives the call that started it, and
// references to the caller's locals would dangle after the first co_await.
QCoro::Task<> estimate(ui::State<PageState> state, QString text, double timeoutSeconds) {
  // Noted before the first co_await, so a save made while the key is still loading already counts
  // as a newer meal.
  const int mealNumber = state->mealNumber;
  // The keyring blocks, so the key is read off the UI thread while the button waits.
  const QString key = co_await OpenRouterClient::loadAPIKey();
  if (key.isEmpty()) {
    state.mutate([](PageState &p) {
      // This exit does not pass through applyEstimate, so it has to release the button itself.
      p.isEstimating = false;
      setStatus(p,
                QStringLiteral("No OpenRouter API key in the keyring yet: store it with the secret-tool command in "
                               "Vantry's README (account openrouter_api_key) \u2014 or just enter the values by hand."),
                true);
    });
    co_return;
  }
  const QString model = OpenRouterClient::selectedModel();
  // Converts to whole milliseconds and drops any remainder: 1.5 s becomes 1500.
  const int timeoutMs = int(timeoutSeconds * 1000);
  const platform::Result<MealEstimate> result = co_await estimateMealNutrition(text, key, model, timeoutMs);
  applyEstimate(state, mealNumber, result);
}

void startEstimate(ui::State<PageState> state, double timeoutSeconds) {
  const QString text = trimmedWhitespaceAndNewlines(state->mealText);
  // Repeats the button's own disabled conditions, so a press that arrives before the page has
  // redrawn cannot start a second request.
  if (text.isEmpty() || state->isEstimating) return;
  // Set before the coroutine starts, so the flag is up for the whole time it runs and its later
  // reset cannot be overwritten from here.
  state.mutate([](PageState &p) { p.isEstimating = true; });
  platform::detach(estimate(state, text, timeoutSeconds));
}

ui::View roundButton(const char *symbol, std::function<void()> action, const QString &identifier) {
  return ui::Button(std::move(action), ui::Image::system(QString::fromLatin1(symbol))
                                           .foregroundColor(ink())
                                           .frame(32, 32)
                                           .background(ui::Circle().fill(pageColor())))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(identifier);
}

// Draws one number between its minus and plus buttons, which share one lambda and differ in the
// sign of the step. The row's identifier names the value, and "-minus" or "-plus" is added for the
// buttons, as in "diet-calories-minus".
ui::View numberRow(ui::State<PageState> state, const NumberRow &row) {
  const qint64 value = (*state).*(row.value);
  // Captures state and row by value, since the buttons call it after this function has returned.
  auto change = [state, row](qint64 delta) {
    state.mutate([&row, delta](PageState &p) {
      // Each press bounds only its own direction: an estimate above the range steps down from where it is.
      qint64 &v = p.*(row.value);
      // With a calorie step of 10, an estimate of 3500 steps down to 3490 rather than jumping to
      // 3000. Near the lower end 5 goes to 0, not to -5. Values are not rounded to the step, so
      // 395 goes up to 405.
      v = delta < 0 ? std::max(row.minimum, v + delta) : std::min(row.maximum, v + delta);
      // One press makes the whole set count as entered by hand, including the numbers that were
      // not touched.
      p.numbersAreEstimated = false;
    });
  };
  const QString id = QString::fromLatin1(row.identifier);
  return ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                    {ui::Text(QString::fromLatin1(row.label)).font(ui::Font::subheadline()).foregroundColor(ink()),
                     ui::Spacer(),
                     roundButton("minus", [change, row] { change(-row.step); }, id + QStringLiteral("-minus")),
                     ui::Text(QString::number(value) + QString::fromLatin1(row.unit))
                         .font(ui::Font::subheadline().bold().monospacedDigit())
                         .frame(ui::FrameLimits{.minWidth = 80})
                         .accessibilityIdentifier(id),
                     roundButton("plus", [change, row] { change(row.step); }, id + QStringLiteral("-plus"))});
}

ui::View macroColumn(qint64 grams, const char *label, const ui::Color &accent) {
  return ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                    {ui::Text(QStringLiteral("%1 g").arg(grams))
                         .font(ui::Font::title3().bold().monospacedDigit())
                         .foregroundColor(accent),
                     ui::Text(QString::fromLatin1(label))
                         .font(ui::Font::caption())
                         .foregroundStyle(ui::ShapeStyle::secondary())});
}

ui::View totalsCard(const DietTotals &t, const ui::Color &accent) {
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {ui::Text(QString::number(t.calories))
                         .font(ui::Font::system(76, ui::Font::Weight::bold, ui::Font::Design::rounded).monospacedDigit())
                         .foregroundColor(accent)
                         .accessibilityIdentifier(QStringLiteral("diet-today-calories")),
                     ui::Text(t.mealCount == 1 ? QStringLiteral("1 meal today")
                                               : QStringLiteral("%1 meals today").arg(t.mealCount))
                         .font(ui::Font::headline())
                         .foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::HStack(ui::VerticalAlignment::center(), 16.0,
                                {macroColumn(t.proteinGrams, "Protein", accent), macroColumn(t.carbsGrams, "Carbs", accent),
                                 macroColumn(t.fatGrams, "Fat", accent)})
                         .padding(ui::Edge::top, 4)})
      .frameMaxWidth()
      .padding(ui::Edges::vertical(), 24)
      .background(ui::RoundedRectangle(24).fill(cardColor()));
}

// The delete button keeps its own copy of the meal, because it is pressed long after this call and
// the list it came from may have been replaced by then.
ui::View mealRow(const DietMeal &meal, const ui::Color &accent) {
  const QString numbers = QStringLiteral("%1 kcal \u00B7 P %2 \u00B7 C %3 \u00B7 F %4 g")
                              .arg(meal.calories)
                              .arg(meal.proteinGrams)
                              .arg(meal.carbsGrams)
                              .arg(meal.fatGrams);
  return ui::HStack(
             ui::VerticalAlignment::top(), 12.0,
             {ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                         {ui::Text(meal.text)
                              .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                              .foregroundColor(ink()),
                          ui::Text(numbers)
                              .font(ui::Font::caption().monospacedDigit())
                              .foregroundStyle(ui::ShapeStyle::secondary()),
                          ui::when(meal.estimated,
                                   [&accent] {
                                     // Uses accent by reference, which holds as long as ui::when
                                     // runs the lambda before mealRow returns.
                                     return ui::Text(QStringLiteral("Estimated"))
                                         .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                                         .foregroundColor(accent);
                                   })}),
              ui::Spacer(),
              ui::Button([meal] { DietLogStore::shared().deleteMeal(meal, currentUser()); },
                         ui::Image::system(QStringLiteral("trash")).foregroundStyle(ui::ShapeStyle::secondary()))
                  .buttonStyle(VTHapticButtonStyle::plainTap())
                  .accessibilityIdentifier(QStringLiteral("diet-delete-") + platform::json::uuidText(meal.id))})
      .padding(12)
      .background(ui::RoundedRectangle(16).fill(cardColor()));
}

// Rows are keyed by meal id rather than position, so deleting one meal does not pass its row's
// identity to the next. The row builder copies accent so as not to depend on this call's argument.
ui::View todaysMeals(const std::vector<DietMeal> &meals, const ui::Color &accent) {
  return ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                    {ui::Text(QStringLiteral("Today's meals"))
                         .font(ui::Font::headline())
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading()),
                     ui::ForEach(
                         meals, [](const DietMeal &m) { return m.id; },
                         [accent](const DietMeal &m) { return mealRow(m, accent); })});
}

// Builds the form from a snapshot of the state, while the text field writes straight into mealText
// through its binding. The trimmed text decides whether the buttons work, so a description of
// nothing but spaces counts as blank, just as it does in save and startEstimate.
ui::View logCard(ui::State<PageState> state, const ui::Color &accent, double timeoutSeconds) {
  const PageState s = *state;
  const bool blank = trimmedWhitespaceAndNewlines(s.mealText).isEmpty();
  ui::Views parts{
      ui::Text(QStringLiteral("Log a meal")).font(ui::Font::headline()).frameMaxWidth(ui::infinity, ui::Alignment::leading()),
      ui::TextField(QString(), state.binding().member(&PageState::mealText), ui::Axis::vertical,
                    QStringLiteral("What did you eat?"))
          .lineLimit(1, 3)
          .textFieldStyle(ui::TextFieldStyle::roundedBorder)
          .accessibilityIdentifier(QStringLiteral("diet-meal-text")),
      ui::Button([state, timeoutSeconds] { startEstimate(state, timeoutSeconds); },
                 ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                            {ui::either(s.isEstimating, ui::View(ui::ProgressView().controlSize(ui::ControlSize::small)),
                                        ui::View(ui::Image::system(QStringLiteral("sparkles")))),
                             ui::Text(QStringLiteral("Estimate from description"))})
                     .font(ui::Font::subheadline().bold())
                     .foregroundColor(accent))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .disabled(s.isEstimating || blank)
          .accessibilityIdentifier(QStringLiteral("diet-estimate"))};
  for (const NumberRow &row : kRows) parts.push_back(numberRow(state, row));
  // Stays enabled during an estimate, so a meal can be logged without waiting for the answer;
  // mealNumber then keeps that answer off the next meal.
  parts.push_back(ui::Button([state] { save(state); },
                             ui::Text(QStringLiteral("Log meal"))
                                 .font(ui::Font::headline())
                                 .foregroundColor(ui::Color::white())
                                 .frameMaxWidth()
                                 .frame(std::nullopt, 52)
                                 .background(ui::Capsule().fill(accent)))
                      .buttonStyle(VTHapticButtonStyle::plainTap())
                      .disabled(blank)
                      .accessibilityIdentifier(QStringLiteral("diet-save")));
  return ui::VStack(ui::HorizontalAlignment::center(), 12.0, std::move(parts))
      .padding(16)
      .background(ui::RoundedRectangle(20).fill(cardColor()));
}

}  // namespace diet_log_detail

ui::View DietLogPage::body(ui::Context &ctx) const {
  namespace d = diet_log_detail;
  const ui::State<d::PageState> state = ctx.state(d::PageState{});
  // Observing the store and the habit controller redraws the page when either changes, which is
  // how a logged or deleted meal reaches the totals without being copied into PageState.
  DietLogStore &store = ctx.observe(DietLogStore::shared());
  const HabitController &controller = ctx.observe(HabitController::shared());
  const std::optional<UserHabit> diet = controller.dietHabit();
  // The page takes the diet habit's own colour and falls back to a fixed one when no such habit
  // exists.
  const ui::Color accent = colorFromHex(diet ? QStringView(diet->color) : QStringView(u"A85541"));
  // Read once per redraw and used for both the totals card and the list, so the two agree.
  const std::vector<DietMeal> today = store.todayMeals();
  const d::PageState s = *state;

  return ui::ScrollView(
             ui::verticalAxis, true,
             ui::VStack(
                 ui::HorizontalAlignment::center(), 24.0,
                 {d::totalsCard(DietLogStore::totalCalories(today), accent),
                  ui::when(!today.empty(), [&] { return d::todaysMeals(today, accent); }),
                  d::logCard(state, accent, estimateTimeoutSeconds),
                  ui::when(s.statusLine.has_value(),
                           [&s] {
                             return ui::Text(*s.statusLine)
                                 .font(ui::Font::footnote())
                                 .foregroundColor(s.lastActionFailed ? accentRed() : ui::Color::secondary())
                                 .multilineTextAlignment(ui::TextAlignment::center)
                                 .frameMaxWidth()
                                 .accessibilityIdentifier(QStringLiteral("diet-log-status"));
                           }),
                  ui::Text(QStringLiteral("Estimates are the model's best guess \u2014 check them before saving. Exact "
                                          "values you enter are kept as-is."))
                      .font(ui::Font::caption())
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .padding(ui::Edges::horizontal(), 8)})
                 .padding(20))
      .background(ui::View(d::pageColor()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Log Diet"))
      .onAppear([] {
        // The store is shared, so it is told the current user and loaded for that user each time
        // the page appears, rather than relying on what an earlier screen left in it.
        DietLogStore &store = DietLogStore::shared();
        const QString user = d::currentUser();
        store.currentUserId = user;
        store.loadForUser(user);
      });
}

}  // namespace vantry
