// The supplement checklist and picker hosted headless: ticks that complete the
// habit, a swipe that queues a removal with its countdown, the picker's known
// and own names, the twelve-name cap, and additions that land at once while
// removals wait in the banner.
#include "NutritionTestSupport.h"

#include "Habits/HabitAmounts.h"
#include "Health/Screens/SupplementChecklistView.h"
#include "Health/Screens/SupplementPickerPage.h"
#include "Kit/ColorHex.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;
using vantry_testing::matchesReference;

namespace {

// Hosts the two supplement views on a single stored habit. The views report through callbacks,
// which the fixture counts, while changes to the habit are read back from the controller with
// stored().
class SupplementPagesTest : public NutritionTest {
 protected:
  // The comma-separated list is the habit's config value. The returned habit is a copy from before
  // any change, so tests use it for its id and colour and call stored() for the current state.
  UserHabit addSupplements(const QString &list) {
    UserHabit h = makeHabit(QStringLiteral("Supplements"), VerificationType::manual, list);
    h.color = QStringLiteral("8A6543");
    setHabits({h});
    return h;
  }
  // An editable checklist gets just the habit's id and works on the stored habit. A read-only one
  // is handed the habit itself and an empty add callback. The callbacks capture the fixture, which
  // outlives the harness because that is local to a test body.
  SupplementChecklistView checklist(const UserHabit &h, bool readOnly = false) {
    return SupplementChecklistView{{},
                                   h.id,
                                   readOnly ? std::optional(h) : std::nullopt,
                                   readOnly,
                                   colorFromHex(h.color),
                                   [this] { ++finished; },
                                   readOnly ? std::function<void()>() : [this] { ++adds; }};
  }
  static bool selected(const ui::testing::Harness &h, const QString &identifier) {
    return h.find(identifier).hasTrait(ui::AccessibilityTrait::selected);
  }
  // Drags the row open and presses the revealed Delete button.
  static void swipeDelete(ui::testing::Harness &h, const QString &row) {
    // The frame is read before the drag, because the button is then pressed by position and not by
    // identifier. The drag starts 40 inside the right edge and goes 220 to the left; the tap lands
    // 52 inside that same edge. The waits let the row come to rest before the tap and after it.
    const QRectF frame = h.find(row).frame();
    const QPointF from(frame.right() - 40, frame.center().y());
    h.drag(from, from - QPointF(220, 0), 8, 0.25);
    h.advance(1);
    h.tap(QPointF(frame.right() - 52, frame.center().y()));
    h.advance(1);
  }

  int finished = 0;
  int adds = 0;
};

TEST_F(SupplementPagesTest, TickingEveryItemCompletesTheHabitAndUntickingTakesItBack) {
  // Two items, so that there is a state between nothing taken and everything taken.
  const UserHabit habit = addSupplements(QStringLiteral("Creatine, Vitamin D"));
  ui::testing::Harness h(checklist(habit), {420, 520});

  // Each tick reads as a check box to a screen reader, checked once ticked.
  EXPECT_TRUE(h.find(QStringLiteral("supplement-row-Creatine")).hasTrait(ui::AccessibilityTrait::toggle));
  EXPECT_FALSE(h.find(QStringLiteral("supplement-row-Creatine")).hasTrait(ui::AccessibilityTrait::button));
  h.tap(h.find(QStringLiteral("supplement-row-Creatine")));
  EXPECT_TRUE(selected(h, QStringLiteral("supplement-row-Creatine")));
  // One tick of two is not enough: the habit completes with the last open item.
  EXPECT_FALSE(stored(habit).isCompletedToday);
  EXPECT_EQ(finished, 0);

  h.tap(h.find(QStringLiteral("supplement-row-Vitamin D")));
  EXPECT_TRUE(stored(habit).isCompletedToday);
  // The callback fires on the tick that completes the habit, not on the earlier one.
  EXPECT_EQ(finished, 1);
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "supplement-checklist-all-taken"));

  h.tap(h.find(QStringLiteral("supplement-row-Creatine")));
  // Unticking any item reopens the habit. The other tick stays, and the finished count remains at
  // 1 because reopening is not finishing.
  EXPECT_FALSE(stored(habit).isCompletedToday);
  EXPECT_EQ(stored(habit).supplementsTakenToday(), std::vector<QString>{QStringLiteral("Vitamin D")});
  EXPECT_EQ(finished, 1);

  h.tap(h.find(QStringLiteral("supplement-add")));
  EXPECT_EQ(adds, 1);
}

