// The edit delay page (choice, confirmations, lock-in, keeping the current
// delay), the pending-change banner and its rows, and the habit's wiring of
// both: a picked delay applied by the delay rule, rows per waiting edit.
#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Habits/DelayWaiverService.h"
#include "Habits/Screens/EditDelay/EditDelayPickerView.h"
#include "Habits/Screens/EditDelay/EditDelayViews.h"
#include "Habits/Screens/EditDelay/HabitEditDelayUI.h"
#include "Habits/HabitPendingEditRules.h"

#include "platform/ui/Environment.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <memory>

namespace vantry::testing {
namespace {

using Picker = EditDelayPickerView;

TEST(EditDelayPicker, ChoicesAndMessages) {
  // Arguments are hours, minutes and the minimum in seconds. Each part is limited before the
  // total: -1 hours counts as 0 and the total of 0 is then raised to 60, 75 minutes become 59
  // (3540 s), and 24 h 30 min is held at one day, 86400 s.
  EXPECT_EQ(Picker::selectedSeconds(2, 0, 60), 7200);
  EXPECT_EQ(Picker::selectedSeconds(-1, 0, 60), 60) << "never below the minimum";
  EXPECT_EQ(Picker::selectedSeconds(24, 30, 60), 86400);
  EXPECT_EQ(Picker::selectedSeconds(0, 75, 60), 59 * 60);
  // At 0 hours the list starts at the minimum rounded up to a whole minute, so 60 s gives 1 and 90
  // s gives 2. Rounding down would offer a minute below the minimum. From one hour up the minimum
  // is met already, and all 60 minutes from 0 are offered.
  EXPECT_EQ(Picker::minuteChoices(0, 60).front(), 1);
  EXPECT_EQ(Picker::minuteChoices(0, 90).front(), 2);
  EXPECT_EQ(Picker::minuteChoices(3, 60).front(), 0);
  EXPECT_EQ(Picker::minuteChoices(3, 60).size(), 60u);

  // The flag selects the sterner text on not being able to go back. The new delay comes before the
  // current one, and comparing them picks the wording: 7200 over 3600 is a longer delay, 3600 over
  // 7200 a drop that has to wait.
  EXPECT_EQ(Picker::confirmationMessage(false, 7200, 3600), "Changes will wait 2 hours before they take effect.");
  EXPECT_EQ(Picker::confirmationMessage(false, 3600, 7200),
            "The delay drops from 2 hours to 1 hour once the current 2 hours runs out.");
  EXPECT_EQ(Picker::confirmationMessage(true, 7200, 3600),
            "Once 2 hours is set you won't be able to go back until it runs out \u2014 shortening the delay has to wait "
            "out the whole 2 hours.");
  EXPECT_EQ(Picker::confirmationMessage(true, 3600, 7200),
            "You won't be able to go back until the time runs out: the drop to 1 hour only lands after the current 2 "
            "hours is up.");
}

TEST(PendingBanner, TextsAndFractions) {
  const platform::Date now = testNow();
  // Builds a row that lands `in` seconds from now, leaving the remaining fields empty.
  auto row = [now](const char *id, double in, std::vector<EditDelayValueChange> changes = {}) {
    return EditDelayPendingRow{QString::fromLatin1(id), std::move(changes), now.addingTimeInterval(in), {}, {}, {}};
  };
  // The later row comes first, so returning the first element would fail the check. Without rows
  // the answer is `now` itself, which leaves nothing to count down.
  const std::vector<EditDelayPendingRow> two{row("later", 1800), row("sooner", 900)};
  EXPECT_EQ(EditDelayPendingBanner::soonestLanding(two, now), now.addingTimeInterval(900));
  EXPECT_EQ(EditDelayPendingBanner::soonestLanding({}, now), now);
  EXPECT_EQ(EditDelayPendingBanner::headline(1), "Change applies in");
  EXPECT_EQ(EditDelayPendingBanner::headline(2), "Soonest of 2 applies in");
  EXPECT_EQ(EditDelayPendingBanner::toggleLabel(1), "Change waiting");
  EXPECT_EQ(EditDelayPendingBanner::toggleLabel(9), "9 changes waiting");

  const std::vector<EditDelayPendingRow> half{row("a", 1800)};
  // The fraction is 1 - remaining / delay, held between 0 and 1. With 1800 s left of 3600 it is
  // 0.5. With 1800 s left of 600 it would be -2 and becomes 0. At 4000 s from now the landing is
  // past and the result stays at 1.
  EXPECT_DOUBLE_EQ(EditDelayPendingBanner::elapsedFraction(half, 3600, now), 0.5);
  EXPECT_DOUBLE_EQ(EditDelayPendingBanner::elapsedFraction(half, 600, now), 0) << "a delay shortened since";
  EXPECT_DOUBLE_EQ(EditDelayPendingBanner::elapsedFraction(half, 3600, now.addingTimeInterval(4000)), 1);

  // A value that is the same before and after is printed once ("2 L"), a label goes in front only
  // when there is one, and the changes are joined by a middle dot.
  const std::vector<EditDelayValueChange> three{
      {QStringLiteral("Bed"), QStringLiteral("22:30"), QStringLiteral("23:00")},
      {std::nullopt, QStringLiteral("2 L"), QStringLiteral("2 L")},
      {std::nullopt, QStringLiteral("a"), QStringLiteral("b")}};
  EXPECT_EQ(row("x", 0, three).detailText(), "Bed 22:30 \u2013 23:00  \u00B7  2 L  \u00B7  a \u2013 b");
  EXPECT_EQ(EditDelayPendingBanner::changeSummary(three).string(), "Bed 22:30 \u2013 23:00  \u00B7  2 L  \u00B7  a \u2013 b");
  EXPECT_EQ(row("x", 0).detailText(), "");
  // A missing label and an empty one give the same id but do not compare equal, so code must not
  // take a matching id as proof of equal values.
  EXPECT_EQ((EditDelayValueChange{std::nullopt, "a", "b"}.id()), (EditDelayValueChange{QString(), "a", "b"}.id()));
  EXPECT_NE((EditDelayValueChange{std::nullopt, "a", "b"}), (EditDelayValueChange{QString(), "a", "b"}));
}

// The page as pushed: its dismiss counts; the host stores a shorter value as waiting.
struct PickerHost : ui::Component<PickerHost> {
  // The state sits behind shared pointers so that the test can read what the page did, and can set
  // the starting delay before the harness is built.
  std::shared_ptr<EditDelay> delay;
  std::shared_ptr<std::vector<double>> set;
  std::shared_ptr<int> dismissed;
  bool keepable = true;
  ui::View body(ui::Context &ctx) const {
    // The delay lives behind a plain pointer, which the UI does not observe. Both callbacks raise
    // this counter after changing the delay; without that the page would go on showing the old
    // values.
    auto version = ctx.state(0);
    const auto d = delay;
    const auto s = set;
    const auto counter = dismissed;
    // Stays an empty function when `keepable` is false, so the page is then given no way to keep
    // the current delay.
    std::function<void()> keep;
    if (keepable)
      keep = [d, version] {
        // The pending value and its landing time belong together and are cleared together. The
        // delay in force, `seconds`, is left as it was.
        d->pendingSeconds.reset();
        d->changeAt.reset();
        version = *version + 1;
      };
    return ui::View(Picker{{},
                           QStringLiteral("How long a change waits."),
                           *delay,
                           ui::Color::orange(),
                           std::nullopt,
                           60,
                           [d, s, version](double seconds) {
                             // Records each call before the rule is applied, so a test can tell
                             // "not called" from "called, but the delay in force did not change".
                             s->push_back(seconds);
                             d->requestChange(seconds, platform::Clock::now());
                             version = *version + 1;
                           },
                           keep})
        .environment<ui::DismissKey>(ui::DismissAction([counter] { ++*counter; }));
  }
};

class DelayPage : public ControllerTest {
 protected:
  std::shared_ptr<EditDelay> delay = std::make_shared<EditDelay>();
  std::shared_ptr<std::vector<double>> set = std::make_shared<std::vector<double>>();
  std::shared_ptr<int> dismissed = std::make_shared<int>(0);
  // The page is wrapped in a navigation stack, as it would be when pushed. Set the starting delay
  // before calling this, because the harness draws the page from it.
  ui::View host() { return ui::NavigationStack(PickerHost{{}, delay, set, dismissed}); }

