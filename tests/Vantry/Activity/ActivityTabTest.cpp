// The Activity tab and its pages over the shared sensor hub: the tiles, the
// timeline and its chips, the sleep card's verdict rules, one wallet log per
// night and user, the block page's events, the event page's fields.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/HabitController.h"
#include "Health/Screens/ActivityDetailPages.h"
#include "Health/Screens/ActivityTabView.h"
#include "Health/VerificationController.h"
#include "Habits/DayReport.h"
#include "Wallet/CarrotService.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <QJsonArray>

namespace vantry::testing {
namespace {

using Tab = ActivityTabView;
using platform::Date;

// Builds a moment in March 2024, the month that the fixed clock and the fixtures share. The
// calendar's optional is dereferenced unchecked, so the arguments must name a real day and time.
Date march(int day, int hour, int minute = 0) { return *platform::Calendar::date(2024, 3, day, hour, minute); }

// A habit verified by activity, whose configValue holds the bed and wake targets in one string.
// The sleep card depends on that window: the default is shown as "Target: bed 22:30 · wake 07:00",
// and without such a habit the tab has no sleep card.
UserHabit sleepHabit(const QString &window = QStringLiteral("22:30-07:00")) {
  UserHabit h;
  h.id = QUuid::createUuid();
  h.templateName = QStringLiteral("Sleep");
  h.color = QStringLiteral("#123456");
  h.configValue = window;
  h.verificationMethod.type = VerificationType::activity;
  h.verificationMethod.name = QStringLiteral("Activity");
  h.verificationMethods = {h.verificationMethod};
  return h;
}

// An evaluated night, placed by the end of its window. The start is 8.5 hours earlier, so 07:00 on
// the 5th gives 22:30 on the 4th, in step with sleepHabit's default window. Traffic, phone use,
// sleep times and the inconclusive reason stay at their defaults; a test that needs them sets them
// on its copy.
SleepAdherenceResult night(bool hit, Date windowEnd = march(5, 7)) {
  SleepAdherenceResult r;
  r.hit = hit;
  r.windowStart = windowEnd.addingTimeInterval(-8.5 * 3600);
  r.windowEnd = windowEnd;
  r.evaluatedBuckets = 48;
  r.longestActiveRunMinutes = 12;
  r.totalActiveMinutes = 30;
  return r;
}

// Today's ten-minute blocks up to 09:40, some walked, some with the phone in use.
std::vector<ActivityBucket> todaysBlocks() {
  std::vector<ActivityBucket> list;
  // 144 blocks of 600 seconds fill a 24-hour day, so the index times ten is the start in minutes
  // after midnight: block 45 starts at 450 minutes, 07:30.
  for (int i = 0; i < 144; ++i) {
    ActivityBucket b;
    b.index = i;
    b.start = march(5, 0).addingTimeInterval(i * 600.0);
    b.end = b.start.addingTimeInterval(600);
    // The strict comparison makes block 57 (09:30) the last with data. Block 58 starts at exactly
    // 09:40, the fixture's fixed time, and so has not begun.
    b.hasData = b.start < march(5, 9, 40);
    // Steps start at block 40, 06:40. A multiple of 5 leaves remainder zero and gets no steps, so
    // 45 and 50 are still, while 51 gets 20 + 2703 % 400 = 323. The values are the same on each
    // run, which the reference pictures rely on.
    if (b.hasData && i >= 40) b.steps = (i * 37) % 5 == 0 ? 0 : 20 + (i * 53) % 400;
    if (b.hasData) b.unlockedSeconds = 0;
    if (b.hasData && (i == 45 || i == 50 || i == 51)) b.remotePhoneUnlockedSeconds = 240;
    // One second under a minute, beside blocks with 240 seconds, to cover phone use that is too
    // short to be marked.
    if (i == 52) b.remotePhoneUnlockedSeconds = 59;
    list.push_back(b);
  }
  return list;
}

// The hub, the habit controller and the wallet service are shared objects that outlive a test, so
// they are reset both before and after it. Tests feed the screens by writing to these objects
// directly, with no sensor involved.
class ActivityTab : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // Fixed before the controllers are reset, so that whatever they build afterwards already sees
    // 09:40 on 5 March, the time at which todaysBlocks stops having data.
    platform::Clock::setFixed(march(5, 9, 40));
    VerificationController::resetSharedForTesting();
    HabitController::resetSharedForTesting();
    CarrotService::resetSharedForTesting();
  }
  void TearDown() override {
    // The wait comes first: work that a test started may still use the shared controllers and the
    // test server, and must end before they are reset.
    EXPECT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
    VerificationController::resetSharedForTesting();
    HabitController::resetSharedForTesting();
    CarrotService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  static VerificationController &hub() { return VerificationController::shared(); }
  static ui::View hosted(ui::View page) { return ui::NavigationStack(std::move(page)); }
  // The user's own published night, which the drift from the targets is read from.
  static void publishNight(Date asleep, Date woke) {
    // The report is cached per user, so the stored user id and the id given to saveValue have to
    // be the same.
    platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("u1"));
    DayReport r;
    // A night belongs to the day of waking: asleep at 22:40 on the 4th and awake at 07:05 on the
    // 5th makes a report for the 5th.
    r.day = platform::Calendar::dayKey(woke);
    r.sleepStart = asleep;
    r.wakeAt = woke;
    RemoteDataCache::shared().saveValue(QJsonArray{r.toJson()}, QStringLiteral("day_reports"), QStringLiteral("u1"));
  }
  // Counts the rows that reached the test server, so a log that was only remembered locally does
  // not show up here.
  qsizetype dailyLogs() { return qsizetype(server.tables().rows(QStringLiteral("daily_habit_logs")).size()); }
};

