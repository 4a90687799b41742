// The day views that read this computer's traffic tallies on every showing:
// the overnight window's devices, the sleep rings and the device-use rings.
// Showing one writes nothing to the store the daemon writes too (a store
// written before, with names in its blocks, stays byte for byte), and a block
// saved between two showings is in the second.
#include "Health/Screens/DeviceUseRingsDayView.h"
#include "Social/Screens/HabitDayDetailPage.h"
#include "Health/Screens/HabitRingsDayView.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "platform/core/Calendar.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "SocialTestHabits.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace vantry {
namespace {

using platform::Date;

// FixedClock's moment: 15 May 2024, 09:30 UTC.
const Date kNow = Date::fromUnixSeconds(1715765400);
// Its midnight in UTC, written out: a namespace's constants are made before
// the test main sets the zone, in whatever zone the machine has.
const Date kDayStart = Date::fromUnixSeconds(1715731200);

FilterTrafficBlock tally(Date start, std::vector<QString> names = {}) {
  return {start, 3, std::move(names), 20, 300};
}

std::optional<QByteArray> storeFile() { return platform::DocumentStore::readBytes(filterAppGroupDefaults()->filePath(), platform::store_limits::settings); }

TEST(DayViewsReadTallies, ShowingWritesNothingAndABlockSavedMeanwhileShows) {
  FixedClock clock;
  FilterDeviceID::current();  // made and stored on first use
  const UserHabit sleep = testing::socialSleepHabit(QStringLiteral("22:30-07:00"));
  // 23:00 last night falls in the sleep window; the rings show the day itself.
  const FilterTrafficBlock lastNight = tally(kDayStart.addingTimeInterval(-3600));
  const FilterTrafficBlock thisMorning = tally(kDayStart.addingTimeInterval(6 * 3600));
  const auto deviceLabel = [](const FilterTrafficBlock &b) {
    return DeviceUseRingsDayView::deviceEntries({}, DeviceUseRingsDayView::ownDeviceRows({}, {b})).at(0).displayName();
  };
  const struct {
    const char *name;
    std::function<ui::View()> view;
    FilterTrafficBlock saved;
    // Whether the saved block shows; none where the view only hands its blocks on.
    std::function<bool(ui::testing::Harness &)> shows;
  } cases[] = {
      {"overnight window", [&] { return ui::View(ui::NavigationStack(HabitDayDetailPage{{}, sleep, kNow, {}, {}, {}, {}})); },
       lastNight, [](ui::testing::Harness &h) { return h.findText(QStringLiteral("attended")).exists(); }},
      {"sleep rings",
       [] {
         HabitRingsDayView rings;
         rings.day = kNow;
         return ui::View(rings);
       },
       thisMorning, nullptr},
      {"device-use rings", [] { return ui::View(DeviceUseRingsDayView{{}, kNow, std::nullopt}); }, thisMorning,
       [&](ui::testing::Harness &h) { return h.findLabel(deviceLabel(thisMorning)).exists(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A store written before names were slimmed where blocks are saved: a block
    // of two days ago with its names, seen by none of the views.
    QJsonArray fat;
    fat.append(tally(kDayStart.addingTimeInterval(-2 * 86400), {QStringLiteral("old.example")}).toJson());
    ASSERT_TRUE(filterAppGroupDefaults()->setData(QLatin1String(FilterAppGroupKeys::kTrafficBlocks),
                                                  QJsonDocument(fat).toJson(QJsonDocument::Compact)));
    const std::optional<QByteArray> before = storeFile();
    ASSERT_TRUE(before);

    auto harness = std::make_unique<ui::testing::Harness>(c.view(), QSizeF(430, 900));
    harness->advance(0.5);
    if (c.shows) EXPECT_FALSE(c.shows(*harness));
    harness = std::make_unique<ui::testing::Harness>(c.view(), QSizeF(430, 900));
    harness->advance(0.5);
    EXPECT_EQ(storeFile(), before) << "showing the view wrote the store";
    EXPECT_TRUE(filterAppGroupDefaults()->data(QLatin1String(FilterAppGroupKeys::kTrafficBlocks))->contains("old.example"));

    // The daemon saves a block; the next showing has it.
    ASSERT_TRUE(mergeSavedTrafficBlocks({c.saved}, filterAppGroupDefaults()));
    harness = std::make_unique<ui::testing::Harness>(c.view(), QSizeF(430, 900));
    harness->advance(0.5);
    if (c.shows) EXPECT_TRUE(c.shows(*harness));
    const std::optional<QByteArray> after = storeFile();
    harness = std::make_unique<ui::testing::Harness>(c.view(), QSizeF(430, 900));
    harness->advance(0.5);
    EXPECT_EQ(storeFile(), after) << "showing the view wrote the store";
    harness.reset();
    filterAppGroupDefaults()->remove(QLatin1String(FilterAppGroupKeys::kTrafficBlocks));
  }
}

}  // namespace
}  // namespace vantry
