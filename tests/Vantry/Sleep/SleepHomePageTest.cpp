// The sleep home page: the no-home card, the saved home with today's state and
// away stretches, the copied home/away tape, and removing the home.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include "Health/HomePlaceStore.h"
#include "Health/Screens/SleepHomePage.h"
#include "SleepTestSupport.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

namespace vantry::testing {
namespace {

// Gives the page a fixed "now" of March 5, 10:00, and a user of its own. Crossings are supplied by
// writing the store's file directly, so a test calls writeHome before it builds the page.
class SleepHomePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    platform::Clock::setFixed(mar(5, 10));
    platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("home-user"));
    const QString file = store().fileFor(QStringLiteral("home-user"));
    // The store keeps its data on disk, so a home from an earlier test has to go. The folder is
    // made as well, because writeHome opens the file without creating its path.
    QFile::remove(file);
    QDir().mkpath(QFileInfo(file).path());
  }
  void TearDown() override {
    // Clock and default locale are process-wide; left as they are, they would reach tests in other
    // fixtures.
    platform::Clock::useSystem();
    QLocale::setDefault(QLocale::c());
  }
  static HomePlaceStore &store() { return HomePlaceStore::shared(); }

  // The store's file as a device that records crossings would leave it.
  static void writeHome(const QString &name, double radius, const std::vector<HomeCrossing> &crossings) {
    HabitLocation home;
    home.latitude = 52.52;
    home.longitude = 13.405;
    home.locationName = name;
    home.radius = radius;
    QJsonArray log;
    for (const HomeCrossing &c : crossings)
      log.append(QJsonObject{{QStringLiteral("at"), platform::Iso8601::format(c.at)},
                             {QStringLiteral("isHome"), c.isHome}});
    QFile f(store().fileFor(QStringLiteral("home-user")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(
                QJsonObject{{QStringLiteral("home"), home.toJson()}, {QStringLiteral("crossings"), log}})
                .toJson());
  }
};

TEST_F(SleepHomePageTest, WithoutAHomeOnlyTheInvitation) {
  // "Set home" pushes a page, so this one needs a navigation stack around it.
  ui::testing::Harness h(ui::NavigationStack(SleepHomePage{}), QSizeF(430, 800));
  EXPECT_TRUE(h.findText(QStringLiteral("No home set")));
  EXPECT_FALSE(h.findText(QStringLiteral("Copy home/away tape")));
  EXPECT_FALSE(h.findText(QStringLiteral("Remove home")));
  const QString tape = SleepHomePage::homeAwayTape(std::nullopt, mar(5, 10));
  EXPECT_TRUE(
      tape.endsWith(QStringLiteral("\nHome: not set\nCrossings: none\nNow: unknown\nAway today: none")));
  // "Set home" pushes the map place picker.
  h.tap(h.findText(QStringLiteral("Set home")));
  // Time for the push to finish, after which the invitation is covered and no longer found.
  h.advance(0.6);
  EXPECT_FALSE(h.findText(QStringLiteral("No home set")));
}

