// The grid's items for one tick: met, fraction, off seconds, water and ids per
// habit; rows and the add cell; whether a habit can still be added; the reveal;
// and what a habit cell shows and says.
#include "HomeTestSupport.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/BuiltInHabitTemplates.h"
#include "Habits/DayReport.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;

namespace {

class HomeGridTest : public HomeTest {
 protected:
  // Last night as the user's own published day report holds it; the fixed day is 5 March.
  static void publishNight(platform::Date asleep, platform::Date woke) {
    // The same user id appears here, in the report and as the owner of the cached list, so that
    // the report counts as the user's own.
    defaults().set(QStringLiteral("user_id"), QStringLiteral("user-1"));
    DayReport report;
    report.userId = QStringLiteral("user-1");
    // Has to name the fixed day, because last night belongs to the report of the day on which the
    // user woke.
    report.day = QStringLiteral("2024-03-05");
    report.sleepStart = asleep;
    report.wakeAt = woke;
    RemoteDataCache::shared().saveList(std::vector<DayReport>{report}, QStringLiteral("day_reports"),
                                       QStringLiteral("user-1"), [](const DayReport &r) { return r.toJson(); });
  }
  static HomeView::GridCell only(const UserHabit &h, const HomeView::TickInputs &in = {}) {
    const auto cells = HomeView::gridCells({h}, in);
    EXPECT_EQ(cells.size(), 1u);
    return cells.front();
  }
};

}  // namespace

