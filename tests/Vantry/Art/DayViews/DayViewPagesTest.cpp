// Every page of "Day views" drawn in the gallery for the example day and for
// a sparse day of the user's own: no two pages look alike, each changes with
// the day, and the tiny world matches its reference.
#include "Art/DayViews/DayViewPages.h"
#include "Art/DayViews/DayViewsGallery.h"
#include "Art/DayViews/DayViewsSupport.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;

namespace day_view_pages_test {

const platform::Date kDay = platform::Date::fromUnixSeconds(1715765400);  // 15 May 2024, 09:30 UTC

// Hours 0–13 have begun: a short walk at 9, the computer at 10, a recording at 12.
ProtoDay sparseDay() {
  ProtoDay day = ProtoDay::empty();
  for (int h = 0; h < 14; ++h) day.hours[size_t(h)].hasData = true;
  day.hours[9].steps = 240;
  day.hours[10].unlockedSeconds = 1800;
  day.hours[10].computerDomains = 12;
  day.hours[12].recordings = {"Workout"};
  return day;
}

// How many pixels under the header differ clearly between two renders at
// 1× (some channel by more than 40 of 255).
long distance(const QImage &a, const QImage &b, int top) { return long(vantry_testing::pixelsDiffering(a, b, 40, top)); }

// Fewer differing pixels than these and two renders count as one picture: a
// page's picture against every other page's, and against itself on another day.
constexpr long kPageFloor = 1000, kDayFloor = 250;

struct Walk {
  std::vector<QImage> pages;
  int headerBottom = 0;
};

// Every page in turn, as the next button reaches it; each written out to look at.
Walk walkPages(const QString &dayName) {
  ui::testing::Harness h(DayViewsGalleryView{{}, kDay});
  Walk walk;
  walk.headerBottom = int(std::ceil(h.find("day-views-next").frame().bottom())) + 14;
  const size_t count = dayViewPages().size();
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) h.tap(h.find("day-views-next"));
    h.advance(0.5);
    // Kept in the format the comparisons read, so the many pairs convert nothing.
    walk.pages.push_back(h.render(1).convertToFormat(QImage::Format_RGB32));
    ui::testing::writeArtifact(walk.pages.back(), QStringLiteral("%1-%2").arg(dayName).arg(i, 2, 10, QChar('0')));
  }
  return walk;
}

class DayViewPages : public ::testing::Test {
 protected:
  void TearDown() override { DayViewsSupport::install({}); }
  FixedClock clock{kDay};
};

TEST_F(DayViewPages, NoTwoPagesAlikeAndEachFollowsTheDay) {
  const Walk example = walkPages("example");
  const ProtoDay sparse = sparseDay();
  DayViewsSupport::install({.protoDay = [sparse](platform::Date) { return sparse; }});
  const Walk own = walkPages("sparse");
  const std::vector<DayViewPage> pages = dayViewPages();
  ASSERT_EQ(example.pages.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].title.toStdString());
    const long byDay = distance(example.pages[i], own.pages[i], example.headerBottom);
    EXPECT_GT(byDay, kDayFloor);
    for (size_t j = i + 1; j < pages.size(); ++j) {
      const long apart = distance(example.pages[i], example.pages[j], example.headerBottom);
      EXPECT_GT(apart, kPageFloor) << "alike: " << pages[j].title.toStdString();
    }
  }
}

TEST_F(DayViewPages, TinyWorldOfTheExampleDay) {
  ui::testing::Harness h(DayViewsGalleryView{{}, kDay});
  EXPECT_TRUE(matchesReference(h, "day-views-tiny-world", {.scale = 2}));
}

}  // namespace day_view_pages_test
