// The rolling water amount: its text for in-between amounts, its digit runs,
// and the figure it shows part way through each roll.
#include "Art/WaterRollingText.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Testing.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;

TEST(WaterAmountText, TextForInBetweenAmounts) {
  struct Row {
    double milliliters;
    qint64 goal;
    const char *text;
  };
  // In these rows the amount keeps two decimals while the goal drops trailing zeros. The two
  // rounding steps matter for 4.5 ml: rounded straight to 10 ml it would read 0.00.
  const std::vector<Row> rows = {
      {1250, 2000, "1.25 of 2 L today"},
      {0, 2000, "0.00 of 2 L today"},
      {371.6, 2000, "0.37 of 2 L today"},  // to the nearest ml, then to 10 ml
      {4.5, 2500, "0.01 of 2.5 L today"},  // 4.5 → 5 ml → 0.01 L: halves away from zero
      {1000, 1999, "1.00 of 2 L today"},
  };
  for (const Row &row : rows)
    EXPECT_EQ(WaterAmountText::text(row.milliliters, row.goal, QStringLiteral(" today")), QString::fromUtf8(row.text))
        << row.milliliters;
}

TEST(FixedWidthDigitsText, RunsOfDigitsAndTheRest) {
  using Run = FixedWidthDigitsText::Run;
  // Neighbouring characters of the same sort share one run, so "25" stays whole, and the runs
  // joined in order give the text back.
  EXPECT_EQ(FixedWidthDigitsText::runs(QStringLiteral("1.25 of 2 L today")),
            (std::vector<Run>{{"1", true}, {".", false}, {"25", true}, {" of ", false}, {"2", true}, {" L today", false}}));
  // An empty text has no runs at all, not one empty run.
  EXPECT_TRUE(FixedWidthDigitsText::runs(QString()).empty());
  EXPECT_EQ(FixedWidthDigitsText::runs(QStringLiteral("½ L")), (std::vector<Run>{{"½", true}, {" L", false}}))
      << "any numeric character counts as a digit";
}

namespace {

// Holds the amount through a shared pointer, so a test can change it after the harness has taken
// its host. Writing through the pointer notifies nobody, which is why each change is followed by
// invalidate() and update().
struct Host : ui::Component<Host> {
  // An empty optional means that no amount is known; 0 would be a real amount.
  std::shared_ptr<std::optional<qint64>> amount;
  ui::View body() const {
    return WaterRollingText{{}, *amount, 2000, QStringLiteral(" today"), QStringLiteral("Not read yet")};
  }
};

QString shownText(ui::testing::Harness &h) {
  // The rolling figure is recognised by the end of its label, since its digits keep changing. The
  // placeholder may be found as a label or as plain text.
  const auto found = h.findAll([](const ui::testing::Element &e) {
    return e.label().endsWith(QStringLiteral(" today")) || e.label() == u"Not read yet" || e.text() == u"Not read yet";
  });
  // A null string equals none of the texts the tests expect, so a missing element fails those
  // comparisons.
  if (found.empty()) return {};
  return found.front().label().isEmpty() ? found.front().text() : found.front().label();
}

// The litres shown: the figure before " of ".
double litres(const QString &text) { return text.section(u' ', 0, 0).toDouble(); }

// The roll's figure `t` seconds in, as the timeline last drew it: no more than one
// frame (1/30 s) behind.
::testing::AssertionResult showsRollAt(const QString &text, double from, double to, const ui::Animation &a, double t) {
  const double shown = litres(text) * 1000;
  double lo = from + (to - from) * a.progress(t - 1.0 / 30), hi = from + (to - from) * a.progress(t);
  // A falling roll, such as 1800 to 500, has the smaller figure at the later moment, so the bounds
  // change places.
  if (lo > hi) std::swap(lo, hi);
  // The text shows steps of 10 ml, so it can be 5 ml off either way: 1.23 L stands for about 1225
  // to 1235 ml.
  if (shown >= lo - 5 && shown <= hi + 5) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text.toStdString() << " is not between " << lo << " and " << hi << " ml";
}

}  // namespace

TEST(WaterRollingText, RollsUpFromZeroThenToEachNewAmount) {
  auto amount = std::make_shared<std::optional<qint64>>(1250);
  ui::testing::Harness h(Host{{}, amount}, {400, 60});
  h.update();
  EXPECT_EQ(shownText(h), QStringLiteral("0.00 of 2 L today")) << "zero on screen first";
  ASSERT_TRUE(vantry_test::deliverPostedEvents());  // the roll starts on the next turn
  h.update();
  const ui::Animation first = ui::Animation::easeOut(1.15);
  double t = 0;
  // The checks fall at 0.2, 0.575 and 0.875 s, all inside the 1.15 s roll.
  for (double step : {0.2, 0.375, 0.3}) {
    h.advance(step);
    t += step;
    EXPECT_TRUE(showsRollAt(shownText(h), 0, 1250, first, t)) << "mid-roll at " << t << " s";
  }
  // Now 1.875 s in, past the end of the curve, so the exact amount must stand.
  h.advance(1.0);
  EXPECT_EQ(shownText(h), QStringLiteral("1.25 of 2 L today"));

  *amount = 1800;
  h.host().invalidate();
  h.update();
  const ui::Animation update = ui::Animation::easeInOut(0.65);
  h.advance(0.3);
  EXPECT_TRUE(showsRollAt(shownText(h), 1250, 1800, update, 0.3)) << "a later change rolls with the update curve";
  // 0.8 s in all, past the 0.65 s of the update curve.
  h.advance(0.5);
  EXPECT_EQ(shownText(h), QStringLiteral("1.80 of 2 L today"));

  *amount = std::nullopt;
  h.host().invalidate();
  h.update();
  EXPECT_EQ(shownText(h), QStringLiteral("Not read yet"));
  *amount = 500;
  h.host().invalidate();
  h.update();
  // Half of the 0.65 s roll. The placeholder in between did not reset the starting point: the
  // figure falls from 1800 rather than rising from 0.
  h.advance(0.325);
  EXPECT_TRUE(showsRollAt(shownText(h), 1800, 500, update, 0.325)) << "from the last amount shown";
}

TEST(WaterRollingText, WithoutAnAmountShowsThePlaceholderAndAFirstAmountAtOnce) {
  auto amount = std::make_shared<std::optional<qint64>>(std::nullopt);
  ui::testing::Harness h(Host{{}, amount}, {400, 60});
  h.update();
  // Lets the turn on which a first roll would start go by without an amount, so the 900 below
  // reaches a view that is already on screen.
  ASSERT_TRUE(vantry_test::deliverPostedEvents());
  h.update();
  EXPECT_EQ(shownText(h), QStringLiteral("Not read yet"));
  *amount = 900;
  h.host().invalidate();
  h.update();
  // Far too short for a roll to finish, so a figure still on its way would read less than 0.90.
  h.advance(0.1);
  EXPECT_EQ(shownText(h), QStringLiteral("0.90 of 2 L today")) << "nothing to roll from";
}
