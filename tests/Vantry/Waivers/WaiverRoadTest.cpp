// The road of a waiver against the fake backend, one process switching the
// signed-in user: the asker asks, the friend's refresh notifies and shows the
// card, the answer goes back, and the asker's next refresh notifies once and
// releases an approved change.
#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Filter/NetworkFilterController.h"
#include "Habits/DelayWaiverService.h"
#include "Habits/Screens/EditDelay/EditDelayViews.h"
#include "Habits/Screens/EditDelay/HabitEditDelayUI.h"
#include "Habits/HabitPendingEditRules.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include "filter-model/src/FilterAppGroupStore.h"

namespace vantry::testing {
namespace {

using Target = DelayWaiverTarget;

// One fake server holds the rows for both accounts while the service under test is a process-wide
// singleton. What one user does can therefore reach the other only through the backend tables,
// once switchTo has signed the first one out.
class WaiverRoad : public ControllerTest {
 protected:
  // The ids the server gave the two accounts, filled in by SetUp for each test.
  QString ann, ben;

  // The waiver service and the filter controller outlive a single test, so both are reset before
  // anything uses them. The friendship is a single row with Ann as user_id and Ben as friend_id,
  // yet it serves asks in both directions.
  void SetUp() override {
    ControllerTest::SetUp();
    DelayWaiverService::resetSharedForTesting();
    NetworkFilterController::shared().resetForTesting();
    ann = server.addUser(QStringLiteral("ann@vantry.test"), QStringLiteral("secret-1")).id;
    ben = server.addUser(QStringLiteral("ben@vantry.test"), QStringLiteral("secret-1")).id;
    server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", newUuid()},
                                                                  {"user_id", ann},
                                                                  {"friend_id", ben},
                                                                  {"user_username", "ann@vantry.test"},
                                                                  {"friend_username", "ben@vantry.test"}});
  }
  // Background work has to end before the shared objects are reset, or a late task could still be
  // using them or leave its results for the next test.
  void TearDown() override {
    EXPECT_TRUE(waitForBackgroundWork());
    DelayWaiverService::resetSharedForTesting();
    NetworkFilterController::shared().resetForTesting();
    ControllerTest::TearDown();
  }

  static DelayWaiverService &waivers() { return DelayWaiverService::shared(); }

  // Signs out whoever is signed in, then in as the user, with friends loaded.
  void switchTo(const QString &email) {
    // The sign-out matters beyond the login itself: it empties the waiver lists, so what a test
    // sees after a switch comes from a new refresh or ask.
    if (auth().isLoggedIn.get()) auth().signOut();
    signIn(email);
    waitForSync();
    await(sharing().loadFriends());
  }

  // Returns the live table by reference: a test sees later changes through it, and rows().clear()
  // empties the backend itself.
  std::vector<QJsonObject> &rows() { return server.tables().rows(QStringLiteral("delay_waivers")); }
  // Notifications of both users collect in the same process, so the identifier's prefix tells them
  // apart: "waiver.ask." for the friend, "waiver.ok.", "waiver.no." and "waiver.ended." for the
  // asker. The bare "waiver." matches all four.
  static std::vector<platform::NotificationRequest> posted(const QString &prefix) {
    std::vector<platform::NotificationRequest> out;
    for (const platform::NotificationRequest &r : shownNotifications())
      if (r.identifier.startsWith(prefix)) out.push_back(r);
    return out;
  }
  // The ask goes to Ben, so someone else must be signed in. The change lands 5400 seconds from
  // now, which the request sentence tells as "1 hour". A failed ASSERT leaves only this helper,
  // and the calling test runs on.
  void ask(const Target &target, const QString &subject = QStringLiteral("Lower the goal")) {
    const platform::Result<void> done =
        await(waivers().ask(ben, target, subject, QStringLiteral("30 min → 20 min"),
                            platform::Clock::now().addingTimeInterval(5400), std::nullopt));
    ASSERT_TRUE(done.ok()) << done.error().debugDescription().toStdString();
  }
  // A habit of Ann's with a lower goal waiting out its delay, and that change's target.
  std::pair<UserHabit, Target> waitingGoalChange() {
    UserHabit habit = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("30 min"));
    habit.meditationMinutes = 30;
    // Lowering the goal does not take hold at once: the habit keeps "30 min" and 30 while the
    // 20-minute goal is stored as a pending edit.
    EXPECT_TRUE(requestGoalChange(habit, HabitGoal{QStringLiteral("20 min"), 20, std::nullopt},
                                  platform::Clock::now()));
    setHabits({habit});
    // The target is built from the habit's id as lowerId gives it, and the same target later finds
    // both the ask and the pending edit.
    return {habit, Target::habitEdit(lowerId(habit), HabitPendingEdit::Field::goal)};
  }
  // Expects exactly one undecided ask for Ben, and leaves Ben signed in: the caller must switch
  // back to Ann before looking at her side.
  void benAnswers(bool approved) {
    switchTo(QStringLiteral("ben@vantry.test"));
    await(waivers().refreshArrivals());
    ASSERT_EQ(waivers().arrivals.get().size(), 1u);
    await(waivers().answerArrival(waivers().arrivals.get().front(), approved));
    EXPECT_TRUE(waivers().arrivals.get().empty());
  }
};

