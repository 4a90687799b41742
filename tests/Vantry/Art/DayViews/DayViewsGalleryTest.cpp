// "Day views" hosted on its own: the page table, the header's title, dots and
// buttons through a walk of every page, the day it shows (the example day
// when no hour is active), the loads it asks for, and that it follows the day.
#include "Art/DayViews/DayViewPages.h"
#include "Art/DayViews/DayViewsGallery.h"
#include "Art/DayViews/DayViewsSupport.h"

#include "platform/core/Calendar.h"
#include "platform/core/Observable.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace day_views_gallery_test {

const platform::Date kDay = platform::Date::fromUnixSeconds(1715765400);  // 15 May 2024, 09:30 UTC

// What the support was asked, and a day it hands out that tests can change.
struct HubStandIn : platform::ObservableObject {
  // Assigning to this notifies whoever observes it. It starts without an active hour, so a gallery
  // on this hub begins with the example day.
  platform::Published<ProtoDay> day{this, ProtoDay::empty()};
  // The answers to the three "has" questions. All start false, so a fresh hub lacks everything and
  // the gallery asks for it.
  bool buckets = false, blocks = false, steps = false;
  // Requests are only recorded here. They never change the day or the flags, so a test decides by
  // itself when data arrives.
  std::vector<platform::Date> bucketLoads, otherDeviceLoads;
};

// The hooks hold the hub by reference: a flag or day changed after installing is seen at the next
// call, and the hub must live for as long as the hooks can be called. The three questions and the
// day ignore the date asked for.
DayViewsSupport supportOf(HubStandIn &hub) {
  return {.protoDay = [&hub](platform::Date) { return hub.day.get(); },
          .hasHourlyBuckets = [&hub](platform::Date) { return hub.buckets; },
          .hasOtherDeviceBlocks = [&hub](platform::Date) { return hub.blocks; },
          .hasOtherDeviceSteps = [&hub](platform::Date) { return hub.steps; },
          .loadHourlyBuckets = [&hub](platform::Date d) { hub.bucketLoads.push_back(d); },
          .loadOtherDeviceDays = [&hub](platform::Date d) { hub.otherDeviceLoads.push_back(d); }};
}

class DayViewsGallery : public ::testing::Test {
 protected:
  // The installed support is shared by all tests, and its hooks may point at a hub local to the
  // test body, so it is emptied before the next test.
  void TearDown() override { DayViewsSupport::install({}); }
  FixedClock clock{kDay};
};

QString text(ui::testing::Harness &h, const char *id) { return h.find(QString::fromLatin1(id)).text(); }
// The width tells which page is current: its dot is 12 wide, the others 4.
double dotWidth(ui::testing::Harness &h, int i) {
  return h.find(QStringLiteral("day-views-dot-%1").arg(i)).frame().width();
}

TEST_F(DayViewsGallery, TheTableIsInOrderWithoutGaps) {
  const std::vector<DayViewPage> pages = dayViewPages();
  ASSERT_FALSE(pages.empty());
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].position, int(i)) << pages[i].title.toStdString();
  EXPECT_EQ(pages[0].title, "Tiny World");
  EXPECT_EQ(pages[0].subtitle, "grass, trees, and lit houses");
}

TEST_F(DayViewsGallery, FirstPageAndItsDots) {
  ui::testing::Harness h(DayViewsGalleryView{{}, kDay});
  EXPECT_EQ(text(h, "day-views-title"), "Tiny World");
  EXPECT_EQ(text(h, "day-views-subtitle"), "grass, trees, and lit houses");
  EXPECT_FALSE(h.find("day-views-previous").isEnabled());
  EXPECT_TRUE(h.find("day-views-next").isEnabled());
  EXPECT_DOUBLE_EQ(dotWidth(h, 0), 12);
  EXPECT_DOUBLE_EQ(dotWidth(h, 1), 4);

  h.tap(h.find("day-views-next"));
  h.advance(1);  // the dots' spring
  EXPECT_EQ(text(h, "day-views-title"), "Moonlets");
  EXPECT_TRUE(h.find("day-views-previous").isEnabled());
  EXPECT_DOUBLE_EQ(dotWidth(h, 0), 4);
  EXPECT_DOUBLE_EQ(dotWidth(h, 1), 12);
  h.tap(h.find("day-views-previous"));
  EXPECT_EQ(text(h, "day-views-title"), "Tiny World");
}

