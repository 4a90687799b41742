// The two day models other screens rely on: an hour's readings (active, kind,
// intensity, chips), the yes/no day with its bridging, wake and sleep hours
// and runs, the example day, and runs of any test over a day's hours.
#include "Art/BinaryDay.h"
#include "Art/ProtoDay.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace day_model_test {

using Kind = ProtoHour::Kind;

// Builds days by hand and checks what the two models read from them. A helper takes a bare hour
// and returns it with its data flag set, so a table row can describe an hour in one expression;
// others make a whole elapsed day and change chosen hours. BinaryDay is computed from a ProtoDay
// when it is constructed, so each change to the hours has to be made before that. Runs are written
// as pairs of first hour and length.
ProtoHour withData(ProtoHour h) {
  h.hasData = true;
  return h;
}

// A fully elapsed day; the listed hours get the change.
ProtoDay elapsedDay(const std::vector<int> &hours, const std::function<void(ProtoHour &)> &change) {
  // The change runs after the data flag is set, so it may also clear it again. Listed hours serve
  // directly as indices without a bounds check and have to lie in 0 through 23.
  ProtoDay day = ProtoDay::empty();
  for (ProtoHour &h : day.hours) h.hasData = true;
  for (int h : hours) change(day.hours[size_t(h)]);
  return day;
}
// A hundred steps lie well above the bound of 20, so both models read these hours as active.
ProtoDay walkedAt(const std::vector<int> &hours) {
  return elapsedDay(hours, [](ProtoHour &h) { h.steps = 100; });
}
// Collects the hour number each entry carries, in the order of the list.
std::vector<int> awakeHours(const BinaryDay &day) {
  std::vector<int> out;
  for (const BinaryDay::Hour &h : day.hours)
    if (h.awake) out.push_back(h.hour);
  return out;
}

TEST(DayModel, AnHoursReadings) {
  struct Case {
    const char *name;
    ProtoHour hour;
    bool active;
    Kind kind;
  };
  // The rows pin the precedence. Missing data gives future whatever else is set; with data, a
  // recording wins over the phone and the computer over walking. Steps need more than 20, unlocked
  // time needs 60 seconds or more. The active flag is a separate matter: a recording or the away
  // flag sets it even without data, while steps without data do not.
  const std::vector<Case> cases = {
      {"nothing", withData({}), false, Kind::quiet},
      {"no data", {}, false, Kind::future},
      {"a recording in an hour without data", ProtoHour{.recordings = {"Run"}}, true, Kind::future},
      {"a recording wins over a phone unlock",
       withData({.recordings = {"Run"}, .remotePhoneUnlockedSeconds = 600}), true, Kind::habit},
      {"away, phone sites", withData({.phoneDomains = 3, .isAway = true}), true, Kind::background},
      {"away, queries", withData({.queryCount = 3, .isAway = true}), true, Kind::background},
      {"away, computer sites only", withData({.computerDomains = 9, .isAway = true}), true, Kind::quiet},
      {"away without data", ProtoHour{.isAway = true}, true, Kind::future},
      {"exactly 20 steps", withData({.steps = 20}), false, Kind::quiet},
      {"21 steps", withData({.steps = 21}), true, Kind::walking},
      {"phone unlocked 59 s", withData({.remotePhoneUnlockedSeconds = 59}), false, Kind::quiet},
      {"phone unlocked 60 s", withData({.remotePhoneUnlockedSeconds = 60}), true, Kind::phone},
      {"this computer 60 s", withData({.unlockedSeconds = 60}), true, Kind::computer},
      {"other computer 60 s beats walking", withData({.steps = 500, .computerUnlockedSeconds = 60}), true,
       Kind::computer},
      {"steps without data", ProtoHour{.steps = 900}, false, Kind::future},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.hour.isActive(), c.active);
    EXPECT_EQ(c.hour.baseKind(), c.kind);
  }
}