TEST_F(WaiverRoad, ApprovedGoalChangeLandsOnTheAskersNextRefresh) {
  switchTo(QStringLiteral("ann@vantry.test"));
  const auto [habit, target] = waitingGoalChange();

  // Asking again about the same change withdraws the first ask.
  ask(target);
  ask(target);
  ASSERT_EQ(rows().size(), 1u);
  ASSERT_EQ(waivers().mine.get().size(), 1u);
  // The surviving ask is the second one, and its id is what the later notification identifiers
  // must end with.
  const QString id = waivers().mine.get().front().id;
  EXPECT_EQ(waivers().waiverFor(target)->id, id);
  EXPECT_EQ(rows().front().value("from_username").toString(), "ann@vantry.test");
  EXPECT_FALSE(rows().front().value("approved").toBool());

  switchTo(QStringLiteral("ben@vantry.test"));
  EXPECT_TRUE(waivers().mine.get().empty()) << "the last account's asks went with its sign-out";
  await(waivers().refreshArrivals());
  await(waivers().refreshArrivals());
  ASSERT_EQ(waivers().arrivals.get().size(), 1u);
  EXPECT_EQ(waivers().arrivals.get().front().requesterName, "Ann");
  const auto asks = posted(QStringLiteral("waiver.ask."));
  ASSERT_EQ(asks.size(), 1u) << "a second refresh notifies nothing new";
  EXPECT_EQ(asks.front().identifier, "waiver.ask." + id);
  EXPECT_EQ(asks.front().content.title, "Ann is asking you");
  // The sentence is built from the ask's own subject and landing time: "Lower the goal" loses its
  // capital and the 5400 seconds are rounded down to one hour.
  EXPECT_EQ(asks.front().content.body, "Ann wants to lower the goal now instead of waiting 1 hour.");
  await(waivers().answerArrival(waivers().arrivals.get().front(), true));
  EXPECT_TRUE(waivers().arrivals.get().empty());
  EXPECT_TRUE(rows().front().value("approved").toBool());
  EXPECT_FALSE(rows().front().value("decided_at").toString().contains(u'.')) << "whole seconds";

  switchTo(QStringLiteral("ann@vantry.test"));
  // The backend's habit rows carry no waiting edits: the device's own list holds them.
  setHabits({habit});
  // Habits still being restored: the approval waits for the next refresh.
  controller().beginRestoring();
  // While habits are being restored the refresh must neither notify nor count the answer as
  // handled. If it did, the refresh after finishRestoring would pass over the approval and the
  // goal would stay at 30 minutes.
  await(waivers().refreshDecisions());
  EXPECT_TRUE(posted(QStringLiteral("waiver.ok.")).empty());
  EXPECT_TRUE(pendingEdit(stored(habit), HabitPendingEdit::Field::goal));
  controller().finishRestoring();

  await(waivers().refreshDecisions());
  // Release writes the text and the number together, "20 min" and 20, and takes the pending edit
  // away, so the change cannot land a second time when its delay runs out.
  EXPECT_EQ(stored(habit).configValue, "20 min");
  EXPECT_EQ(stored(habit).meditationMinutes, 20);
  EXPECT_TRUE(stored(habit).pendingEdits.empty());
  const auto oks = posted(QStringLiteral("waiver.ok."));
  ASSERT_EQ(oks.size(), 1u);
  EXPECT_EQ(oks.front().identifier, "waiver.ok." + id);
  EXPECT_EQ(oks.front().content.title, "Ben let it through");
  EXPECT_EQ(oks.front().content.body, "Lower the goal is live now.");
  EXPECT_FALSE(waivers().waiverFor(target)) << "the decided ask is no longer waiting";

  await(waivers().refreshDecisions());
  EXPECT_EQ(posted(QStringLiteral("waiver.ok.")).size(), 1u) << "each answer is handled once";
}

