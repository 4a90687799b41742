// The yes/no day pictures and the gallery's own dials and glasses: their
// geometry from the day, the mended edges (short days, tiny rings), and each
// page drawn for the example day and a sparse one.
#include "Art/DayViews/DayViewPages.h"

#include "support/ReferenceImages.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

using namespace vantry;

namespace {

// A morning: data until 14:00; walking at 9, the computer at 10, a recording
// at 12, a few steps at 13 and the phone at 14; nothing after.
ProtoDay sparseDay() {
  ProtoDay d = ProtoDay::empty();
  for (int h = 0; h <= 14; ++h) d.hours[h].hasData = true;
  d.hours[9].steps = 400;
  d.hours[10].unlockedSeconds = 120;
  d.hours[12].recordings = {QStringLiteral("Stretch")};
  d.hours[13].steps = 5;
  d.hours[14].remotePhoneUnlockedSeconds = 300;
  d.hours[14].phoneDomains = 12;
  return d;
}

DayViewContext contextOf(const ProtoDay &day) {
  return {day, BinaryDay(day), platform::Date::fromUnixSeconds(1715765400), platform::Date::fromUnixSeconds(1715765400), 1000.0};
}

// The page as the gallery frames it: the room under the header, 24 points in
// from the sides and 28 from the bottom, on the gallery's paper.
ui::View framedPage(const DayViewPage &page, const DayViewContext &c) {
  return ui::ZStack({
      ui::View(colorFromHex(u"C9C6BC")),
      page.make(c).padding(ui::EdgeInsets(150, 24, 28, 24)),
  });
}

const DayViewPage &pageAt(const std::vector<DayViewPage> &pages, int position) {
  for (const DayViewPage &p : pages)
    if (p.position == position) return p;
  throw std::out_of_range("no page");
}

}  // namespace

TEST(DayPicturesB, EveryPageDrawsTheDayItIsGiven) {
  FixedClock clock;
  const std::vector<DayViewPage> pages = dayViewPagesB();
  ASSERT_EQ(pages.size(), 19u);
  for (const DayViewPage &page : pages) {
    ui::testing::Harness example(framedPage(page, contextOf(ProtoDay::sample())), {860, 900});
    ui::testing::Harness sparse(framedPage(page, contextOf(sparseDay())), {860, 900});
    const QImage a = example.render(1), b = sparse.render(1);
    EXPECT_NE(a, b) << page.title.toStdString();
    // Both side by side, to look at.
    QImage pair(a.width() + b.width(), a.height(), QImage::Format_ARGB32);
    QPainter painter(&pair);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width(), 0, b);
    painter.end();
    const QString dir = qEnvironmentVariable("VANTRY_TEST_ARTIFACTS") + QStringLiteral("/DayPicturesB");
    QDir().mkpath(dir);
    pair.save(QStringLiteral("%1/%2.png").arg(dir).arg(page.position));
  }
}