TEST_F(ActivityTab, TilesAndHourLabelsFromTheBuckets) {
  std::vector<ActivityBucket> list;
  const std::pair<bool, qint64> blocks[] = {{true, 0}, {true, 5}, {true, 9}, {true, 9}, {false, 3}};
  for (const auto &[hasData, steps] : blocks) {
    ActivityBucket b;
    // Taken before the push, so the index equals the block's position in the list.
    b.index = qint64(list.size());
    b.hasData = hasData;
    b.steps = steps;
    list.push_back(b);
  }
  // The sum takes in the block without data as well: 0 + 5 + 9 + 9 + 3 = 26. The count below
  // leaves that block out, and also the begun block with no steps.
  EXPECT_EQ(Tab::totalSteps(list), 26);
  EXPECT_EQ(Tab::activeBlockCount(list), 3);       // a block not begun never counts
  EXPECT_EQ(Tab::mostActiveBucket(list)->index, 2);  // the earlier of two equals
  // An empty list gives no bucket, so callers have to check the result before reading its index.
  EXPECT_FALSE(Tab::mostActiveBucket({}));
  // Hours 0 and 12 are the edges of the twelve-hour form: both must read 12, not 0, with only the
  // letter telling them apart.
  const std::pair<int, const char *> labels[] = {{0, "12a"}, {9, "9a"}, {11, "11a"}, {12, "12p"}, {23, "11p"}};
  for (const auto &[hour, text] : labels) EXPECT_EQ(Tab::hourLabel(hour), QString::fromLatin1(text));
}

TEST_F(ActivityTab, VerdictCardFollowsLastNightsDriftElseTheEvaluation) {
  struct Row {
    std::optional<std::pair<Date, Date>> published;  // asleep, woke
    bool evaluationHit;
    bool shown;
  };
  // A published night outranks the evaluation in both directions. Ten minutes late to bed and five
  // late to rise still pass, thirty minutes late at either end fails, and being early is no miss.
  // The limit between ten and thirty minutes is not pinned here.
  const Row rows[] = {
      {std::nullopt, true, true},
      {std::nullopt, false, false},
      {std::pair{march(4, 22, 40), march(5, 7, 5)}, false, true},   // on goal both ends
      {std::pair{march(4, 23, 0), march(5, 7, 0)}, true, false},    // bed 30 min late: a miss whatever the hit
      {std::pair{march(4, 22, 0), march(5, 7, 30)}, true, false},   // woke late
      {std::pair{march(4, 22, 0), march(5, 6, 30)}, false, true},   // early both ends
  };
  for (const Row &r : rows) {
    // Both the cached report and the user id are cleared for each row; otherwise a night published
    // by an earlier row could decide a later one.
    RemoteDataCache::resetSharedForTesting();
    platform::UserDefaults::standard().remove(QStringLiteral("user_id"));
    if (r.published) publishNight(r.published->first, r.published->second);
    EXPECT_EQ(Tab::sleepVerdictHit(night(r.evaluationHit), QStringLiteral("22:30"), QStringLiteral("07:00")), r.shown)
        << (r.published ? qPrintable(platform::Calendar::dayKey(r.published->first)) : "none");
  }
}