TEST_F(WaiverRoad, AnApprovalFromNoFriendReleasesNothing) {
  // Cy has an account but no friends row, so an approval by Cy comes from a real user who is not a
  // friend.
  const QString cy = server.addUser(QStringLiteral("cy@vantry.test"), QStringLiteral("secret-1")).id;
  switchTo(QStringLiteral("ann@vantry.test"));
  const auto [habit, target] = waitingGoalChange();
  // Rows a backend without the friends-only rule took: an ask of oneself,
  // approved by oneself, and one approved by someone who is no friend.
  for (const QString &answerer : {ann, cy})
    server.tables().insert(QStringLiteral("delay_waivers"),
                           QJsonObject{{"id", newUuid()},
                                       {"from_user_id", ann},
                                       {"to_user_id", answerer},
                                       {"target", target.key()},
                                       {"subject", "Lower the goal"},
                                       {"created_at", "2024-03-05T09:00:00Z"},
                                       {"decided_at", "2024-03-05T10:00:00Z"},
                                       {"seen_at", "2024-03-05T10:00:00Z"},
                                       {"approved", true}});
  // The rows went straight into the table, past the checks a posted ask meets. Their target and
  // approved flag are right, so the only thing left to stop the release is the asker's own check
  // of who answered.
  await(waivers().refreshDecisions());
  EXPECT_TRUE(pendingEdit(stored(habit), HabitPendingEdit::Field::goal)) << "the change still waits";
  EXPECT_EQ(stored(habit).configValue, "30 min");
  // The bare prefix covers every kind of notice: Ann is not told of an approval, a decline or an
  // ended ask.
  EXPECT_TRUE(posted(QStringLiteral("waiver.")).empty());
}

