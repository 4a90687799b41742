// The helpers declared with the habits tab: filter device grouping, the lock
// readout, device captions, recent day starts, the duration text and the day
// statistics; the day bars' selection; and the add-friend page's two steps
// against the fake backend.
#include "HomeTestSupport.h"

#include "Filter/FilterDurationText.h"
#include "Habits/FilterDeviceHelpers.h"
#include "Habits/Screens/FilterHistoryPages.h"
#include "Social/Screens/AddFriendView.h"
#include "Social/DayFilterStatistics.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/ui/Clock.h"
#include "platform/core/DateFormat.h"
#include "filter-model/src/FilterDeviceID.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace vantry;
using namespace vantry::testing;

namespace {

// A device is signed in unless a row says otherwise, and its report, enrolment and retirement
// times are left for the test to set.
FilterDeviceShareStatus device(const QString &id, const QString &platform, bool on, bool signedOut = false) {
  FilterDeviceShareStatus d;
  d.deviceId = id;
  d.platform = platform;
  d.isOn = on;
  d.signedOut = signedOut;
  return d;
}

// The default platform is one that counts as a device, so a row has to name the browser's platform
// to have its event left out.
FilterStatusEvent event(const QString &id, platform::Date at, bool on, const QString &platform = QStringLiteral("macos")) {
  return FilterStatusEvent{id, platform, at, on, std::nullopt, std::nullopt};
}

using testing_support::ZoneScope;

class FilterPiecesTest : public HomeTest {};

}  // namespace

TEST_F(FilterPiecesTest, DevicesGroupByPlatformWithTheBrowserGuardAndThisComputerRecognised) {
  const QString mine = thisMacFilterDeviceID();
  // " Chrome " has to land under "chrome", so names are trimmed and lower-cased. `mine` claims
  // "ios" but is recognised by its id and moved to "macos". B is off and D is on, yet B stays
  // first: a group keeps the input order. An empty platform forms a group of its own.
  const auto groups = groupFilterDevicesByPlatform({device("A", " Chrome ", true), device(mine, "ios", true),
                                                    device("B", "ios", false), device("C", "", true),
                                                    device("D", "ios", true)});
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups.at("chrome").front().deviceId, "A");
  EXPECT_EQ(groups.at("macos").front().deviceId, mine) << "peers read this computer under \"macos\"";
  ASSERT_EQ(groups.at("ios").size(), 2u);
  EXPECT_EQ(groups.at("ios")[0].deviceId, "B");
  EXPECT_EQ(groups.at("ios")[1].deviceId, "D");
  EXPECT_EQ(groups.at("").front().deviceId, "C");
  EXPECT_TRUE(groupFilterDevicesByPlatform({}).empty());
}