TEST_F(ActivityTab, EachNightReachesTheWalletOncePerUser) {
  const QString me = signIn().id;
  HabitCommitment sleep;
  sleep.id = QUuid::createUuid();
  sleep.userId = me;
  sleep.habitName = QStringLiteral("Sleep");
  sleep.carrotsAmountCents = 500;
  // The commitment predates both nights used below, so neither falls before it was made.
  sleep.createdAt = march(1, 8);
  CarrotService::shared().commitments = std::vector<HabitCommitment>{sleep};
  hub().latestSleepResult = night(true);

  // Two conclusive evaluations of one night, the second before the first log is answered.
  Tab::handleSleepVerdict(true);
  // No event loop runs between the two calls, so the second cannot rely on the server's answer to
  // the first. The night has to be marked as taken when the log is sent, not when it is confirmed.
  Tab::handleSleepVerdict(true);
  ASSERT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
  EXPECT_EQ(dailyLogs(), 1);
  // A reload later: the same night again.
  Tab::handleSleepVerdict(false);
  // The verdict passed is now a miss, but the hub still holds the same night. A changed verdict
  // must not produce a second row.
  ASSERT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
  EXPECT_EQ(dailyLogs(), 1);
  // The next night is logged.
  platform::Clock::setFixed(march(6, 9, 0));
  // The clock and the window's end both move on by a day, which makes this a new night rather than
  // a repeat. Its verdict is a miss, so the row read below can't be mistaken for the first one.
  hub().latestSleepResult = night(false, march(6, 7));
  Tab::handleSleepVerdict(false);
  ASSERT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
  EXPECT_EQ(dailyLogs(), 2);
  const QJsonObject last = server.tables().rows(QStringLiteral("daily_habit_logs")).back();
  EXPECT_FALSE(last.value(QStringLiteral("hit")).toBool());
  EXPECT_EQ(last.value(QStringLiteral("verified_via")).toString(), QStringLiteral("activity"));
}

TEST_F(ActivityTab, ANightWithoutACommitmentIsNotRemembered) {
  signIn();
  hub().latestSleepResult = night(true);
  // The verdict is conclusive and a user is signed in; the missing commitment is the one thing
  // that keeps the log from being posted.
  Tab::handleSleepVerdict(true);
  ASSERT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
  EXPECT_EQ(dailyLogs(), 0);
  // Nothing was posted, so the night may still be logged once a commitment exists.
  HabitCommitment sleep;
  sleep.id = QUuid::createUuid();
  sleep.userId = AuthManager::shared().currentUserId.get().value_or(QString());
  sleep.habitName = QStringLiteral("Sleep");
  sleep.createdAt = march(1, 8);
  CarrotService::shared().commitments = std::vector<HabitCommitment>{sleep};
  // The same night and verdict as before. If the first attempt had marked the night as done, this
  // call would post nothing. The commitment has no amount set, and a log is expected all the same.
  Tab::handleSleepVerdict(true);
  ASSERT_TRUE(vantry_test::runUntil(vantry_test::backgroundWorkDone));
  EXPECT_EQ(dailyLogs(), 1);
}