TEST_F(WaiverRoad, DeclineKeepsTheChangeWaitingAndOnlyTheFriendAnswers) {
  switchTo(QStringLiteral("ann@vantry.test"));
  ask(Target::filterDelay(), QStringLiteral("Shorten the filter delay"));
  const QString id = rows().front().value("id").toString();

  // The asker can neither approve their own ask nor send one already approved
  // or in another's name.
  const QJsonObject approve{{"approved", true}, {"decided_at", "2024-03-05T10:00:00Z"}};
  const QueryItems byId{{QStringLiteral("id"), QStringLiteral("eq.") + id}};
  // The request itself succeeds even though it changes no row, so an ok result proves nothing
  // here; the stored flag has to be read on the next line.
  EXPECT_TRUE(await(sharing().patch(QStringLiteral("delay_waivers"), byId, platform::json::compact(approve))).ok());
  EXPECT_FALSE(rows().front().value("approved").toBool());
  // Ann is signed in for both posts. The first is in her own name but already approved, the second
  // names Ben as the asker; the backend refuses each outright.
  for (const QJsonObject &forged :
       {QJsonObject{{"from_user_id", ann}, {"to_user_id", ben}, {"target", "filter.delay"}, {"subject", "x"},
                    {"approved", true}},
        QJsonObject{{"from_user_id", ben}, {"to_user_id", ann}, {"target", "filter.delay"}, {"subject", "x"}}})
    EXPECT_FALSE(await(sharing().post(QStringLiteral("delay_waivers"), platform::json::compact(forged))).ok());
  await(waivers().refreshDecisions());
  EXPECT_TRUE(posted(QStringLiteral("waiver.")).empty());

  benAnswers(false);
  // The friend answers and nothing else: not the target, not the ask away.
  const QJsonObject retarget{{"target", "habit.delay:x"}};
  // Ben is still signed in from benAnswers. Changing the target is refused with an error, while
  // the delete reports success and removes nothing, which is why the row count is checked after
  // it.
  EXPECT_FALSE(await(sharing().patch(QStringLiteral("delay_waivers"), byId, platform::json::compact(retarget))).ok());
  EXPECT_TRUE(await(sharing().remove(QStringLiteral("delay_waivers"), byId)).ok());
  ASSERT_EQ(rows().size(), 1u);

  switchTo(QStringLiteral("ann@vantry.test"));
  await(waivers().refreshDecisions());
  // The second refresh must add nothing: a decline, like an approval, is told once.
  await(waivers().refreshDecisions());
  const auto nos = posted(QStringLiteral("waiver.no."));
  ASSERT_EQ(nos.size(), 1u);
  EXPECT_EQ(nos.front().identifier, "waiver.no." + id);
  EXPECT_EQ(nos.front().content.title, "Ben said not now");
  EXPECT_EQ(nos.front().content.body, "Your change is still waiting out the delay.");
  // A declined ask stays in the asker's list with its decision time, whereas an approved one no
  // longer counts as waiting.
  ASSERT_EQ(waivers().mine.get().size(), 1u);
  EXPECT_TRUE(waivers().mine.get().front().decidedAt);

  // Asking again after a decline makes a new ask and keeps the declined one.
  ask(Target::filterDelay());
  // Compare the approved-goal test, where a second ask on the same target left one row: only an
  // undecided ask is replaced, so here the declined row and the new one make two.
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(waivers().mine.get().size(), 2u);
}

TEST_F(WaiverRoad, AnAskEndsWithTheFriendshipAndTheAskerIsToldSo) {
  switchTo(QStringLiteral("ann@vantry.test"));
  ask(Target::filterDelay(), QStringLiteral("Shorten the filter delay"));
  const QString id = rows().front().value("id").toString();

  switchTo(QStringLiteral("ben@vantry.test"));
  // The friendship row has Ben as friend_id, so this filter finds it, and either side of a
  // friendship can end it.
  const QueryItems between{{QStringLiteral("friend_id"), QStringLiteral("eq.") + ben}};
  ASSERT_TRUE(await(sharing().remove(QStringLiteral("friends"), between)).ok());
  ASSERT_TRUE(server.tables().rows(QStringLiteral("friends")).empty());
  await(waivers().refreshArrivals());
  EXPECT_TRUE(waivers().arrivals.get().empty()) << "nothing left to answer";

  switchTo(QStringLiteral("ann@vantry.test"));
  await(waivers().refreshDecisions());
  // An ended friendship must not be told as a decline, since that would put an answer in Ben's
  // mouth. It has its own prefix, still followed by the id of the ask.
  EXPECT_TRUE(posted(QStringLiteral("waiver.no.")).empty()) << "Ben said nothing";
  const auto ended = posted(QStringLiteral("waiver.ended."));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended.front().identifier, "waiver.ended." + id);
  EXPECT_EQ(ended.front().content.title, "Your ask ended with the friendship");
  EXPECT_EQ(ended.front().content.body, "Your change is still waiting out the delay.");
}