TEST_F(FilterPiecesTest, LockReadoutCountsSignedInDevicesThatAreOn) {
  using Tint = FilterLockReadout::Tint;
  struct Row {
    const char *name;
    std::vector<FilterDeviceShareStatus> devices;
    // Decides the readout when the device list is empty. In the rows "one device on", "two on" and
    // "all off" it is set against the expected result, to show that listed devices outweigh it.
    bool thisMacOn;
    FilterLockReadout readout;
  };
  // A signed-out device counts in the total but not among those that are on: A on and B signed out
  // gives "1 of 2", and A off with B signed out gives plain "Off". The browser guard is left out
  // of both numbers, whether it is known by its platform "chrome" or by its own device id reported
  // under "macos".
  const std::vector<Row> rows = {
      {"no devices, on", {}, true, {"On", "lock.shield.fill", Tint::green}},
      {"no devices, off", {}, false, {"Off", "lock.open.fill", Tint::red}},
      {"one device on", {device("A", "ios", true)}, false, {"On · all device", "lock.shield.fill", Tint::green}},
      {"two on", {device("A", "ios", true), device("B", "macos", true)}, false,
       {"On · all devices", "lock.shield.fill", Tint::green}},
      {"one signed out", {device("A", "ios", true), device("B", "macos", true, true)}, true,
       {"On · 1 of 2 devices", "lock.shield", Tint::orange}},
      {"all off", {device("A", "ios", false), device("B", "macos", true, true)}, true,
       {"Off", "lock.open.fill", Tint::red}},
      {"only the browser guard", {device("G", "chrome", true), device(chromeGuardDeviceID(), "macos", true)}, false,
       {"Off", "lock.open.fill", Tint::red}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(filterDevicesLockReadout(row.devices, row.thisMacOn), row.readout);
  }
}

TEST_F(FilterPiecesTest, CaptionsSayWhenADeviceLastReportedAndWhenItWentQuiet) {
  const platform::Date now = platform::Date::now();
  auto reported = [now](double ago) {
    FilterDeviceShareStatus d = device("A", "ios", true);
    d.lastEventAt = now.addingTimeInterval(-ago);
    return d;
  };
  // The last report is just 30 s old, so the caption can say "Gone since" only if retirement is
  // looked at before the reports.
  FilterDeviceShareStatus retired = reported(30);
  retired.retiredAt = now.addingTimeInterval(-3600);
  FilterDeviceShareStatus enrolled = device("A", "ios", false);
  enrolled.enrolledAt = now.addingTimeInterval(-120);
  // Expected stamps come from the same formatter as the captions, which keeps the rows independent
  // of the locale and of the time the test runs.
  const auto stamp = [now](double ago) { return shortTimestampText(now.addingTimeInterval(-ago)); };
  struct Row {
    const char *name;
    FilterDeviceShareStatus device;
    QString caption;
  };
  // The quiet note starts at exactly 900 s, which is 15 minutes; 899 s is still without it. A
  // report 600 s in the future has a negative age and so does not count as quiet. Enrolment is
  // mentioned when there is no report, and without either the caption falls back to its plain
  // form.
  for (const Row &row : std::vector<Row>{
           {"899 s", reported(899), "Last reported " + stamp(899)},
           {"900 s", reported(900), "Last reported " + stamp(900) + " · quiet 15 min"},
           {"in the future", reported(-600), "Last reported " + stamp(-600)},
           {"retired", retired, "Gone since " + stamp(3600)},
           {"enrolled only", enrolled, "Added " + stamp(120) + " · nothing reported yet"},
           {"nothing", device("A", "ios", false), "Nothing reported yet"},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(filterDeviceStatusCaption(row.device), row.caption);
  }
  EXPECT_EQ(shortTimestampText(now), platform::DateFormat::styled(now, platform::DateFormat::Style::none,
                                                                  platform::DateFormat::Style::shortStyle))
      << "today: the time alone";
}

TEST_F(FilterPiecesTest, DayStartsAreCalendarDaysEvenAcrossADaylightSavingChange) {
  // Berlin moves its clocks forward on 31 March 2024, inside the 62 days tested here.
  ZoneScope berlin("Europe/Berlin");
  // Set to the middle of the afternoon, so a list built by stepping back from the present moment
  // without going to midnight would fail.
  platform::Clock::setFixed(*platform::Calendar::date(2024, 4, 10, 15, 0));
  const auto starts = last62DayStarts();
  ASSERT_EQ(starts.size(), 62u);
  EXPECT_EQ(starts.back(), *platform::Calendar::date(2024, 4, 10));
  // From 10 April, 10 days back is 31 March, 31 more is 29 February and 20 more is 9 February: 61
  // steps, and 62 days with today.
  EXPECT_EQ(starts.front(), *platform::Calendar::date(2024, 2, 9));
  int shortDays = 0;
  for (size_t i = 1; i < starts.size(); ++i) {
    // Steps of a fixed 24 hours would slip by an hour at the clock change, and the starts on one
    // side of it would no longer fall on hour 0.
    EXPECT_EQ(platform::Calendar::components(starts[i]).hour, 0);
    // The difference is elapsed time, so the day of the change measures 82800 s and an ordinary
    // one 86400 s.
    const double length = starts[i].timeIntervalSince(starts[i - 1]);
    if (length == 23 * 3600) ++shortDays;
    else EXPECT_EQ(length, 24 * 3600);
  }
  EXPECT_EQ(shortDays, 1) << "31 March has 23 hours";

  // The count includes today: 0 gives nothing, 1 gives today alone, and 7 reaches back to 4 April.
  EXPECT_TRUE(recentDayStartsNewestFirst(0).empty());
  EXPECT_EQ(recentDayStartsNewestFirst(1), (std::vector<platform::Date>{*platform::Calendar::date(2024, 4, 10)}));
  const auto week = recentDayStartsNewestFirst(7);
  ASSERT_EQ(week.size(), 7u);
  EXPECT_EQ(week.front(), *platform::Calendar::date(2024, 4, 10));
  EXPECT_EQ(week.back(), *platform::Calendar::date(2024, 4, 4));
}

TEST(FilterDurationText, RoundsToTheSecondThenShowsCoarserUnits) {
  // Rounding happens once, to whole seconds: 59.5 becomes 60 and so "1 min", while 59.4 stays
  // "59s". After that, units are cut off, not rounded: 119 s is "1 min", and 7199 s past a day is
  // "1d 1h". A second unit of zero is left out, as in "1h". Negative values stay in seconds, and
  // -0.4 rounds to 0 without a minus sign.
  const std::vector<std::pair<double, const char *>> rows = {
      {42.4, "42s"},  {-0.4, "0s"},     {59.4, "59s"},       {59.5, "1 min"},  {119, "1 min"},    {3599, "59 min"},
      {3600, "1h"},   {3660, "1h 1m"},  {86399, "23h 59m"},  {86400, "1d"},    {90000, "1d 1h"}, {86400 + 7199, "1d 1h"},
      {-90, "-90s"}};
  for (const auto &[seconds, text] : rows) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(formatDuration(seconds), QString::fromUtf8(text));
  }
}

TEST_F(FilterPiecesTest, DayStatisticsCountTheElapsedPartOfTheDayOverTheCountedDevices) {
  // At 10:00 the day has run for 36000 s, the base for the shares below. An event from yesterday
  // gives the state the day starts with.
  const platform::Date now = at(2024, 3, 5, 10, 0);
  const platform::Date yesterday = at(2024, 3, 4, 20, 0);
  struct Row {
    const char *name;
    std::vector<FilterStatusEvent> events;
    std::vector<FilterDeviceShareStatus> devices;
    double offSeconds, coverage;
  };
  // Off from 8:00 makes 7200 s off and 28800 / 36000 = 0.8 covered. With two devices the base
  // doubles, so 36000 on out of 72000 is 0.5. Time before a first report lowers the coverage but
  // is not counted as off: reporting from 5:00 gives 18000 / 36000 = 0.5 and 0 s off. An empty
  // device list counts all reporting devices except the browser guard; a filled one limits the
  // count to its members. At equal times the on event wins although the off event is listed after
  // it.
  const std::vector<Row> rows = {
      {"on all day", {event("A", yesterday, true)}, {}, 0, 1},
      {"off from 8:00", {event("A", yesterday, true), event("A", at(2024, 3, 5, 8, 0), false)}, {}, 7200, 0.8},
      {"one on, one off", {event("A", yesterday, true), event("B", yesterday, false)}, {}, 36000, 0.5},
      {"first report at 5:00", {event("A", at(2024, 3, 5, 5, 0), true)}, {}, 0, 0.5},
      {"a device missing from the list is ignored",
       {event("A", yesterday, true), event("B", yesterday, false)},
       {device("A", "ios", true)},
       0,
       1},
      {"the browser guard is no device",
       {event("A", yesterday, true), event("G", yesterday, false, QStringLiteral(" chrome"))},
       {},
       0,
       1},
      {"off then on at one instant: on",
       {event("A", at(2024, 3, 5, 6, 0), true), event("A", at(2024, 3, 5, 6, 0), false), event("A", yesterday, true)},
       {},
       0,
       1},
      {"no events", {}, {}, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // `now` is passed twice, first as the day asked about and then as the moment up to which that
    // day is counted.
    EXPECT_DOUBLE_EQ(dayFilterOffSeconds(row.events, now, now, row.devices), row.offSeconds);
    EXPECT_DOUBLE_EQ(dayFilterCoverage(row.events, now, now, row.devices), row.coverage);
  }
  const std::vector<FilterStatusEvent> on{event("A", yesterday, true)};
  EXPECT_EQ(dayFilterCoverage(on, at(2024, 3, 6, 12, 0), now, {}), 0) << "a day that has not begun";
  // The off report came at 20:00, so 4 hours remain until midnight. The hours before it are
  // unknown and do not count as off.
  EXPECT_EQ(dayFilterOffSeconds({event("A", yesterday, false)}, yesterday, now, {}), 4 * 3600)
      << "a past day counts whole, from its first report";
}

TEST(FilterDayBars, OffSelectionsAreEqualOverTrackAndInterval) {
  using Selection = FilterDayBarsView::OffSelection;
  const FilterStatusTimeline::Interval off{platform::Date::fromUnixSeconds(100), platform::Date::fromUnixSeconds(200), false};
  const Selection a{"A", "Mac", "laptopcomputer", off};
  EXPECT_EQ(a, (Selection{"A", "Mac", "laptopcomputer", off}));
  // Each field changed alone makes another selection.
  const std::pair<const char *, Selection> changed[] = {
      {"track", {"B", "Mac", "laptopcomputer", off}},
      {"label", {"A", "iPhone", "laptopcomputer", off}},
      {"symbol", {"A", "Mac", "iphone", off}},
      {"interval state", {"A", "Mac", "laptopcomputer", {off.start, off.end, true}}},
      {"interval start", {"A", "Mac", "laptopcomputer", {off.start.addingTimeInterval(1), off.end, false}}},
      {"interval end", {"A", "Mac", "laptopcomputer", {off.start, off.end.addingTimeInterval(1), false}}},
  };
  for (const auto &[name, other] : changed) EXPECT_NE(a, other) << name;
  // The device id is the current one in both calls, so the first argument alone makes the
  // difference.
  EXPECT_FALSE(FilterDeviceDetailView::isThisDeviceFor(false, FilterDeviceID::current())) << "never on a friend's page";
  EXPECT_TRUE(FilterDeviceDetailView::isThisDeviceFor(true, FilterDeviceID::current()));
}

namespace {

class AddFriendTest : public BackendTest {
 protected:
  void SetUp() override {
    // The base class sets up first and the fake clock is switched on afterwards; TearDown undoes
    // this in reverse, so later tests run on the real clock.
    BackendTest::SetUp();
    ui::clock::useFake(true);
  }
  void TearDown() override {
    ui::clock::useFake(false);
    BackendTest::TearDown();
  }
  // Sends and waits for the outcome to show; the dismissal waits on the UI clock.
  void send(AddFriendState &page, const QString &username, int &dismissed) {
    // The callback keeps a reference to the caller's counter, so the caller has to let the request
    // and its pause finish before that counter goes out of scope.
    platform::detach(page.sendRequest(username, [&dismissed] { ++dismissed; }));
    ASSERT_TRUE(vantry_test::runUntil([&page] { return page.statusMessage().has_value(); }));
  }
};

}  // namespace

TEST_F(AddFriendTest, SendingShowsTheOutcomeAndDismissesOnlyAfterSuccess) {
  const fake::FakeUser &other = server.addUser(QStringLiteral("sam@vantry.test"), QStringLiteral("secret-2"));
  const QString otherId = other.id;
  const fake::FakeUser &me = signIn();
  // Sam's request is already waiting, which turns sending one to Sam into accepting his.
  server.tables().insert(QStringLiteral("friend_requests"),
                         QJsonObject{{"id", newUuid()},
                                     {"from_user", otherId},
                                     {"to_user", me.id},
                                     {"from_username", "sam@vantry.test"},
                                     {"to_username", me.email},
                                     {"created_at", "2024-03-05T08:00:00Z"}});
  server.addUser(QStringLiteral("kim@vantry.test"), QStringLiteral("secret-3"));
  struct Row {
    const char *name;
    QString username;
    QString message;
    bool added;
  };
  // One row for each outcome: accepting a waiting request, making a new one, and an error, which
  // is provoked by entering the user's own address.
  const std::vector<Row> rows = {
      {"they had asked", "sam@vantry.test", QStringLiteral("sam@vantry.test had already asked you — you're friends now."),
       true},
      {"a new request", "kim@vantry.test",
       QStringLiteral("Asked kim@vantry.test. You'll see their habits once they accept."), true},
      {"refused", me.email, QStringLiteral("Couldn't send that request: You can't add yourself as a friend."), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The page is new for each row, but the server is shared, so the counts after the loop add up
    // over all three.
    AddFriendState page;
    int dismissed = 0;
    send(page, row.username, dismissed);
    EXPECT_EQ(page.statusMessage(), row.message);
    EXPECT_EQ(page.didAdd(), row.added);
    // A refusal ends the work as soon as its message shows. A success stays busy until the clock
    // moves on, which does not happen before the next step.
    EXPECT_EQ(page.isWorking(), row.added) << "working through the pause before the page closes";
    // Takes the fake clock past the pause before closing. In the refused row it also shows that no
    // dismissal was waiting to fire.
    ui::clock::advance(0.9);
    ASSERT_TRUE(vantry_test::runUntil([&page] { return !page.isWorking(); }));
    EXPECT_EQ(dismissed, row.added ? 1 : 0);
    ASSERT_TRUE(waitForBackgroundWork());
  }
  EXPECT_EQ(server.tables().rows(QStringLiteral("friends")).size(), 1u) << "accepting theirs made the friendship";
  // Sam's request went away when it was accepted, Kim's was added and the refused one left no row:
  // 1 - 1 + 1 = 1.
  EXPECT_EQ(server.tables().rows(QStringLiteral("friend_requests")).size(), 1u) << "only the new request is waiting";
}

TEST_F(AddFriendTest, APickedContactWithAnAccountIsShownAtOnce) {
  AddFriendState page;
  // Both flags are raised first, so the checks below prove that picking a contact clears them.
  page.showContacts = true;
  page.notFound = true;
  // The contact's own address differs from that of the account. The field has to take the
  // account's, since that is where a request must go.
  page.contactPicked({"c1", "Ann Lee", "ann@example.test"}, PartnerProfile{"u-ann", "ann@vantry.test"});
  EXPECT_FALSE(page.showContacts());
  EXPECT_FALSE(page.notFound());
  EXPECT_EQ(page.foundUser(), (PartnerProfile{"u-ann", "ann@vantry.test"}));
  EXPECT_EQ(page.statusMessage(), QStringLiteral("Ann Lee is on Vantry."));
  EXPECT_EQ(page.email(), QStringLiteral("ann@vantry.test"));

  // Picking someone without a known account must also forget Ann's profile, or a request could
  // still go to her.
  page.contactPicked({"c2", "Bo", "bo@example.test"}, std::nullopt);
  EXPECT_FALSE(page.foundUser().has_value());
  EXPECT_EQ(page.email(), QStringLiteral("bo@example.test")) << "the lookup starts on the contact's address";
  // The lookup runs in the background, so it is left to finish before `page` goes out of scope.
  ASSERT_TRUE(waitForBackgroundWork());
}