TEST_F(SleepHomePageTest, SavedHomeStateTapeAndRemoval) {
  // Left yesterday evening and not back: away since midnight.
  writeHome(QStringLiteral("  Cabin\n"), 149.9, {{mar(4, 8), true}, {mar(4, 18), false}, {mar(6, 9), true}});
  // The name is trimmed to "Cabin" and 149.9 is cut to 149. The crossing on March 6 is still ahead
  // of the fixed clock, so it does not change the present state: away since 18:00 on March 4.
  ui::testing::Harness h(SleepHomePage{}, QSizeF(430, 800));
  EXPECT_TRUE(h.findText(QStringLiteral("Cabin")));
  EXPECT_TRUE(h.findText(QStringLiteral("Within 149m")));
  EXPECT_TRUE(h.findText(QStringLiteral("Away from home now")));
  // The stretch is limited to today, from midnight up to now, though it began the evening before.
  EXPECT_TRUE(h.findText(QStringLiteral("Away 12:00\u202fAM \u2013 10:00\u202fAM")));
  EXPECT_TRUE(matchesReference(h, "sleep-home-away"));

  h.tap(h.findText(QStringLiteral("Copy home/away tape")));
  h.advance(0.1);
  const QStringList lines = platform::Pasteboard::string().split(u'\n');
  // Heading, home, pin and the crossings title, three crossings, then the state and today's away
  // stretches: nine lines. The tape lists the future crossing too.
  ASSERT_EQ(lines.size(), 9);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Home/away tape \u2014 Tuesday, March 5, 2024")));
  EXPECT_EQ(lines.mid(1),
            (QStringList{QStringLiteral("Home: Cabin (149m)"), QStringLiteral("Pin: 52.52, 13.405"),
                         QStringLiteral("Crossings:"), QStringLiteral("  Mar 4, 2024, 8:00\u202fAM home"),
                         QStringLiteral("  Mar 4, 2024, 6:00\u202fPM away"),
                         QStringLiteral("  Mar 6, 2024, 9:00\u202fAM home"), QStringLiteral("Now: away"),
                         QStringLiteral("Away today: 12:00\u202fAM \u2013 10:00\u202fAM")}));
  EXPECT_TRUE(h.findText(QStringLiteral("Copied")));
  // The button shows "Copied" for a while and then takes its own label back, so it can be used
  // again.
  h.advance(2.0);
  EXPECT_TRUE(h.findText(QStringLiteral("Copy home/away tape")));

  h.tap(h.findText(QStringLiteral("Remove home")));
  // The harness is advanced inside the condition, so that the page is redrawn between polls until
  // the removal has gone through.
  ASSERT_TRUE(vantry_test::runUntil([&h] {
    h.advance(0.05);
    return bool(h.findText(QStringLiteral("No home set")));
  }));
  EXPECT_EQ(store().home(QStringLiteral("home-user")), std::nullopt);
  // Removing the home takes its crossing log along, so a home set later does not inherit old
  // stretches.
  EXPECT_TRUE(store().crossings(QStringLiteral("home-user")).empty());
}

TEST_F(SleepHomePageTest, WaitingForTheFirstCrossingAndTheLatestTwenty) {
  // The one crossing is at 11:00, an hour after the fixed now, so the page still waits for a first
  // one. The blank name falls back to "Home".
  writeHome(QStringLiteral(" "), 80, {{mar(5, 11), false}});
  ui::testing::Harness h(SleepHomePage{}, QSizeF(430, 800));
  EXPECT_TRUE(h.findText(QStringLiteral("Home")));
  EXPECT_TRUE(h.findText(QStringLiteral("Waiting for the first crossing")));
  EXPECT_TRUE(
      h.findText(QStringLiteral("No away circles for today yet \u2014 the inner track stays empty until you "
                                "leave the house.")));

  std::vector<HomeCrossing> log;
  // Twenty-five hourly crossings from March 3, 00:00 to March 4, 00:00, home on even i and away on
  // odd, written oldest first.
  for (int i = 24; i >= 0; --i) log.push_back({mar(4, 0).addingTimeInterval(-i * 3600.0), i % 2 == 0});
  writeHome(QStringLiteral("Flat"), 80, log);
  // The tape is given the home and the time but no crossings; it takes those from the store, so
  // the file must be rewritten before this call.
  const QStringList lines =
      SleepHomePage::homeAwayTape(store().home(QStringLiteral("home-user")), mar(5, 10)).split(u'\n');
  QStringList listed;
  // Crossing rows are the ones indented by two spaces, which sets them apart from the other lines
  // of the tape.
  for (const QString &l : lines)
    if (l.startsWith(QStringLiteral("  "))) listed << l;
  ASSERT_EQ(listed.size(), 20);
  // The latest twenty are i = 19 down to 0: 19 hours before midnight is 05:00 on March 3, and an
  // odd i means away. The five oldest are dropped.
  EXPECT_EQ(listed.front(), QStringLiteral("  Mar 3, 2024, 5:00\u202fAM away"));
  EXPECT_EQ(listed.back(), QStringLiteral("  Mar 4, 2024, 12:00\u202fAM home"));
}

}  // namespace
}  // namespace vantry::testing
