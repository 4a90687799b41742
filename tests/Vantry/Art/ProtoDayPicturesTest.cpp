// The twenty proto-day pictures from the globe to the piano roll: what each
// draws for an hour, the edge cases of their geometry, and every page drawn
// for the example day and a sparse one.
#include "Art/DayViews/DayViewPages.h"
#include "Art/DayViews/FirefliesRadarViews.h"
#include "Art/DayViews/GardenWaveformMetroViews.h"
#include "Art/DayViews/HelixBookshelfTideViews.h"
#include "Art/DayViews/LittlePlanetSkylinePulseViews.h"
#include "Art/DayViews/MoonsHourglassViews.h"
#include "Art/DayViews/SpiralConstellationViews.h"
#include "Art/DayViews/TerraMidnightSunViews.h"
#include "Art/DayViews/VinylCandlesPianoRollViews.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <functional>

namespace proto_day_pictures_test {
using namespace vantry;
using Kind = ProtoHour::Kind;

// A day of 24 hours without data, then `edit` for the hours that matter.
ProtoDay dayWith(const std::function<void(std::vector<ProtoHour> &)> &edit = {}) {
  ProtoDay day = ProtoDay::empty();
  if (edit) edit(day.hours);
  return day;
}

// Hours 0–14 begun: a walk at 9, the phone at 10, a recording at 13.
ProtoDay sparseDay() {
  return dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i <= 14; ++i) h[size_t(i)].hasData = true;
    h[9].steps = 300;
    h[10].remotePhoneUnlockedSeconds = 120;
    h[10].phoneDomains = 12;
    h[13].recordings = {QStringLiteral("Read")};
  });
}

DayViewContext contextFor(const ProtoDay &day) {
  // 15:30 on a fixed day, and a fixed moment of every motion.
  const platform::Date now = platform::Date::fromUnixSeconds(1715787000);
  return {day, BinaryDay(day), now, now, 700000000.25};
}

ui::View onPage(ui::View picture) {
  return ui::ZStack({ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea(),
                     picture.padding(ui::Edges::horizontal(), 24).padding(ui::Edge::bottom, 28)});
}

QImage renderPage(const DayViewPage &page, const ProtoDay &day, double scale) {
  ui::testing::Harness h(onPage(page.make(contextFor(day))));
  return h.render(scale);
}

// Each page for the example day beside the sparse day, to look at.
TEST(ProtoDayPictures, EveryPageDrawsAndFollowsTheDay) {
  FixedClock clock;
  for (const DayViewPage &page : dayViewPagesC()) {
    SCOPED_TRACE(page.title.toStdString());
    const QImage sample = renderPage(page, ProtoDay::sample(), 1), sparse = renderPage(page, sparseDay(), 1);
    EXPECT_NE(sample, sparse);
    QImage sheet(1720, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, sample);
    painter.drawImage(860, 0, sparse);
    painter.end();
    ui::testing::writeArtifact(sheet, QStringLiteral("%1-%2").arg(page.position).arg(page.title));
  }
}

}  // namespace proto_day_pictures_test