TEST_F(SupplementPagesTest, SwipeDeleteQueuesTheRemovalAndTheRowWaitsWithItsCountdown) {
  const UserHabit habit = addSupplements(QStringLiteral("Creatine, Zinc, Iron"));
  ui::testing::Harness h(checklist(habit), {420, 620});
  h.tap(h.find(QStringLiteral("supplement-row-Zinc")));

  swipeDelete(h, QStringLiteral("supplement-row-Zinc"));
  const UserHabit waiting = stored(habit);
  // A removal does not touch the list while it waits. It sits in pendingEdits with the time it
  // lands, here about 60 seconds after the request.
  EXPECT_EQ(waiting.configValue, QStringLiteral("Creatine, Zinc, Iron"));
  ASSERT_EQ(waiting.pendingEdits.size(), 1u);
  const platform::Date landsAt = waiting.pendingEdits[0].landsAt;
  EXPECT_NEAR(landsAt.timeIntervalSince(testNow()), 60, 3);
  // The row has to stay visible during the wait, since the item still belongs to the habit.
  ASSERT_TRUE(h.find(QStringLiteral("supplement-row-Zinc")));
  ASSERT_TRUE(h.find(QStringLiteral("supplement-waiting")));
  EXPECT_TRUE(h.find(QStringLiteral("supplement-waiting")).label().contains(QStringLiteral("min")))
      << h.find(QStringLiteral("supplement-waiting")).label().toStdString();
  EXPECT_TRUE(matchesReference(h, "supplement-checklist-waiting"));

  // Asking again changes nothing: the removal already waits.
  swipeDelete(h, QStringLiteral("supplement-row-Zinc"));
  EXPECT_EQ(stored(habit).pendingEdits.size(), 1u);
  // The landing time must be the same one, because a repeated swipe that restarted the countdown
  // would keep pushing the removal back.
  EXPECT_EQ(stored(habit).pendingEdits[0].landsAt, landsAt);

  // The clock moves past the 60 second delay first, since applyDueChanges is given the current
  // time and lands what is due by then. The page gets another half second to pick up the change.
  platform::Clock::advance(61);
  controller().applyDueChanges(platform::Date::now());
  h.advance(0.5);
  EXPECT_FALSE(h.find(QStringLiteral("supplement-row-Zinc")));
  EXPECT_EQ(stored(habit).configValue, QStringLiteral("Creatine, Iron"));
}

TEST_F(SupplementPagesTest, AReadOnlyChecklistShowsTheGivenHabitAndIgnoresTaps) {
  // The stored habit keeps "Creatine" while the copy gets another list under the same id. A view
  // that looked the habit up by id would show the wrong row.
  UserHabit friends = addSupplements(QStringLiteral("Creatine"));
  friends.configValue = QStringLiteral("Magnesium, Iron");
  // Lower case on purpose: the tick still has to match the row named "Iron".
  friends.supplementsTaken = {QStringLiteral("iron")};
  // Dated with the fixture's clock so that the tick counts for today.
  friends.supplementsTakenDay = testNow();
  ui::testing::Harness h(checklist(friends, true), {420, 400});

  EXPECT_FALSE(h.find(QStringLiteral("supplement-row-Creatine")));
  EXPECT_TRUE(selected(h, QStringLiteral("supplement-row-Iron")));
  EXPECT_FALSE(h.find(QStringLiteral("supplement-add")));
  h.tap(h.find(QStringLiteral("supplement-row-Magnesium")));
  // The ids are equal, so a tap that got through would show up as a tick on the stored habit.
  EXPECT_TRUE(stored(friends).supplementsTaken.empty());

  UserHabit empty = friends;
  empty.configValue = QString();
  h.setRoot(checklist(empty, true));
  EXPECT_TRUE(h.findText(QStringLiteral("Nothing on the list.")));
  // An editable empty list also says how to fill it; the read-only text above leaves that out
  // because there is nothing to click. This call also replaces the stored habit with one whose
  // list is empty.
  h.setRoot(checklist(addSupplements(QString())));
  EXPECT_TRUE(h.findText(QStringLiteral("Nothing on the list yet. Click + to choose what you take.")));
}

TEST_F(SupplementPagesTest, ThePickerOffersTheTwelveKnownNamesThenTheUsersOwn) {
  // One known name in another case, one own name and one known name as spelled. Only "Ashwagandha"
  // may add an option; "creatine" has to select the known "Creatine" and not appear a second time.
  const UserHabit habit = addSupplements(QStringLiteral("creatine, Ashwagandha, Zinc"));
  ui::testing::Harness h(SupplementPickerPage{{}, habit.id, colorFromHex(habit.color), nullptr}, {480, 1000});

  std::vector<QString> shown;
  for (const auto &e : h.findAll([](const ui::testing::Element &e) {
         return e.identifier().startsWith(QStringLiteral("supplement-option-"));
       }))
    shown.push_back(e.identifier().mid(18));
  std::vector<QString> expected = knownSupplementNames();
  expected.push_back(QStringLiteral("Ashwagandha"));
  // Comparing the sequence checks the order too: the known names first, in their own order, then
  // the user's.
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(selected(h, QStringLiteral("supplement-option-Creatine")));
  EXPECT_TRUE(selected(h, QStringLiteral("supplement-option-Ashwagandha")));
  EXPECT_FALSE(selected(h, QStringLiteral("supplement-option-Magnesium")));
  // One selected and one unselected option, so the role is shown not to depend on the state.
  for (const char *name : {"Creatine", "Magnesium"}) {
    const auto option = h.find(QStringLiteral("supplement-option-") + QString::fromUtf8(name));
    EXPECT_TRUE(option.hasTrait(ui::AccessibilityTrait::toggle)) << name;
    EXPECT_FALSE(option.hasTrait(ui::AccessibilityTrait::button)) << name;
  }
  EXPECT_TRUE(matchesReference(h, "supplement-picker"));
}