TEST(DayModel, KindsInsideAndOutsideTheWakingSpan) {
  // The waking span runs from the first active hour to the last. A quiet hour inside it stays
  // quiet, one outside it becomes asleep, and an hour without data stays future on either side.
  ProtoDay day = walkedAt({8, 20});
  day.hours[23].hasData = false;
  day.hours[5].isAway = true;  // active through the away flag alone: opens the span
  EXPECT_EQ(day.firstActiveHour(), 5);
  EXPECT_EQ(day.lastActiveHour(), 20);
  EXPECT_EQ(day.hours[4].kind(day), Kind::asleep);
  EXPECT_EQ(day.hours[5].kind(day), Kind::quiet);
  EXPECT_EQ(day.hours[12].kind(day), Kind::quiet);
  EXPECT_EQ(day.hours[20].kind(day), Kind::walking);
  EXPECT_EQ(day.hours[21].kind(day), Kind::asleep);
  EXPECT_EQ(day.hours[23].kind(day), Kind::future);
  EXPECT_EQ(day.activeHours(), 16);  // 5 through 20

  // A recording in an hour without data can end the span but is not counted.
  ProtoDay recorded = walkedAt({8});
  recorded.hours[22].hasData = false;
  recorded.hours[22].recordings = {"Read"};
  EXPECT_EQ(recorded.lastActiveHour(), 22);
  EXPECT_EQ(recorded.hours[15].kind(recorded), Kind::quiet);
  EXPECT_EQ(recorded.activeHours(), 14);  // 8 through 21

  // With no active hour there is no span to be inside of, so even noon reads as asleep and the
  // first active hour is an empty optional.
  const ProtoDay idle = elapsedDay({}, [](ProtoHour &) {});
  EXPECT_EQ(idle.hours[12].kind(idle), Kind::asleep);
  EXPECT_EQ(idle.activeHours(), 0);
  EXPECT_FALSE(idle.firstActiveHour());
}

TEST(DayModel, IntensityAndChips) {
  EXPECT_DOUBLE_EQ(withData({.steps = 300, .phoneDomains = 45}).intensity(), 1);
  EXPECT_DOUBLE_EQ(withData({.steps = 60, .recordings = {"Run"}}).intensity(), 0.45);
  EXPECT_DOUBLE_EQ(withData({.steps = 300, .computerDomains = 24}).intensity(), 0.8);
  // Missing data brings the intensity to 0, even with 600 steps and a recording.
  EXPECT_DOUBLE_EQ((ProtoHour{.steps = 600, .recordings = {"Run"}}.intensity()), 0);

  // An hour shows at most four chips and the steps come first, so only three of the seven
  // recordings find room.
  const ProtoHour busy = withData({.steps = 120, .recordings = {"A", "B", "C", "D", "E", "F", "G"}});
  EXPECT_EQ(busy.chips(), (std::vector<QString>{"120 steps", "A", "B", "C"}));
  // Steps, phone sites and computer sites take three places, which leaves one for the first of the
  // three domains.
  const ProtoHour counted = withData({.steps = 1, .phoneDomains = 7, .computerDomains = 3, .domains = {"a.org", "b.org", "c.org"}});
  EXPECT_EQ(counted.chips(), (std::vector<QString>{"1 steps", "7 sites", "💻 3", "a.org"}));
  // A count of 0 makes no chip. Domains stop at two even though two more places are free.
  EXPECT_EQ(withData({.phoneDomains = 0, .domains = {"a.org", "b.org", "c.org"}}).chips(),
            (std::vector<QString>{"a.org", "b.org"}));
}