  // Opens the picker by its identifier, then selects the option by its visible text. The pauses
  // let the menu open and close, since the option cannot be found before it is on screen.
  static void choose(ui::testing::Harness &h, const QString &picker, const QString &option) {
    h.tap(h.find(picker));
    h.advance(0.3);
    h.tap(h.findText(option));
    h.advance(0.3);
  }
  static void answer(ui::testing::Harness &h, const QString &button) {
    h.tap(h.findText(button));
    h.advance(0.5);
  }
};

// Going from 1 hour to 2 is a longer delay above 15 minutes: it needs both confirmations, applies
// at once, and the page closes. `set` must stay empty until the second one is answered.
TEST_F(DelayPage, LongerNeedsTwoConfirmationsAndCloses) {
  delay->seconds = 3600;
  ui::testing::Harness h(host(), QSizeF(430, 700));
  h.advance(0.3);
  choose(h, QStringLiteral("edit-delay-hours"), QStringLiteral("2 hours"));
  answer(h, QStringLiteral("Set"));
  ASSERT_TRUE(h.findText(QStringLiteral("Changes will wait 2 hours before they take effect.")));
  answer(h, QStringLiteral("Change"));
  EXPECT_TRUE(set->empty()) << "above 15 minutes a second confirmation comes first";
  ASSERT_TRUE(h.findText(QStringLiteral("Are you sure?")));
  answer(h, QStringLiteral("Set 2 hours"));
  EXPECT_EQ(*set, std::vector<double>{7200});
  EXPECT_EQ(*dismissed, 1);
}

TEST_F(DelayPage, FifteenMinutesOnceShorterWaitsKeepAndCancels) {
  delay->seconds = 7200;
  ui::testing::Harness h(host(), QSizeF(430, 700));
  h.advance(0.3);
  // The hours go to 0 first. The delay starts at 2 hours, so changing only the minutes would ask
  // for 2 h 15 min.
  choose(h, QStringLiteral("edit-delay-hours"), QStringLiteral("0 hours"));
  choose(h, QStringLiteral("edit-delay-minutes"), QStringLiteral("15 min"));
  answer(h, QStringLiteral("Set"));
  answer(h, QStringLiteral("Cancel"));
  EXPECT_TRUE(set->empty()) << "Cancel changes nothing";
  answer(h, QStringLiteral("Set"));
  ASSERT_TRUE(h.findText(QStringLiteral("The delay drops from 2 hours to 15 min once the current 2 hours runs out.")));
  answer(h, QStringLiteral("Change"));
  EXPECT_EQ(*set, std::vector<double>{900}) << "exactly 900 s needs one confirmation";
  EXPECT_EQ(*dismissed, 0) << "a shorter value waits: the page stays";
  // requestChange has stored the shorter value as waiting, and the 7200 s remain in force until it
  // lands.
  EXPECT_EQ(delay->pendingSeconds, 900);
  h.advance(0.3);
  EXPECT_TRUE(h.findText(QStringLiteral("Shortening the delay is itself a change, so it waits out the current one.")));
  EXPECT_TRUE(matchesReference(h, "edit-delay-page-waiting"));

  // 16 minutes is 960 s, one step above the 900 s limit, so the second confirmation is back. The
  // first Cancel in this test answers the first dialog, and this one answers the second.
  choose(h, QStringLiteral("edit-delay-minutes"), QStringLiteral("16 min"));
  answer(h, QStringLiteral("Set"));
  answer(h, QStringLiteral("Change"));
  answer(h, QStringLiteral("Cancel"));
  EXPECT_EQ(set->size(), 1u) << "the second confirmation's Cancel changes nothing";

  // Keeping drops the waiting 15 minutes and closes the page. The count is 1 here, which also
  // shows that nothing before this closed it.
  h.tap(h.find(QStringLiteral("edit-delay-keep")));
  h.advance(0.3);
  EXPECT_FALSE(delay->changeAt);
  EXPECT_EQ(delay->seconds, 7200);
  EXPECT_EQ(*dismissed, 1);
}

// Runs the same page through the habit's own bar, so the choice ends up in the stored habit and
// not in a test host. The results are therefore read back with stored(), as the local `habit` is
// never updated.
TEST_F(DelayPage, HabitDelayBarAppliesTheRule) {
  UserHabit habit = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("20 min"));
  habit.editDelay = EditDelay{3600, {}, {}};
  setHabits({habit});
  ui::testing::Harness h(ui::NavigationStack(habitEditDelayBar(ui::Text(QStringLiteral("page")), habit.id)), QSizeF(430, 700));
  h.advance(0.3);
  ASSERT_TRUE(h.find(QStringLiteral("edit-delay-button")));
  EXPECT_EQ(h.find(QStringLiteral("edit-delay-button")).value(), "1 hour");
  h.tap(h.find(QStringLiteral("edit-delay-button")));
  h.advance(0.6);
  ASSERT_TRUE(h.find(QStringLiteral("edit-delay-set")));
  choose(h, QStringLiteral("edit-delay-hours"), QStringLiteral("0 hours"));
  choose(h, QStringLiteral("edit-delay-minutes"), QStringLiteral("10 min"));
  answer(h, QStringLiteral("Set"));
  answer(h, QStringLiteral("Change"));
  const EditDelay waiting = effectiveEditDelay(stored(habit));
  EXPECT_EQ(waiting.seconds, 3600);
  EXPECT_EQ(waiting.pendingSeconds, 600);
  ASSERT_TRUE(waiting.changeAt);
  // The change lands 3600 s ahead, after the old delay, and not after the requested 600 s.
  // Otherwise a delay could be shortened to get round itself. The 5 s leave room for time that
  // passes while the test drives the UI.
  EXPECT_NEAR(waiting.changeAt->timeIntervalSince(testNow()), 3600, 5) << "lands after the delay in force";
  // The page is still open because a shorter delay only waits, so the button can be tapped without
  // opening the page again.
  h.tap(h.find(QStringLiteral("edit-delay-keep")));
  h.advance(0.6);
  EXPECT_FALSE(effectiveEditDelay(stored(habit)).changeAt);
  EXPECT_EQ(effectiveEditDelay(stored(habit)).seconds, 3600);
}

class HabitBanner : public ControllerTest {
 protected:
  // The service is reset before the base class takes down what it set up.
  void TearDown() override {
    DelayWaiverService::resetSharedForTesting();
    ControllerTest::TearDown();
  }
};

TEST_F(HabitBanner, BedAndWakeRowsCancelAndLanding) {
  UserHabit sleep = makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00"));
  sleep.color = QStringLiteral("#5B6FB5");
  const platform::Date now = testNow();
  // Both changes are made on the local habit and saved afterwards by setHabits. Each one waits as
  // an edit of its own, so the sleep habit still has its old goal and methods at this point.
  requestGoalChange(sleep, HabitGoal{QStringLiteral("23:00-07:30"), {}, {}}, now);
  requestVerificationMethodsChange(sleep, {sleep.verificationMethod, method(VerificationType::video)}, now);
  ASSERT_EQ(sleep.pendingEdits.size(), 2u);
  setHabits({sleep});

  const std::vector<EditDelayPendingRow> rows = habitPendingRows(stored(sleep));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, "goal");
  // The goal is one edit and so one row, but a bed-to-wake range splits into two value changes:
  // Bed 22:30 to 23:00 and Wake 07:00 to 07:30.
  ASSERT_EQ(rows[0].changes.size(), 2u);
  EXPECT_EQ(rows[0].changes[0].label, "Bed");
  EXPECT_EQ(rows[0].changes[1].label, "Wake");
  EXPECT_EQ(rows[0].waiverSubject, "Change Sleep's goal");
  EXPECT_EQ(rows[1].waiverSubject, "Change Sleep's verification");
  ASSERT_TRUE(rows[0].waiverTarget);
  // The key joins the habit's id and the edited field, so an ask is tied to one kind of edit on
  // one habit.
  EXPECT_EQ(rows[0].waiverTarget->key(), QStringLiteral("habit.edit:") + platform::json::uuidText(*sleep.id) + ":goal");