TEST_F(HomeGridTest, CellsOfTechAndWaterHabitsFollowTheFilterAndTheWaterLog) {
  struct Row {
    const char *name;
    UserHabit habit;
    HomeView::TickInputs in;
    bool met;
    double fraction;
    std::optional<double> offSeconds;
    std::optional<WaterToday> water;
  };
  UserHabit techDone = techHabit();
  // Marked as done by hand, yet expected not met: for this habit the state of the filter decides,
  // not the completion flag.
  techDone.isCompletedToday = true;
  UserHabit waterUnknown = waterHabit(0);
  // No value means that nothing was logged, which differs from a logged 0: the cell then has no
  // water reading and falls back on the completion flag.
  waterUnknown.todayWaterMilliliters.reset();
  waterUnknown.isCompletedToday = true;
  // A coverage of 0.85 meets the goal and 0.849 does not. Without coverage, the filter being on
  // counts as met with a full fraction. Water gives 1250 / 2000 = 0.625 and is capped at 1 for
  // 2500. A goal of "0 ml" is replaced by 2000, so 500 gives 0.25. The row over the goal is full
  // but still not met, so a full fraction does not by itself make a water habit met.
  const std::vector<Row> rows = {
      {"tech at 85 %", techHabit(), {0.85, 120, true}, true, 0.85, 120.0, std::nullopt},
      {"tech at 84.9 %", techHabit(), {0.849, 130, false}, false, 0.849, 130.0, std::nullopt},
      {"tech without filter events, marked done, the filter not on", techDone, {std::nullopt, std::nullopt, false},
       false, 0, std::nullopt, std::nullopt},
      {"tech without filter events, the filter on", techHabit(), {std::nullopt, std::nullopt, true}, true, 1,
       std::nullopt, std::nullopt},
      {"water 1250 of 2000", waterHabit(1250), {}, false, 0.625, std::nullopt, WaterToday{1250, 2000}},
      {"water over the goal", waterHabit(2500), {}, false, 1, std::nullopt, WaterToday{2500, 2000}},
      {"water goal that does not parse", waterHabit(500, QStringLiteral("0 ml")), {}, false, 0.25, std::nullopt,
       WaterToday{500, 2000}},
      {"water not logged falls back to met", waterUnknown, {}, true, 1, std::nullopt, std::nullopt},
      {"plain habit not done", makeHabit(QStringLiteral("Reading")), {}, false, 0, std::nullopt, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const HomeView::GridCell cell = only(row.habit, row.in);
    EXPECT_EQ(cell.met, row.met);
    // Stops here when there is no fraction, because the next line reads through the optional.
    ASSERT_TRUE(cell.fraction);
    EXPECT_DOUBLE_EQ(*cell.fraction, row.fraction);
    EXPECT_EQ(cell.offSeconds, row.offSeconds);
    EXPECT_EQ(cell.water, row.water);
    // The cell's id is the habit's UUID in upper case and without braces; code that looks a cell
    // up has to use the same form.
    EXPECT_EQ(cell.id, row.habit.id->toString(QUuid::WithoutBraces).toUpper());
  }
}

TEST_F(HomeGridTest, SleepCellsAreMetUnlessAnEdgeWasLateOrTheHabitIsDone) {
  struct Row {
    const char *name;
    platform::Date asleep, woke;
    bool completed;
    bool met;
  };
  // Rows two and three have a single late edge each, and either one is enough to miss the goal.
  // The last row repeats the late bedtime with the habit marked as done, and completion then wins.
  const std::vector<Row> rows = {
      {"bed early, wake on goal", at(2024, 3, 4, 22, 0), at(2024, 3, 5, 7, 0), false, true},
      {"bed late", at(2024, 3, 4, 23, 30), at(2024, 3, 5, 7, 0), false, false},
      {"wake late", at(2024, 3, 4, 22, 30), at(2024, 3, 5, 8, 0), false, false},
      {"bed late but completed today", at(2024, 3, 4, 23, 30), at(2024, 3, 5, 7, 0), true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The night must be in the cache before the cell is built, since the cell reads its times from
    // there and not from the habit.
    publishNight(row.asleep, row.woke);
    UserHabit h = sleepHabit();
    h.isCompletedToday = row.completed;
    const HomeView::GridCell cell = only(h);
    EXPECT_EQ(cell.met, row.met);
    // Sleep has no partial progress: the fraction is 1 when met and 0 otherwise.
    EXPECT_EQ(cell.fraction, row.met ? 1.0 : 0.0);
  }
}

TEST_F(HomeGridTest, CellsComeInCategoryOrderAndAHabitWithoutIdIsKnownByItsName) {
  UserHabit noId = makeHabit(QStringLiteral("Piano"));
  // Without an id the cell takes the habit's name as its own id, which the check on the last cell
  // confirms.
  noId.id.reset();
  // The habits go in out of order, so the expected list cannot result from leaving the input as it
  // was.
  const auto cells = HomeView::gridCells(
      {waterHabit(0), noId, makeHabit(QStringLiteral("Reading")), sleepHabit(), techHabit()}, {});
  std::vector<QString> names;
  for (const auto &c : cells) names.push_back(c.habit->templateName);
  EXPECT_EQ(names, (std::vector<QString>{"Vadezav Urer Ide", "Sleep", "Reading", "Drink Water", "Piano"}));
  EXPECT_EQ(cells.back().id, QStringLiteral("Piano"));
  EXPECT_EQ(cells.front().stillName, QStringLiteral("ClayTechUseIncomplete")) << "no history, the filter not on";
}

TEST_F(HomeGridTest, RowsCutTheItemsByColumnsAndTheAddCellStandsInForNoHabits) {
  std::vector<HomeView::GridCell> five;
  for (int i = 0; i < 5; ++i) five.push_back({QString::number(i)});
  struct Row {
    int columns;
    std::vector<size_t> rowSizes;
  };
  // Five cells in two columns make rows of 2, 2 and 1. Seven columns give the same rows as four,
  // so the column count is capped at four.
  for (const Row &row : std::vector<Row>{{1, {1, 1, 1, 1, 1}}, {2, {2, 2, 1}}, {3, {3, 2}}, {4, {4, 1}}, {7, {4, 1}}}) {
    SCOPED_TRACE(row.columns);
    std::vector<size_t> sizes;
    // The second argument says that a habit could be added. It is true here, and still the row
    // sizes sum to five.
    for (const auto &r : HomeView::gridRows(HomeView::gridItems(five, true), row.columns)) sizes.push_back(r.size());
    EXPECT_EQ(sizes, row.rowSizes) << "with habits the add cell is never an item";
  }
  const auto addOnly = HomeView::gridItems({}, true);
  ASSERT_EQ(addOnly.size(), 1u);
  EXPECT_EQ(addOnly.front().id(), QStringLiteral("home-add-habit"));
  // With no habits and nothing to add there is no item at all, and cutting an empty list gives no
  // rows instead of one empty row.
  EXPECT_TRUE(HomeView::gridItems({}, false).empty());
  EXPECT_TRUE(HomeView::gridRows({}, 2).empty());
}

TEST_F(HomeGridTest, AHabitCanBeAddedWhileSomeTemplateHasNoHabitOfExactlyItsName) {
  const std::vector<HabitTemplate> &templates = builtInHabitTemplates();
  std::vector<UserHabit> all;
  // One habit for every built-in template with exactly its name, so nothing is left to add.
  for (const HabitTemplate &t : templates) all.push_back(makeHabit(t.name));
  std::vector<UserHabit> lowerCased = all;
  // A change of letter case is enough for the template to count as not held, because names are
  // compared exactly.
  lowerCased.front().templateName = lowerCased.front().templateName.toLower();
  std::vector<HabitTemplate> withCustom = templates;
  // The habit with this template's name is still in `all`, so the row shows that holding it does
  // not use up a custom template.
  withCustom.back().isCustom = true;
  struct Row {
    const char *name;
    std::vector<HabitTemplate> templates;
    std::vector<UserHabit> habits;
    bool canAdd;
  };
  for (const Row &row : std::vector<Row>{{"no habits", templates, {}, true},
                                         {"all twelve held", templates, all, false},
                                         {"one differs in letter case", templates, lowerCased, true},
                                         {"a custom template", withCustom, all, true},
                                         {"no templates", {}, {}, false}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HomeView::canAddHabit(row.templates, row.habits), row.canAdd);
  }
  // Starts from the reversed list, so the sort has real work to do before the ends are checked.
  std::vector<HabitTemplate> shuffled(templates.rbegin(), templates.rend());
  sortTemplatesByHabitCategory(shuffled);
  EXPECT_EQ(shuffled.front().name, QStringLiteral("Vadezav Urer Ide"));
  EXPECT_EQ(shuffled[1].name, QStringLiteral("Sleep"));
  EXPECT_EQ(shuffled.back().name, QStringLiteral("Supplements"));
}

TEST(HomeReveal, WaitsForTheFirstAppearanceThenForTheStillsOrTheClayWait) {
  struct Row {
    bool appeared, waitOver, settled, revealed;
  };
  // The first row has both other conditions fulfilled and stays hidden, so the appearance is
  // required. After it, either the end of the wait or the settled stills is enough.
  for (const Row &row : std::vector<Row>{{false, true, true, false},
                                         {true, false, false, false},
                                         {true, true, false, true},
                                         {true, false, true, true}}) {
    SCOPED_TRACE(::testing::Message() << row.appeared << row.waitOver << row.settled);
    EXPECT_EQ(HomeView::isRevealed(row.appeared, row.waitOver, row.settled), row.revealed);
  }
}

TEST_F(HomeGridTest, CellsShowMetFillAndSayWhatTheyShow) {
  struct Row {
    const char *name;
    UserHabit habit;
    bool met;
    std::optional<double> fraction, offSeconds;
    std::optional<WaterToday> water;
    // The amount passed to iconFraction, not a field of the cell. Without it the icon uses the
    // cell's own progress fraction.
    std::optional<double> shownWater;
    // Can differ from `met`: once off seconds are known they decide, so 45 s shows as met although
    // met is false, and 60 s does not although met is true.
    bool showsMet;
    // For the filter habit with known off seconds the icon stays at 0, even in the 60 s and 90 s
    // rows, where the progress fraction is 1.
    double iconFraction;
    const char *summary;
  };
  const UserHabit tech = techHabit();
  const UserHabit water = waterHabit(0);
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  // The filter rows sit on both sides of the limits: 900 s is still "up to 15 minutes" and 901 s
  // is not, and the same holds for 3600 and 3601. Minutes are rounded to the nearest, so 45 s
  // reads as 1, 90 s as 2 and 901 s as 15. Water is divided by its goal, 1250 / 2000 = 0.625, and
  // capped at 1. A goal of 0 gives 0 instead of a division by zero. Without a fraction, a plain
  // habit fills by `met` alone.
  const std::vector<Row> rows = {
      // No history yet: green only once the daemon says the filter is on.
      {"tech, no data, the filter not on", tech, false, 0, std::nullopt, {}, {}, false, 0,
       "Vadezav Urer Ide, filter not on yet"},
      {"tech, no data, the filter on", tech, true, 1, std::nullopt, {}, {}, true, 1, "Vadezav Urer Ide, filter on"},
      {"tech, 45 s", tech, false, 0, 45, {}, {}, true, 0, "Vadezav Urer Ide, filter off 1 minutes total, filter always on"},
      {"tech, 60 s", tech, true, 1, 60, {}, {}, false, 0,
       "Vadezav Urer Ide, filter off 1 minutes total, filter off up to 15 minutes"},
      {"tech, 90 s", tech, true, 1, 90, {}, {}, false, 0,
       "Vadezav Urer Ide, filter off 2 minutes total, filter off up to 15 minutes"},
      {"tech, 900 s", tech, false, 0, 900, {}, {}, false, 0,
       "Vadezav Urer Ide, filter off 15 minutes total, filter off up to 15 minutes"},
      {"tech, 901 s", tech, false, 0, 901, {}, {}, false, 0,
       "Vadezav Urer Ide, filter off 15 minutes total, filter off up to one hour"},
      {"tech, 3600 s", tech, false, 0, 3600, {}, {}, false, 0,
       "Vadezav Urer Ide, filter off 60 minutes total, filter off up to one hour"},
      {"tech, 3601 s", tech, false, 0, 3601, {}, {}, false, 0,
       "Vadezav Urer Ide, filter off 60 minutes total, filter off more than one hour"},
      {"water before reveal", water, false, 0.625, {}, WaterToday{1250, 2000}, {}, false, 0.625,
       "Drink Water, 1.25 of 2 L"},
      {"water shown", water, false, 0.625, {}, WaterToday{1250, 2000}, 1250, false, 0.625, "Drink Water, 1.25 of 2 L"},
      {"water goal 0", water, true, 1, {}, WaterToday{500, 0}, 500, true, 0, "Drink Water, 0.5 of 0 L"},
      {"water over goal", water, true, 1, {}, WaterToday{2500, 2000}, 2500, true, 1, "Drink Water, 2.5 of 2 L"},
      {"plain met", reading, true, std::nullopt, {}, {}, {}, true, 1, "Reading, complete"},
      {"plain not done", reading, false, std::nullopt, {}, {}, {}, false, 0, "Reading, not done"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    HabitHomeObjectCell cell;
    cell.habit = std::make_shared<const UserHabit>(row.habit);
    cell.met = row.met;
    cell.progressFraction = row.fraction;
    cell.filterOffSeconds = row.offSeconds;
    cell.water = row.water;
    EXPECT_EQ(cell.showsMet(), row.showsMet);
    EXPECT_DOUBLE_EQ(cell.iconFraction(row.shownWater), row.iconFraction);
    EXPECT_EQ(cell.accessibilitySummary(), QString::fromUtf8(row.summary));
  }
}

TEST_F(HomeGridTest, CellsDrawAlikeOverTheComparedFieldsOnly) {
  HabitHomeObjectCell a;
  a.habit = std::make_shared<const UserHabit>(waterHabit(1250));
  a.water = WaterToday{1250, 2000};
  a.progressFraction = 0.625;
  HabitHomeObjectCell b = a;
  UserHabit streaked = *a.habit;
  streaked.streak = 9;  // not compared
  // A new object with equal colour and name but another address: the two cells can only match if
  // the habit's fields are compared and not the pointers.
  b.habit = std::make_shared<const UserHabit>(streaked);
  // A callback does not affect the drawing and std::function has no equality between two
  // callbacks, so setting one must not cause a redraw.
  b.onOpen = [] {};
  EXPECT_TRUE(a.drawsLike(b));
  for (const auto &change : std::vector<std::function<void(HabitHomeObjectCell &)>>{
           [](HabitHomeObjectCell &c) {
             // The habit is shared and const, so a change needs a copy; `a` keeps its own colour.
             UserHabit black = *c.habit;
             black.color = QStringLiteral("#000000");
             c.habit = std::make_shared<const UserHabit>(black);
           },
           [](HabitHomeObjectCell &c) { c.water = WaterToday{1300, 2000}; },
           [](HabitHomeObjectCell &c) { c.progressFraction.reset(); },
           [](HabitHomeObjectCell &c) { c.isRevealed = true; },
           [](HabitHomeObjectCell &c) { c.grid = HomeGrid::make(3, false); }}) {
    // Every change starts from a fresh copy of `a`, so a failed check points to a single field
    // that the comparison misses. Such a field would leave an outdated cell on screen.
    HabitHomeObjectCell c = a;
    change(c);
    EXPECT_FALSE(a.drawsLike(c));
  }
}