TEST_F(DayViewsGallery, WalksEveryPageToTheLast) {
  // Stops here on another count, because the indices below, up to titles[45], rely on 46 pages.
  ASSERT_EQ(dayViewPages().size(), 46u);
  ui::testing::Harness h(DayViewsGalleryView{{}, kDay});
  // The first title is read before any tap, so 45 taps give 46 titles and titles[i] belongs to
  // page i.
  std::vector<QString> titles{text(h, "day-views-title")};
  for (int i = 1; i < 46; ++i) {
    h.tap(h.find("day-views-next"));
    titles.push_back(text(h, "day-views-title"));
  }
  EXPECT_EQ(titles[19], "Sunpath");
  EXPECT_EQ(titles[20], "Terra");
  EXPECT_EQ(titles[39], "Piano Roll");
  EXPECT_EQ(titles[40], "Sundial");
  EXPECT_EQ(titles[45], "Drifting");
  // A set drops duplicates, so a tap that failed to move on would leave fewer than 46.
  EXPECT_EQ(std::set<QString>(titles.begin(), titles.end()).size(), 46u);
  EXPECT_FALSE(h.find("day-views-next").isEnabled());
  h.tap(h.find("day-views-next"));  // disabled: stays
  h.advance(1);
  EXPECT_EQ(text(h, "day-views-title"), "Drifting");
  EXPECT_DOUBLE_EQ(dotWidth(h, 45), 12);
  for (int i = 0; i < 45; ++i) EXPECT_DOUBLE_EQ(dotWidth(h, i), 4) << i;
}

TEST_F(DayViewsGallery, ShowsTheExampleDayUntilAnHourIsActive) {
  struct Case {
    const char *name;
    std::function<void(ProtoDay &)> edit;
    bool example;
  };
  // Data alone does not make an hour active, while a recording does even in an hour without data.
  const std::vector<Case> cases = {
      {"no buckets yet (or a future day)", [](ProtoDay &) {}, true},
      {"buckets without activity", [](ProtoDay &d) { for (ProtoHour &h : d.hours) h.hasData = true; }, true},
      {"only a recording, in an hour without data", [](ProtoDay &d) { d.hours[9].recordings = {"Recording"}; }, false},
      {"a walk", [](ProtoDay &d) {
         d.hours[9].hasData = true;
         d.hours[9].steps = 400;
       }, false},
  };
  HubStandIn hub;
  DayViewsSupport::install(supportOf(hub));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a new empty day, so nothing carries over from the case before.
    ProtoDay day = ProtoDay::empty();
    c.edit(day);
    hub.day = day;
    const DayViewContext shown = DayViewsGalleryView::shownDay(kDay, kDay);
    EXPECT_EQ(shown.proto == ProtoDay::sample(), c.example);
    // The yes/no hours must come from the day actually shown, example or real.
    EXPECT_EQ(shown.binary.hours, BinaryDay(shown.proto).hours);
  }
  DayViewsSupport::install({});
  EXPECT_TRUE(DayViewsGalleryView::shownDay(kDay, kDay).proto == ProtoDay::sample());
}

TEST_F(DayViewsGallery, AsksForWhatTheHubLacks) {
  struct Case {
    bool buckets, blocks, steps;
    size_t bucketLoads, otherDeviceLoads;
  };
  // Missing buckets cost one load; missing blocks and missing steps cost one other-device load
  // each, so lacking both gives 2.
  const std::vector<Case> cases = {
      {false, false, false, 1, 2}, {true, true, true, 0, 0}, {true, false, true, 0, 1}, {false, true, false, 1, 1}};
  for (const Case &c : cases) {
    // A new hub per case starts the recorded loads at zero.
    HubStandIn hub;
    hub.buckets = c.buckets;
    hub.blocks = c.blocks;
    hub.steps = c.steps;
    DayViewsSupport::install(supportOf(hub));
    DayViewsGalleryView::loadDayIfNeeded(kDay);
    EXPECT_EQ(hub.bucketLoads.size(), c.bucketLoads);
    EXPECT_EQ(hub.otherDeviceLoads.size(), c.otherDeviceLoads);
  }
  DayViewsSupport::install({});
  DayViewsGalleryView::loadDayIfNeeded(kDay);  // nothing installed: nothing to ask
}

TEST_F(DayViewsGallery, ComingIntoViewLoadsAndTheRealDayReplacesTheExample) {
  // Declared before the harness, so it is destroyed after the gallery that reads it.
  HubStandIn hub;
  DayViewsSupport::install(supportOf(hub));
  ui::testing::Harness h(DayViewsGalleryView{{}, kDay});
  // Creating the harness is enough to trigger the loads. The check stops the test on failure
  // because the next line reads the first entry.
  ASSERT_EQ(hub.bucketLoads.size(), 1u);
  EXPECT_EQ(hub.bucketLoads[0], kDay);
  EXPECT_EQ(hub.otherDeviceLoads.size(), 2u);
  h.tap(h.find("day-views-next"));  // the moonlets: a moon per hour
  const QImage example = h.render(1);

  ProtoDay real = ProtoDay::empty();
  for (int i = 0; i < 10; ++i) real.hours[size_t(i)].hasData = true;
  // Makes the day active; with the ten hours of data alone the example would stay.
  real.hours[2].recordings = {"Recording"};
  hub.day = real;  // published: the gallery draws again by itself
  h.update();
  const QImage shown = h.render(1);
  EXPECT_NE(shown, example);
  EXPECT_EQ(text(h, "day-views-title"), "Moonlets");  // the page stays
}

}  // namespace day_views_gallery_test