  ui::testing::Harness h(ui::NavigationStack(habitPendingChangesBanner(ui::Color::clear(), sleep.id)), QSizeF(430, 520));
  h.advance(0.6);
  ASSERT_TRUE(h.find(QStringLiteral("edit-delay-pending")));
  EXPECT_EQ(h.find(QStringLiteral("edit-delay-pending-toggle")).label(), "2 changes waiting");
  h.tap(h.find(QStringLiteral("edit-delay-pending-toggle")));
  h.advance(0.6);
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("edit-delay-ask")).size(), 2u) << "nobody asked yet";
  h.tap(h.findAllIdentified(QStringLiteral("edit-delay-explain")).front());
  h.advance(0.6);
  EXPECT_TRUE(matchesReference(h, "habit-banner-bed-wake"));

  // Cancel drops every waiting goal edit and leaves the methods edit.
  h.tap(h.findAll([](const ui::testing::Element &e) { return e.label() == "Cancel"; }).front());
  // The goal row is listed first, so the first Cancel belongs to it. The toggle text then changes
  // from the count to the singular form.
  h.advance(0.6);
  EXPECT_FALSE(pendingEdit(stored(sleep), HabitPendingEdit::Field::goal));
  EXPECT_TRUE(pendingEdit(stored(sleep), HabitPendingEdit::Field::verificationMethods));
  EXPECT_EQ(h.find(QStringLiteral("edit-delay-pending-toggle")).label(), "Change waiting");

  // The methods edit lands under the banner's own loop; the banner leaves.
  const double wait = pendingEdit(stored(sleep), HabitPendingEdit::Field::verificationMethods)->landsAt.timeIntervalSince(
      platform::Clock::now());
  // `wait` is taken from the clock as it stands now, since the steps above may have used up part
  // of the delay. The extra 2.05 s give the loop time to make a pass after the landing moment.
  h.advance(wait + 2.05);
  EXPECT_TRUE(stored(sleep).pendingEdits.empty());
  EXPECT_TRUE(stored(sleep).usesVerificationType(VerificationType::video));
  // The edit is applied first and the banner goes afterwards, so it gets its own time to disappear
  // before the last check.
  h.advance(0.6);
  EXPECT_FALSE(h.find(QStringLiteral("edit-delay-pending")));
}