TEST(DayModel, YesNoDayBridgesOneHourGaps) {
  struct Case {
    const char *name;
    std::vector<int> direct;
    std::vector<int> awake;
    std::optional<int> wake, sleep;
  };
  // An hour is bridged when both its neighbours are directly awake; hour 23 has no later
  // neighbour, so it cannot be. The sleep hour is the one after the last awake hour, which lets it
  // reach 24: awake at 22 gives 23, awake at 23 gives 24.
  const std::vector<Case> cases = {
      {"1,0,1 is bridged", {3, 5}, {3, 4, 5}, 3, 6},
      {"1,0,0,1 is not", {3, 6}, {3, 6}, 3, 7},
      {"a gap before the last hour is bridged", {21, 23}, {21, 22, 23}, 21, 24},
      {"the last hour is not", {22}, {22}, 22, 23},
      {"awake until midnight", {22, 23}, {22, 23}, 22, 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryDay day(walkedAt(c.direct));
    EXPECT_EQ(awakeHours(day), c.awake);
    EXPECT_EQ(day.wakeHour, c.wake);
    EXPECT_EQ(day.sleepHour, c.sleep);
  }
  EXPECT_EQ(BinaryDay(walkedAt({22, 23})).awakeRuns(), (HourRuns{{22, 2}}));
  // Bridging reads the direct flags: 1,0,1,0,1 is awake throughout, not more.
  EXPECT_EQ(awakeHours(BinaryDay(walkedAt({2, 4, 6}))), (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST(DayModel, YesNoFlagsOfAnHour) {
  // Twenty steps are one too few for an active hour, which separates the walked flag from the
  // awake one.
  ProtoDay day = elapsedDay({10}, [](ProtoHour &h) { h.steps = 20; });
  day.hours[11].unlockedSeconds = 60;
  // Hour 12 sits between two directly awake hours, so the bridge would take it in. Its data is
  // removed to show that an hour that has not elapsed stays out.
  day.hours[12].recordings = {"Run"};
  day.hours[12].hasData = false;
  day.hours[13].isAway = true;
  const BinaryDay b(day);
  EXPECT_TRUE(b.hours[10].walked);  // one step is enough
  EXPECT_FALSE(b.hours[10].awake);
  EXPECT_TRUE(b.hours[11].device);
  EXPECT_FALSE(b.direct[12]);  // a recording counts here only with data
  EXPECT_FALSE(b.hours[12].elapsed);
  EXPECT_TRUE(b.direct[13]);
  EXPECT_EQ(awakeHours(b), (std::vector<int>{11, 13}));
  EXPECT_FALSE(b.hours[12].awake);  // no data, whatever the bridge says
}

TEST(DayModel, RunsOfANightAndOfADayWithoutAwakeHours) {
  // Without an awake hour the whole elapsed day is one sleep run, and both the wake and the sleep
  // hour are empty.
  const BinaryDay idle(elapsedDay({}, [](ProtoHour &) {}));
  EXPECT_TRUE(idle.awakeRuns().empty());
  EXPECT_EQ(idle.sleepRuns(), (HourRuns{{0, 24}}));
  EXPECT_FALSE(idle.wakeHour);
  EXPECT_FALSE(idle.sleepHour);

  ProtoDay partly = walkedAt({7, 8});
  // Hours from 12 on have no data and belong to neither kind of run, so the second sleep run
  // covers 9, 10 and 11 and ends at noon, not at midnight.
  for (int h = 12; h < 24; ++h) partly.hours[size_t(h)].hasData = false;
  const BinaryDay b(partly);
  EXPECT_EQ(b.awakeRuns(), (HourRuns{{7, 2}}));
  EXPECT_EQ(b.sleepRuns(), (HourRuns{{0, 7}, {9, 3}}));
}

TEST(DayModel, RunsOfAnyTest) {
  const ProtoDay day = walkedAt({3, 4, 6, 23});
  const auto walking = [](const ProtoHour &h) { return h.steps > 20; };
  // The run at 23 has no later hour to close it; the end of the list must do so, with length 1.
  EXPECT_EQ(day.runs(walking), (HourRuns{{3, 2}, {6, 1}, {23, 1}}));
  EXPECT_EQ(day.runs([](const ProtoHour &) { return true; }), (HourRuns{{0, 24}}));
  EXPECT_TRUE(day.runs([](const ProtoHour &) { return false; }).empty());
  EXPECT_TRUE(ProtoDay{}.runs(walking).empty());
  EXPECT_EQ(hourRuns(day.hours, walking), day.runs(walking));
  // Lengths come from hour numbers: a list with hour 5 missing still spans it.
  std::vector<ProtoHour> gappy{day.hours[3], day.hours[4], day.hours[6], day.hours[7]};
  EXPECT_EQ(hourRuns(gappy, walking), (HourRuns{{3, 4}}));
}

TEST(DayModel, TheExampleDay) {
  const ProtoDay &sample = ProtoDay::sample();
  // Asserted, not just expected, because the lines below index the hours directly.
  ASSERT_EQ(sample.hours.size(), 24u);
  std::vector<int> active;
  for (const ProtoHour &h : sample.hours) {
    EXPECT_TRUE(h.hasData);
    EXPECT_FALSE(h.unlockedSeconds || h.remotePhoneUnlockedSeconds || h.computerUnlockedSeconds);
    if (h.isActive()) active.push_back(h.hour);
  }
  EXPECT_EQ(active, (std::vector<int>{7, 8, 12, 17, 19}));
  // Counted over the span from 7 through 19, 13 hours, although only five of them are active
  // themselves.
  EXPECT_EQ(sample.activeHours(), 13);
  EXPECT_EQ(sample.hours[8].chips(), (std::vector<QString>{"120 steps", "12 sites", "Workout", "slack.com"}));
  EXPECT_EQ(sample.hours[10].kind(sample), Kind::quiet);  // only computer sites
  EXPECT_EQ(sample.hours[11].baseKind(), Kind::background);
  EXPECT_EQ(sample.hours[11].kind(sample), Kind::quiet);  // not active: its sites alone do not show
  EXPECT_EQ(sample.hours[21].kind(sample), Kind::asleep);
  // Comparing addresses shows that a second call returns the same object and not an equal copy.
  EXPECT_EQ(&ProtoDay::sample(), &sample);  // made once
}

}  // namespace day_model_test