TEST_F(WaiverRoad, ApprovedFilterEditIsSavedThroughTheFilterController) {
  switchTo(QStringLiteral("ann@vantry.test"));
  FilterBlockSet set = loadFilterBlockSet(filterAppGroupDefaults());
  // The delay is set before the unblock, because it is what turns the unblock into a waiting edit.
  // Blocking is not held back, so the two calls leave one pending edit, not two.
  set.setLockDelay(3600, platform::Clock::now());
  set.blockDomain(QStringLiteral("example.com"));
  set.unblockDomain(QStringLiteral("example.com"), platform::Clock::now());
  ASSERT_EQ(set.pendingEdits.size(), 1u);
  // The target carries the pending edit's own id. The set saved again further down must be this
  // same one, or the approval would find no edit to release.
  ask(Target::filterEdit(set.pendingEdits.front().id()), QStringLiteral("Unblock example.com"));

  benAnswers(true);
  switchTo(QStringLiteral("ann@vantry.test"));
  // A sign-out empties the saved lists: the set stands as Ann's device holds it.
  saveFilterBlockSet(set, filterAppGroupDefaults());
  await(waivers().refreshDecisions());
  // Read afresh from the store, since the local set still holds the pending edit; this shows the
  // release was saved and not just applied in memory.
  const FilterBlockSet saved = loadFilterBlockSet(filterAppGroupDefaults());
  EXPECT_TRUE(saved.pendingEdits.empty());
  EXPECT_FALSE(saved.blocks(QStringLiteral("example.com")));
  const auto oks = posted(QStringLiteral("waiver.ok."));
  ASSERT_EQ(oks.size(), 1u);
  EXPECT_EQ(oks.front().content.body, "Unblock example.com is live now.");
}

TEST_F(WaiverRoad, ArrivalsFollowTheBackendAndTheNotifiedMemoryHoldsThreeHundred) {
  switchTo(QStringLiteral("ann@vantry.test"));
  ask(Target::filterDelay());
  const QString first = rows().front().value("id").toString();
  // Moving the clock gives the two asks different creation times, so "newest first" has one right
  // answer. Their targets differ as well, so the second does not replace the first.
  platform::Clock::advance(60);
  ask(Target::habitDelay(newUuid()), QStringLiteral("Shorten the delay"));

  switchTo(QStringLiteral("ben@vantry.test"));
  await(waivers().refreshArrivals());
  ASSERT_EQ(waivers().arrivals.get().size(), 2u);
  EXPECT_EQ(waivers().arrivals.get().front().waiver.subject, "Shorten the delay") << "newest first";

  // 300 later ids push the first out of the memory: it is notified again.
  const QString key = QStringLiteral("waiver.notified.") + ben;
  std::vector<QString> later;
  for (int i = 0; i < 300; ++i) later.push_back(QStringLiteral("later-%1").arg(i));
  DelayWaiverService::rememberIds(later, key);
  // The two asks already notified and these 300 ids would make 302; the list stays at 300 by
  // dropping the oldest.
  EXPECT_EQ(defaults().stringArray(key).size(), 300);
  await(waivers().refreshArrivals());
  // The prefix holds the full id, so this counts one ask only: once from the first refresh and
  // once more after its id was forgotten.
  EXPECT_EQ(posted(QStringLiteral("waiver.ask.") + first).size(), 2u);

  // An answer that cannot be sent sets the card aside until the next refresh.
  server.scriptFailure("PATCH", QStringLiteral("/rest/v1/delay_waivers"), fake::HttpReply::json(500, QJsonObject{}), 1);
  // The card leaves the list even though the PATCH fails with 500. The row is still undecided on
  // the backend, so the next refresh brings it back and the count goes from 1 to 2.
  await(waivers().answerArrival(waivers().arrivals.get().front(), true));
  EXPECT_EQ(waivers().arrivals.get().size(), 1u);
  await(waivers().refreshArrivals());
  EXPECT_EQ(waivers().arrivals.get().size(), 2u);

  // Asks the backend no longer lists as undecided leave the cards.
  rows().clear();
  await(waivers().refreshArrivals());
  EXPECT_TRUE(waivers().arrivals.get().empty());
}

TEST_F(WaiverRoad, SignedOutRequestsNothingAndSignOutClears) {
  switchTo(QStringLiteral("ann@vantry.test"));
  ask(Target::filterDelay());
  switchTo(QStringLiteral("ben@vantry.test"));
  await(waivers().refreshArrivals());
  ASSERT_EQ(waivers().arrivals.get().size(), 1u);
  auth().signOut();
  EXPECT_TRUE(waivers().arrivals.get().empty());
  EXPECT_TRUE(waivers().mine.get().empty());

  // The sign-ins and refreshes above made requests of their own. Clearing the log here means the
  // count of 0 at the end covers only the signed-out calls.
  server.clearLog();
  await(waivers().refreshArrivals());
  await(waivers().refreshDecisions());
  // Signed out, reading gives a successful empty list, while asking is an error, code 401, with a
  // sentence that can be shown to the user.
  EXPECT_TRUE(await(waivers().fetchWithFriend(ann))->empty());
  const platform::Result<void> asked =
      await(waivers().ask(ann, Target::filterDelay(), QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt));
  ASSERT_FALSE(asked.ok());
  EXPECT_EQ(asked.error().domain, "DelayWaiverService");
  EXPECT_EQ(asked.error().code, 401);
  EXPECT_EQ(asked.error().description, "Sign in to ask a friend.");
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/delay_waivers")), 0);
}