TEST_F(ActivityTab, EmptyTab) {
  ui::testing::Harness h(hosted(Tab{}), {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("No step data yet")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("—")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Sleep")).exists());  // no habit with a window: no card
  EXPECT_TRUE(h.find(QStringLiteral("activity-refresh")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("activity-tab-empty")));
  h.writeArtifact(QStringLiteral("activity-tab-empty"));

  // The flag is set on the hub after the first picture was compared; the harness sees it at the
  // next update. The refresh button stays in place while loading but is disabled, so a second read
  // can't be started from it.
  hub().isLoadingBuckets = true;
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Reading today's activity…")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("activity-refresh")).isEnabled());
}

TEST_F(ActivityTab, BlocksAndTheSleepCard) {
  HabitController::shared().habits = std::vector<UserHabit>{sleepHabit()};
  hub().activityBuckets = todaysBlocks();
  SleepAdherenceResult hit = night(true);
  // Traffic blocks are what let the card speak about the phone: with 40 of them, zero minutes
  // reads as "No phone use seen". The miss below has none and gets the note about the filter
  // instead.
  hit.trafficBuckets = 40;
  hit.fellAsleepAt = march(4, 22, 42);
  hit.wokeUpAt = march(5, 6, 58);
  hit.phoneUseMinutes = 0;
  hub().latestSleepResult = hit;
  ui::testing::Harness h(hosted(Tab{}), {860, 900});
  h.update();
  // Begun blocks are links; later ones are not. 59 seconds of phone use is not "in use".
  EXPECT_TRUE(h.find(QStringLiteral("activity-block-57")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("activity-block-58")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Target: bed 22:30 · wake 07:00")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Last night counted as a hit")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Longest movement 12 min · total 30 min across the 48-block window")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Fell asleep ~10:42 PM · woke ~6:58 AM")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("No phone use seen during the window")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("activity-tab-blocks-hit")));
  h.writeArtifact(QStringLiteral("activity-tab-blocks-hit"));

  // Starts from a fresh night instead of changing the hit, so no traffic, sleep times or phone
  // minutes carry over from the first picture.
  SleepAdherenceResult miss = night(false);
  hub().latestSleepResult = miss;  // no traffic: judged by movement only
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Last night counted as a miss")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Filter was off overnight — judged by movement only")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("activity-tab-miss")));
  h.writeArtifact(QStringLiteral("activity-tab-miss"));

  SleepAdherenceResult unsure = night(false);
  // The reason takes precedence over the verdict: hit is false here, yet the card must show the
  // reason and not a miss. The phone line still appears beside it.
  unsure.inconclusiveReason = QStringLiteral("Not enough data in the sleep window");
  unsure.trafficBuckets = 10;
  unsure.phoneUseMinutes = 25;
  hub().latestSleepResult = unsure;
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Not enough data in the sleep window")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Last night counted as a miss")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Phone use 25 min during the window")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("activity-tab-inconclusive")));
  h.writeArtifact(QStringLiteral("activity-tab-inconclusive"));

  // A chip opens its block's page.
  h.tap(h.find(QStringLiteral("activity-block-45")));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("Steps in this block")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("7:30 AM – 7:40 AM")).exists());
}

// The day's chips stay as built while the hub's blocks are the same (a new
// verdict rebuilds the tab around them), and follow the blocks once they change.
TEST_F(ActivityTab, TimelineKeptUntilItsBlocksChange) {
  HabitController::shared().habits = std::vector<UserHabit>{sleepHabit()};
  hub().activityBuckets = todaysBlocks();
  ui::testing::Harness h(hosted(Tab{}), {860, 900});
  h.update();
  // The baseline is read after the first build. A later rise in the count shows that a subtree was
  // reused, which the visible texts alone could not prove.
  const auto kept = h.host().keptSubtreeCount();
  hub().latestSleepResult = night(true);
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Last night counted as a hit")).exists());
  EXPECT_GT(h.host().keptSubtreeCount(), kept) << "the timeline was built again";

  std::vector<ActivityBucket> later = todaysBlocks();
  // Only one block differs and the list keeps its length of 144, so the change has to be noticed
  // from the blocks' contents. Block 58 starts at 580 minutes, hence the 9:40 page below.
  later[58].hasData = true;
  later[58].steps = 120;
  hub().activityBuckets = later;
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("activity-block-58")).exists());
  h.tap(h.find(QStringLiteral("activity-block-58")));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("9:40 AM – 9:50 AM")).exists());
}