TEST_F(SupplementPagesTest, AnAdditionLandsAtOnceAndARemovalWaitsInTheBanner) {
  // This text is a sentence and not a list of supplements, so the picker falls back to the default
  // names and shows them as selected.
  const UserHabit habit = addSupplements(QStringLiteral("Take my supplements"));
  ui::testing::Harness h(SupplementPickerPage{{}, habit.id, colorFromHex(habit.color), nullptr}, {480, 1100});
  for (const QString &name : defaultSupplementNames())
    EXPECT_TRUE(selected(h, QStringLiteral("supplement-option-") + name)) << name.toStdString();

  h.tap(h.find(QStringLiteral("supplement-option-Zinc")));
  // The first change writes the defaults out in full with the new name at the end. Storing "Zinc"
  // alone would lose the five names the user saw selected.
  EXPECT_EQ(stored(habit).configValue, QStringLiteral("Creatine, Whey Protein, Magnesium, Omega-3, Vitamin D, Zinc"));
  EXPECT_TRUE(stored(habit).pendingEdits.empty());

  h.tap(h.find(QStringLiteral("supplement-option-Magnesium")));
  // The option shows the wanted state at once, although the stored list still holds Magnesium
  // until the delay ends.
  EXPECT_FALSE(selected(h, QStringLiteral("supplement-option-Magnesium")));
  EXPECT_EQ(stored(habit).configValue, QStringLiteral("Creatine, Whey Protein, Magnesium, Omega-3, Vitamin D, Zinc"));
  ASSERT_EQ(stored(habit).pendingEdits.size(), 1u);
  h.advance(0.5);
  EXPECT_TRUE(h.find(QStringLiteral("edit-delay-pending")));
  EXPECT_TRUE(matchesReference(h, "supplement-picker-removal-waiting"));

  // The banner lands the change once the delay has passed.
  h.advance(62);
  // Unlike in the checklist test, nothing calls the controller here: letting the page's time run
  // past the delay is enough.
  EXPECT_EQ(stored(habit).configValue, QStringLiteral("Creatine, Whey Protein, Omega-3, Vitamin D, Zinc"));
  EXPECT_TRUE(stored(habit).pendingEdits.empty());
}

TEST_F(SupplementPagesTest, ATwelfthNameIsTheLast) {
  // Swapping the last known name for an own one keeps the list at twelve and leaves one known name
  // free to tap. "Fiber" has to be that name: were it on the list, the tap would ask for a removal
  // and leave a pending edit.
  QStringList names;
  for (const QString &n : knownSupplementNames()) names << n;
  names.removeLast();
  names << QStringLiteral("Ashwagandha");
  const UserHabit habit = addSupplements(names.join(QStringLiteral(", ")));
  ui::testing::Harness h(SupplementPickerPage{{}, habit.id, colorFromHex(habit.color), nullptr}, {480, 1200});

  h.tap(h.find(QStringLiteral("supplement-option-Fiber")));
  EXPECT_FALSE(selected(h, QStringLiteral("supplement-option-Fiber")));
  // The refused name leaves no trace, neither in the list nor as a waiting change.
  EXPECT_EQ(stored(habit).configValue, names.join(QStringLiteral(", ")));
  EXPECT_TRUE(stored(habit).pendingEdits.empty());
}

TEST_F(SupplementPagesTest, APickerChangeThatLeavesTheHabitDoneCallsFinished) {
  UserHabit habit = addSupplements(QStringLiteral("Creatine"));
  // Ticked through the controller, so the habit is already done before the picker opens.
  controller().setSupplementTaken(QStringLiteral("Creatine"), true, habit.id);
  ASSERT_TRUE(stored(habit).isCompletedToday);
  // Declared before the harness because the page's callback holds a reference to it.
  int done = 0;
  ui::testing::Harness h(SupplementPickerPage{{}, habit.id, colorFromHex(habit.color), [&done] { ++done; }},
                         {480, 1100});
  // Adding an untaken name opens the habit again: not done, no call.
  h.tap(h.find(QStringLiteral("supplement-option-Zinc")));
  EXPECT_EQ(done, 0);
  // Completes the habit again without going through the picker. The count must still be 0 after
  // this, or the removal below would bring it to 2.
  controller().setSupplementTaken(QStringLiteral("Zinc"), true, habit.id);
  // A removal that waits leaves the list, and so the ticks, as they were: still done.
  h.tap(h.find(QStringLiteral("supplement-option-Creatine")));
  EXPECT_EQ(done, 1);
}

}  // namespace