TEST_F(HabitBanner, FourRowsListedThenOverflow) {
  const platform::Date now = testNow();
  auto rowsOf = [now](int n) {
    std::vector<EditDelayPendingRow> rows;
    for (int i = 0; i < n; ++i)
      rows.push_back({QString::number(i), {{std::nullopt, QStringLiteral("a"), QStringLiteral("b")}},
                      now.addingTimeInterval(600 + i), {}, {}, {}});
    return rows;
  };
  // At most four rows are listed and the rest become a number: 5 gives +1 and 9 gives +5. The null
  // entry marks the case of exactly four, where no overflow text is looked for.
  for (const auto &[n, overflow] : std::vector<std::pair<int, const char *>>{{4, nullptr}, {5, "+1 more waiting."}, {9, "+5 more waiting."}}) {
    // A new harness for each count, so the banner starts closed and the one tap on the toggle
    // opens it.
    ui::testing::Harness h(ui::NavigationStack(EditDelayPendingBannerInset{{}, rowsOf(n), ui::Color::orange(), {}, 0}), QSizeF(430, 700));
    h.advance(0.3);
    h.tap(h.find(QStringLiteral("edit-delay-pending-toggle")));
    h.advance(0.6);
    // Each listed row has one explain button, so counting them counts the rows.
    EXPECT_EQ(h.findAllIdentified(QStringLiteral("edit-delay-explain")).size(), 4u) << n;
    if (overflow) EXPECT_TRUE(h.findText(QString::fromLatin1(overflow))) << n;
  }
}

}  // namespace
}  // namespace vantry::testing
