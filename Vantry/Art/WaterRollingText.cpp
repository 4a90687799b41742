#include "WaterRollingText.h"

#include "Art/ClayHabitIcon.h"
#include "Kit/LitersOfGoal.h"

#include "platform/core/Async.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <cmath>

namespace vantry {
namespace water_text_detail {

// The displayed amount: rolling from `from` to `to` along `animation` since `start`
// (UI clock seconds); at rest once the animation has run.
struct Roll {
  double from = 0, to = 0, start = 0;
  std::optional<ui::Animation> animation;
  double valueAt(double now) const {
    if (!animation || animation->isFinished(now - start)) return to;
    return from + (to - from) * animation->progress(now - start);
  }
  bool isRolling(double now) const { return animation && !animation->isFinished(now - start); }
  bool operator==(const Roll &) const = default;
};

// Rolls the shown amount to `amount`: from zero (or nothing) with the first fill, else with the update.
void rollTo(const ui::State<std::optional<Roll>> &shown, double amount) {
  const double now = ui::clock::now();
  const std::optional<Roll> last = *shown;
  const bool first = !last || last->to == 0;
  const double from = last ? last->valueAt(now) : amount;
  const Roll roll{from, amount, now, first ? waterFirstFillAnimation() : waterChangeAnimation()};
  shown = std::optional<Roll>(roll);
  // At rest the figure stands still: the timeline that drew the roll goes.
  ui::clock::schedule(now + roll.animation->totalDuration(), [shown, roll] {
    if (*shown == std::optional<Roll>(roll)) shown = std::optional<Roll>(Roll{roll.to, roll.to, roll.start, std::nullopt});
  });
}

}  // namespace water_text_detail

QString WaterAmountText::text(double milliliters, qint64 goalMilliliters, const QString &suffix) {
  const qint64 done = std::isfinite(milliliters) ? qint64(std::llround(milliliters)) : 0;
  return formatLitersOfGoal(done, goalMilliliters, true) + suffix;
}

ui::View WaterAmountText::body() const { return FixedWidthDigitsText{{}, text(milliliters, goalMilliliters, suffix)}; }

std::vector<FixedWidthDigitsText::Run> FixedWidthDigitsText::runs(const QString &text) {
  std::vector<Run> out;
  for (const QChar ch : text) {
    const bool digit = ch.isNumber();
    if (out.empty() || out.back().isDigits != digit) out.push_back({QString(), digit});
    out.back().text += ch;
  }
  return out;
}

ui::View FixedWidthDigitsText::body() const {
  // Each digit's cell is as wide as the widest digit: the ten digits lie hidden under it.
  static const std::vector<QString> digits = [] {
    std::vector<QString> all;
    for (char d = '0'; d <= '9'; ++d) all.push_back(QString(QChar(d)));
    return all;
  }();
  ui::Views row;
  for (const Run &run : runs(text)) {
    if (!run.isDigits) {
      row.push_back(ui::Text(run.text));
      continue;
    }
    for (const QChar ch : run.text) {
      ui::Views cell;
      for (const QString &d : digits) cell.push_back(ui::Text(d).hidden());
      cell.push_back(ui::Text(QString(ch)));
      row.push_back(ui::ZStack(std::move(cell)));
    }
  }
  return ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(row))
      .monospacedDigit()
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(text);
}

ui::View WaterRollingText::body(ui::Context &ctx) const {
  namespace d = water_text_detail;
  const ui::State<std::optional<d::Roll>> shown = ctx.state<std::optional<d::Roll>>(std::nullopt);
  const std::optional<qint64> amount = milliliters;
  ui::View content;
  if (!amount || !*shown) {
    content = ui::Text(placeholder);
  } else {
    const d::Roll roll = **shown;
    const qint64 goal = goalMilliliters;
    const QString end = suffix;
    const auto at = [roll, goal, end] { return WaterAmountText{{}, roll.valueAt(ui::clock::now()), goal, end}; };
    content = roll.isRolling(ui::clock::now())
                  ? ui::View(ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30),
                                              [at](const ui::TimelineContext &) { return ui::View(at()); }))
                  : ui::View(at());
  }
  // The reactions sit on a container that stays while the content changes kind.
  return ui::ZStack({std::move(content)})
      .onAppear([shown, amount] {
        if (!amount) return;
        if (!*shown) shown = std::optional<d::Roll>(d::Roll{0, 0, ui::clock::now(), std::nullopt});
        // The zero is on screen first; the roll starts on the next turn.
        platform::onMain([shown, amount] { d::rollTo(shown, double(*amount)); });
      })
      .onChange(amount, [shown](const std::optional<qint64> &, const std::optional<qint64> &now) {
        if (now) d::rollTo(shown, double(*now));
      });
}

}  // namespace vantry
