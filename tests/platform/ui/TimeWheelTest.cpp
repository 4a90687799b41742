// The hour-and-minute wheels: pointer, keyboard and screen reader move the
// bound time within its day; 12-hour locales add an AM/PM wheel.
#include <gtest/gtest.h>

#include <QLocale>
#include <functional>

#include "TestViews.h"
#include "platform/core/Calendar.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TimeWheel.h"
#include "support/ReferenceImages.h"

namespace timewheel_test {

using platform::Date;
using ui::testing::Harness;

Date at(int h, int mi) { return *platform::Calendar::date(2026, 5, 4, h, mi); }

struct WheelScreen : ui::Component<WheelScreen> {
  Date initial;
  Date *seen;
  ui::View body(ui::Context &ctx) const {
    auto date = ctx.state(initial);
    *seen = *date;
    return ui::DatePicker(QStringLiteral("Alarm"), date.binding(), ui::DatePickerComponents::hourAndMinute())
        .datePickerStyle(ui::DatePickerStyle::wheel);
  }
};

// The locale for one test; the default comes back after it.
struct LocaleScope {
  explicit LocaleScope(const char *name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
  ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

struct Step {
  const char *name;
  std::function<void()> act;
  Date expected;
};

void run(const std::vector<Step> &steps, const Date &value) {
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(value, s.expected) << platform::Iso8601::format(value).toStdString();
  }
}

TEST(TimeWheel, TwentyFourHoursByPointerKeyboardAndScreenReader) {
  Date value;
  Harness h(WheelScreen{{}, at(9, 30), &value}, {300, 240});
  const auto hour = [&] { return h.findLabel(QStringLiteral("Hour")); };
  const auto minute = [&] { return h.findLabel(QStringLiteral("Minute")); };
  ASSERT_TRUE(hour().exists()) << h.dump().toStdString();
  EXPECT_EQ(hour().value(), QStringLiteral("09"));
  EXPECT_TRUE(hour().hasTrait(ui::AccessibilityTrait::adjustable));
  EXPECT_FALSE(h.findLabel(QStringLiteral("AM/PM")).exists()) << "no AM/PM wheel in a 24-hour locale";
  EXPECT_LE(hour().frame().height(), 220);
  const double row = ui::TimeWheel::rowHeight;
  run(
      {
          {"a click on the row below", [&] { h.tap(hour().center() + QPointF(0, row)); }, at(10, 30)},
          {"a click two rows above", [&] { h.tap(hour().center() - QPointF(0, 2 * row)); }, at(8, 30)},
          {"up on the clicked wheel", [&] { h.key(Qt::Key_Up); }, at(9, 30)},
          {"dragging up two rows",
           [&] { h.drag(minute().center(), minute().center() - QPointF(0, 2 * row), 12); }, at(9, 32)},
          {"dragging down one row",
           [&] { h.drag(minute().center(), minute().center() + QPointF(0, row), 12); }, at(9, 31)},
          {"minutes wrap without touching the hour",
           [&] {
             for (int i = 0; i < 32; ++i) minute().performAction(QStringLiteral("Decrease"));
           },
           at(9, 59)},
          {"hours wrap within the day",
           [&] {
             for (int i = 0; i < 15; ++i) hour().performAction(QStringLiteral("Increase"));
           },
           at(0, 59)},
      },
      value);
  EXPECT_EQ(minute().value(), QStringLiteral("59"));
}

TEST(TimeWheel, TabReachesEachWheel) {
  Date value;
  Harness h(WheelScreen{{}, at(9, 30), &value}, {300, 240});
  run(
      {
          {"the first Tab lands on the hour", [&] { h.key(Qt::Key_Tab), h.key(Qt::Key_Down); }, at(8, 30)},
          {"the next on the minute", [&] { h.key(Qt::Key_Tab), h.key(Qt::Key_Up), h.key(Qt::Key_Up); },
           at(8, 32)},
      },
      value);
}

TEST(TimeWheel, TwelveHoursAddTheAmPmWheel) {
  const LocaleScope us("en_US");
  Date value;
  Harness h(WheelScreen{{}, at(9, 30), &value}, {300, 240});
  const auto hour = [&] { return h.findLabel(QStringLiteral("Hour")); };
  const auto half = [&] { return h.findLabel(QStringLiteral("AM/PM")); };
  ASSERT_TRUE(half().exists()) << h.dump().toStdString();
  EXPECT_EQ(hour().value(), QStringLiteral("9"));
  EXPECT_EQ(half().value(), QLocale().amText());
  EXPECT_TRUE(matchesReference(h, "time-wheel-12-hour"));
  run(
      {
          {"PM", [&] { half().performAction(QStringLiteral("Increase")); }, at(21, 30)},
          {"no further than PM", [&] { half().performAction(QStringLiteral("Increase")); }, at(21, 30)},
          {"a click on AM above", [&] { h.tap(half().center() - QPointF(0, ui::TimeWheel::rowHeight)); },
           at(9, 30)},
          {"past 11 the hour turns to 12 PM",
           [&] {
             for (int i = 0; i < 3; ++i) hour().performAction(QStringLiteral("Increase"));
           },
           at(12, 30)},
      },
      value);
  EXPECT_EQ(hour().value(), QStringLiteral("12"));
  EXPECT_EQ(half().value(), QLocale().pmText());
}

}  // namespace timewheel_test