TEST_F(WaiverRoad, FetchWithFriendReadsBothWays) {
  switchTo(QStringLiteral("ann@vantry.test"));
  ask(Target::filterDelay());
  switchTo(QStringLiteral("ben@vantry.test"));
  // The minute between the asks fixes their order. Both are about the same target, but they come
  // from different askers, so neither withdraws the other.
  platform::Clock::advance(60);
  const platform::Result<void> done = await(
      waivers().ask(ann, Target::filterDelay(), QStringLiteral("Mine"), std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(done.ok());
  // Returns asks in both directions between the two, oldest first; the arrivals list is ordered
  // the other way round.
  const std::vector<DelayWaiver> both = *await(waivers().fetchWithFriend(ann));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both.front().fromUserId, ann) << "oldest first";
  // An id that carries filter punctuation gives an empty list and does not widen the query to
  // other rows.
  EXPECT_TRUE(await(waivers().fetchWithFriend(QStringLiteral("x),or(id.neq.0")))->empty());
}

TEST_F(WaiverRoad, BannerRowShowsTheAskAndCancelWithdrawsIt) {
  switchTo(QStringLiteral("ann@vantry.test"));
  UserHabit habit = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("30 min"));
  habit.meditationMinutes = 30;
  ASSERT_TRUE(requestGoalChange(habit, HabitGoal{QStringLiteral("20 min"), 20, std::nullopt}, platform::Clock::now()));
  setHabits({habit});
  const std::vector<EditDelayPendingRow> pending = habitPendingRows(stored(habit));
  ASSERT_EQ(pending.size(), 1u);
  // The pending row hands out the target itself, so the ask made here has the very key the banner
  // looks up to show "Asked Ben".
  ASSERT_TRUE(pending.front().waiverTarget);
  ask(*pending.front().waiverTarget);
  ASSERT_EQ(rows().size(), 1u);

  ui::testing::Harness h(ui::NavigationStack(habitPendingChangesBanner(ui::Color::clear(), habit.id)), QSizeF(430, 520));
  // Pending work is finished before time is advanced, so the view is drawn from settled data.
  ASSERT_TRUE(waitForBackgroundWork());
  h.advance(0.3);
  // The rows are folded away until the toggle is tapped, and the time advanced after it lets the
  // banner open before elements are looked up.
  h.tap(h.find(QStringLiteral("edit-delay-pending-toggle")));
  h.advance(0.6);
  ASSERT_TRUE(h.find(QStringLiteral("edit-delay-asked")));
  EXPECT_EQ(h.find(QStringLiteral("edit-delay-asked")).label(), "Asked Ben");
  // While an ask is waiting, its label takes the place of the ask button, so the same change is
  // not offered for asking again.
  EXPECT_FALSE(h.find(QStringLiteral("edit-delay-ask")));

  // Cancel drops the change first, then withdraws the ask on the backend.
  h.tap(h.findAll([](const ui::testing::Element &e) { return e.label() == "Cancel"; }).front());
  // The withdrawal reaches the backend after the tap has returned; without this wait the row could
  // still be in the table when it is checked.
  ASSERT_TRUE(waitForBackgroundWork());
  h.advance(0.6);
  EXPECT_TRUE(stored(habit).pendingEdits.empty());
  EXPECT_TRUE(waivers().mine.get().empty());
  EXPECT_TRUE(rows().empty());
  // With its last pending edit gone the whole banner disappears, not just the row.
  EXPECT_FALSE(h.find(QStringLiteral("edit-delay-pending")));
}

}  // namespace
}  // namespace vantry::testing