TEST_F(ActivityTab, BlockPageShowsOnlyItsOwnEvents) {
  // Block 54 runs from 09:00 to 09:10, so the events made below, 09:04 to 09:05 and 09:05 to
  // 09:06, lie inside it.
  ActivityBucket block = todaysBlocks()[54];
  block.unlockedSeconds = std::nullopt;
  block.remotePhoneUnlockedSeconds = 120;
  PedometerEvent e;
  e.startDate = block.start.addingTimeInterval(240);
  e.endDate = e.startDate.addingTimeInterval(60);
  e.numberOfSteps = 42;
  PedometerEvent f = e;
  // As a copy of e, this event would otherwise carry the same id.
  f.id = 1;
  f.startDate = e.endDate;
  f.endDate = f.startDate.addingTimeInterval(60);
  f.numberOfSteps = 17;
  // The hub holds one list of events together with the index of the block it was read for. With 53
  // there and page 54 open, the page must ignore the list even though it isn't empty.
  hub().eventsBucketIndex = qint64(53);  // another block's events are held
  hub().pedometerEvents = std::vector<PedometerEvent>{e};

  ui::testing::Harness h(hosted(BucketDetailView{{}, block}), {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("No pedometer events in this block.")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("probe not watching")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("No data")).exists());

  // The index now matches, but the loading flag still hides the list. The events appear once the
  // flag is cleared, without being set again.
  hub().eventsBucketIndex = block.index;
  hub().isLoadingEvents = true;
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Reading pedometer events…")).exists());
  hub().isLoadingEvents = false;
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("1 event")).exists());
  hub().pedometerEvents = std::vector<PedometerEvent>{e, f};
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("2 events")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("9:04:00 AM – 9:05:00 AM")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("42 steps")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("activity-block-page")));
  h.writeArtifact(QStringLiteral("activity-block-page"));

  h.tap(h.findText(QStringLiteral("42 steps")));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("Number of steps")).exists());
}

TEST_F(ActivityTab, EventPageAndDurations) {
  const Date start = march(5, 9, 4);
  // Seconds are rounded before they are split into minutes: 59.4 becomes 59, while 59.5 becomes 60
  // and reads "1 min", never "60 sec". A zero remainder is dropped, as in "2 min", but a zero
  // duration still says "0 sec".
  const std::pair<double, const char *> durations[] = {
      {0, "0 sec"}, {59.4, "59 sec"}, {59.5, "1 min"}, {60, "1 min"}, {65, "1 min 5 sec"}, {120, "2 min"}};
  for (const auto &[seconds, text] : durations)
    EXPECT_EQ(pedometerEventDurationText(start, start.addingTimeInterval(seconds)), QString::fromUtf8(text));
  EXPECT_EQ(activityTimeRangeText(start, march(5, 9, 10), ActivityTimeStyle::shortTime),
            QStringLiteral("9:04 AM – 9:10 AM"));

  PedometerEvent bare;
  bare.startDate = start;
  bare.endDate = start.addingTimeInterval(60);
  bare.numberOfSteps = 42;
  ui::testing::Harness h(hosted(PedometerEventDetailView{{}, bare}), {860, 900});
  h.update();
  // Six is the number of optional measurements: distance, floors up, floors down, current pace,
  // average pace and cadence. A new optional row on the page changes this count.
  EXPECT_EQ(h.findAll([](const ui::testing::Element &e) { return e.text() == QStringLiteral("Not reported"); }).size(),
            6u);

  PedometerEvent full = bare;
  // 512.34 m is shown with one decimal, and the feet are worked out from the full value: 512.34 ×
  // 3.28084 ≈ 1680.9, rounded to 1681.
  full.distanceMeters = 512.34;
  full.floorsAscended = 2;
  // A measured zero, as opposed to the unset field of the bare event.
  full.floorsDescended = 0;
  full.currentPace = 0.8;
  full.averageActivePace = 0.75;
  full.currentCadence = 1.72;
  h.setRoot(hosted(PedometerEventDetailView{{}, full}));
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("512.3 m (1681 ft)")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("1.72 steps/sec")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("0.80 sec/m")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("activity-event-page")));
  h.writeArtifact(QStringLiteral("activity-event-page"));
}

}  // namespace
}  // namespace vantry::testing
