// The two pages the friend chat pushes to ask a favour, against the fake
// backend with a fixed clock: asking a friend to let a waiting change through,
// and asking for a day off under a contract (clamped to the contract, counted
// against the month's three, and never offered while the count is unknown).
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/DelayWaiverService.h"
#include "Habits/HabitController.h"
#include "Social/Screens/FriendChatAskPage.h"
#include "Social/Screens/FriendContractExceptionPage.h"
#include "Social/FriendContractService.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

using vantry_testing::matchesReference;

// This lies in March, so day-off asks dated in March count against today's month, and each delay
// below is measured from 10:00.
const platform::Date kFavourNow = platform::Date::fromUnixSeconds(1709632800);  // 2024-03-05 10:00 UTC

// A pushed page whose dismiss counts.
struct Dismissable : ui::Component<Dismissable> {
  ui::View page;
  // Held through a shared pointer because the component is moved into the harness: the test and
  // the page's dismiss action still reach the same counter.
  std::shared_ptr<int> dismissed;
  ui::View body() const {
    // The lambda captures this local copy of the pointer rather than the component, so the action
    // stays valid even if it runs after the component value is gone.
    const std::shared_ptr<int> counter = dismissed;
    return page.environment<ui::DismissKey>(ui::DismissAction([counter] { ++*counter; }));
  }
};

// Signs in one person with two friends, Ada and Grace, and shows a page whose dismiss is counted.
// Results are read back from the screen, the fake backend's tables or its request log.
class FriendChatFavours : public BackendTest {
 protected:
  QString me, ada, grace;
  // Counts from the start of the test, because show() hands over the same counter each time and
  // does not set it back to zero.
  std::shared_ptr<int> dismissed = std::make_shared<int>(0);
  std::unique_ptr<ui::testing::Harness> harness;

  void SetUp() override {
    BackendTest::SetUp();
    // Fixed before the shared services are reset and anyone signs in, so whatever they read of the
    // time is already the fixed instant.
    platform::Clock::setFixed(kFavourNow);
    // The shared instances outlive a test. Without a reset here and in TearDown, habits or asks of
    // one test would appear in the next.
    DelayWaiverService::resetSharedForTesting();
    FriendContractService::resetSharedForTesting();
    HabitController::resetSharedForTesting();
    me = signIn().id;
    ada = server.addUser(QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("secret-2")).id;
    grace = server.addUser(QStringLiteral("grace.hopper@mail.test"), QStringLiteral("secret-3")).id;
    // The signed-in person is on the user_id side of both rows. No nickname is stored, so a name
    // such as "Grace" has to come from the mail address.
    for (const auto &[id, mail] : {std::pair{ada, "ada.lovelace@mail.test"}, std::pair{grace, "grace.hopper@mail.test"}})
      server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", newUuid()}, {"user_id", me}, {"friend_id", id},
                                                                    {"friend_username", mail}});
    // Loaded after both rows are in, because the shared friend list is filled by this call and not
    // by the inserts above.
    await(sharing().loadFriends());
  }
  void TearDown() override {
    // The page goes first, then its pending work is waited for, then the services are reset. In
    // another order a page or a late reply could still be using an instance that is being
    // replaced.
    harness.reset();
    EXPECT_TRUE(waitForBackgroundWork());
    HabitController::resetSharedForTesting();
    DelayWaiverService::resetSharedForTesting();
    FriendContractService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  // Wraps the page so its dismiss reaches the counter, puts it in a navigation stack and waits
  // until its first load is shown. A second call destroys the page shown before.
  void show(ui::View page, QSizeF size = {420, 640}) {
    harness = std::make_unique<ui::testing::Harness>(ui::NavigationStack(ui::View(Dismissable{{}, std::move(page), dismissed})),
                                                     size);
    settle();
  }
  // The wait lets replies arrive; the advance that follows gives the interface time to show them.
  // The other way round, a check could read the screen as it was before the reply.
  void settle() {
    EXPECT_TRUE(waitForBackgroundWork());
    harness->advance(0.2);
  }
  // Matches by the start of the text, since a failure line ends in a reason that the tests leave
  // open.
  bool showsTextStarting(const QString &start) {
    return !harness->findAll([&](const ui::testing::Element &e) { return e.text().startsWith(start); }).empty();
  }

  // Reading with a waiting goal change (in 26 hours) and a verification change (in 3 hours).
  QString waitingHabit() {
    UserHabit h;
    h.id = QUuid::fromString(QStringLiteral("6f1c1b1e-0c1d-4c55-9d3e-1a2b3c4d5e6f"));
    h.templateName = QStringLiteral("Reading");
    HabitPendingEdit goal;
    goal.field = HabitPendingEdit::Field::goal;
    goal.fromLabel = QStringLiteral("30 min");
    goal.toLabel = QStringLiteral("20 min");
    // 26 hours after 10:00 on 5 March is 12:00 on 6 March.
    goal.landsAt = kFavourNow.addingTimeInterval(26 * 3600);
    // Starts as a copy of the goal change, so the field, both labels and the landing time must
    // each be overwritten below.
    HabitPendingEdit methods = goal;
    methods.field = HabitPendingEdit::Field::verificationMethods;
    methods.fromLabel = QStringLiteral("Photo");
    methods.toLabel = QStringLiteral("None");
    methods.landsAt = kFavourNow.addingTimeInterval(3 * 3600);
    h.pendingEdits = {goal, methods};
    // Put straight into the shared controller, so the page finds the habit without a load from the
    // backend.
    HabitController::shared().habits.set({h});
    // The same id as above in capital letters, which is the form the target keys use. The
    // lower-case form would match no row.
    return QStringLiteral("6F1C1B1E-0C1D-4C55-9D3E-1A2B3C4D5E6F");
  }
};

// Takes one page through an ask already open with another friend, a refused ask and a successful
// one. The steps build on each other, so their order matters.
TEST_F(FriendChatFavours, AskPageListsWaitingChangesAndAsksOnce) {
  const QString habit = waitingHabit();
  // The key does double duty: it is the target stored with an ask and also the end of the button's
  // identifier on the page.
  const QString goalKey = QStringLiteral("habit.edit:") + habit + QStringLiteral(":goal");
  const QString methodsKey = QStringLiteral("habit.edit:") + habit + QStringLiteral(":verificationMethods");
  // The goal change was already asked of Grace and is still open.
  server.tables().insert(QStringLiteral("delay_waivers"),
                         QJsonObject{{"id", newUuid()}, {"from_user_id", me}, {"to_user_id", grace}, {"target", goalKey},
                                     {"subject", "Change Reading's goal"}, {"created_at", "2024-03-05T09:00:00Z"},
                                     {"approved", false}});
  // The nickname is two blanks, which counts as none, so the name falls back to the mail address:
  // "ada.lovelace@…" gives "Ada".
  const PokeRecipient recipient{ada, QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("  ")};
  EXPECT_EQ(FriendChatAskPage::recipientName(recipient), QStringLiteral("Ada"));
  show(FriendChatAskPage{{}, recipient});
  auto &h = *harness;
  EXPECT_TRUE(h.findText(QStringLiteral("Asked Grace")).exists());
  // The ask went to Grace, yet the button is disabled on Ada's page too: an open ask blocks its
  // change whoever was asked.
  EXPECT_FALSE(h.find(QStringLiteral("friend-chat-ask-") + goalKey).isEnabled());
  // This is the verification change, which lands at 13:00, three hours after the fixed time.
  EXPECT_TRUE(h.findText(QStringLiteral("Lands on its own in 3 hours.")).exists());
  EXPECT_TRUE(h.find(QStringLiteral("friend-chat-ask-") + methodsKey).isEnabled());
  EXPECT_TRUE(matchesReference(h, "friend-chat-ask-page"));
  h.writeArtifact("friend-chat-ask-page", 1);

  // A refused ask says why and keeps the page.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/delay_waivers"),
                       fake::HttpReply::postgrestError(403, QStringLiteral("42501"), QStringLiteral("not allowed")));
  // The scripted refusal answers this request alone; the same tap further down goes through.
  h.tap(h.find(QStringLiteral("friend-chat-ask-") + methodsKey));
  settle();
  EXPECT_TRUE(showsTextStarting(QStringLiteral("Couldn't ask: ")));
  EXPECT_EQ(*dismissed, 0);
  EXPECT_TRUE(h.find(QStringLiteral("friend-chat-ask-") + methodsKey).isEnabled());

  // While an ask is out every row is disabled; it ends with the page closed.
  server.holdPath(QStringLiteral("/rest/v1/delay_waivers"));
  h.tap(h.find(QStringLiteral("friend-chat-ask-") + methodsKey));
  // Advancing by zero refreshes the interface without moving time, repeated until the held request
  // shows as a disabled button.
  ASSERT_TRUE(server.waitUntil([&] {
    h.advance(0);
    return !h.find(QStringLiteral("friend-chat-ask-") + methodsKey).isEnabled();
  }));
  // Starting a new ask has already removed the message left by the refused one.
  EXPECT_FALSE(showsTextStarting(QStringLiteral("Couldn't ask: ")));
  server.releaseHeld();
  settle();
  EXPECT_EQ(*dismissed, 1);
  int asks = 0;
  // Counts stored rows, not requests: two were sent, but the refused one stored nothing, and
  // Grace's row differs in both recipient and target.
  for (const QJsonObject &r : server.tables().rows(QStringLiteral("delay_waivers")))
    if (r.value("to_user_id").toString() == ada && r.value("target").toString() == methodsKey) ++asks;
  EXPECT_EQ(asks, 1);
}

// No habit is set here, so nothing waits. The nickname is filled this time and takes precedence
// over the mail address.
TEST_F(FriendChatFavours, AskPageWithNothingWaiting) {
  show(FriendChatAskPage{{}, PokeRecipient{ada, QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("Countess")}});
  EXPECT_TRUE(harness->findText(QStringLiteral(
      "Nothing of yours is waiting out a delay right now. When something is, this is where you ask Countess to let it through.")).exists());
}

// Adds contracts and day-off asks to the friends above, so the monthly count can be checked on the
// model and on the page.
class FriendContractExceptionTest : public FriendChatFavours {
 protected:
  // A contract with Ada from `start` to `end` ("yyyy-MM-dd"), held by both.
  FriendContract contract(const QString &start, const QString &end) {
    FriendContract c;
    // The returned value and the stored row share this id; asks seeded with it belong to both.
    c.row.id = newUuid();
    c.row.proposerId = me;
    c.row.signerId = ada;
    c.row.periodStart = start;
    c.row.periodEnd = end;
    // The backend lets only the parties read the day-off asks under it.
    server.tables().insert(QStringLiteral("friend_contracts"),
                           QJsonObject{{"id", c.row.id}, {"proposer_id", me}, {"signer_id", ada},
                                       {"period_start", start}, {"period_end", end}});
    return c;
  }
  // The decision has three states: none is pending, true is granted, false is refused. Pending and
  // refused both store approved as false, so the decided_at time is what tells them apart.
  void seedAsk(const QString &contractId, const QString &day, std::optional<bool> decision) {
    QJsonObject row{{"id", newUuid()}, {"contract_id", contractId}, {"asker_id", me}, {"answerer_id", ada},
                    {"day", day}, {"created_at", "2024-03-01T09:00:00Z"}, {"approved", decision.value_or(false)}};
    if (decision) row.insert("decided_at", "2024-03-01T10:00:00Z");
    server.tables().insert(QStringLiteral("friend_contract_exceptions"), row);
  }
  // Returns the first text that contains one of the phrases, or an empty string if none is shown.
  // Singular and plural are listed apart because neither contains the other.
  QString footer() {
    for (const char *t : {"exception left this month", "exceptions left this month", "You've used all 3", "unknown"}) {
      const auto found = harness->findAll(
          [&](const ui::testing::Element &e) { return e.text().contains(QLatin1String(t)); });
      if (!found.empty()) return found.front().text();
    }
    return {};
  }
};

TEST_F(FriendContractExceptionTest, DayIsClampedAndAsksAreCounted) {
  const FriendContract later = contract(QStringLiteral("2024-03-20"), QStringLiteral("2024-04-10"));
  seedAsk(later.row.id, QStringLiteral("2024-03-02"), std::nullopt);  // pending
  seedAsk(later.row.id, QStringLiteral("2024-03-03"), true);          // granted
  seedAsk(later.row.id, QStringLiteral("2024-03-04"), false);         // refused: free
  seedAsk(later.row.id, QStringLiteral("2024-04-02"), true);          // another month
  auto model = std::make_shared<FriendContractExceptionModel>(std::vector<FriendContract>{later});
  await(model->load());
  EXPECT_EQ(model->contractId.get(), later.row.id);
  EXPECT_EQ(model->day.get(), *contractDay(QStringLiteral("2024-03-20"))) << "today is before the first day";
  // The chosen day is in March, where the pending and the granted ask count and the refused one
  // does not: 3 - 2 = 1.
  EXPECT_EQ(model->exceptionsLeft(), 1);
  // April holds a single granted ask, on the 2nd, so moving the day there gives 3 - 1 = 2 without
  // another load.
  model->day = *contractDay(QStringLiteral("2024-04-05"));
  EXPECT_EQ(model->exceptionsLeft(), 2) << "the month of the chosen day counts";

  // Picking another contract moves the day into its window.
  const FriendContract early = contract(QStringLiteral("2024-02-01"), QStringLiteral("2024-02-29"));
  FriendContractExceptionModel two({later, early});
  // 5 April lies after the end of the February contract, so selecting that contract pulls the day
  // back to its last day, 29 February.
  two.day = *contractDay(QStringLiteral("2024-04-05"));
  two.selectContract(early.row.id);
  EXPECT_EQ(two.day.get(), *contractDay(QStringLiteral("2024-02-29")));
  two.selectContract(QStringLiteral("gone"));
  EXPECT_EQ(two.selectedContract()->row.id, later.row.id) << "an unknown id falls back to the first";

  show(FriendContractExceptionPage{{}, {later}, QStringLiteral("Ada")});
  EXPECT_EQ(footer(), QStringLiteral("1 exception left this month"));
  EXPECT_TRUE(harness->find(QStringLiteral("friend-contract-exception-send")).isEnabled());
  EXPECT_FALSE(harness->findText(QStringLiteral("Contract")).exists()) << "one contract: no picker";
  EXPECT_TRUE(matchesReference(*harness, "friend-contract-exception-page"));
  harness->writeArtifact("friend-contract-exception-page", 1);

  // A reason of blanks is left out; the page closes after the ask.
  harness->tap(harness->find(QStringLiteral("friend-contract-exception-reason")));
  harness->type(QStringLiteral("   "));
  harness->tap(harness->find(QStringLiteral("friend-contract-exception-send")));
  settle();
  const auto posts = server.requests("POST", QStringLiteral("/rest/v1/friend_contract_exceptions"));
  ASSERT_EQ(posts.size(), 1u);
  // The page has a model of its own, so the April day set on the other model has no effect: it
  // sends the first day of the contract.
  EXPECT_EQ(posts[0].request.jsonObject().value("day").toString(), QStringLiteral("2024-03-20"));
  EXPECT_FALSE(posts[0].request.jsonObject().contains("reason"));
  EXPECT_EQ(*dismissed, 1);
}

TEST_F(FriendContractExceptionTest, AnUnknownCountOffersNothing) {
  const FriendContract c = contract(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"));
  seedAsk(c.row.id, QStringLiteral("2024-03-02"), true);
  // Fails one read, the page's own first load. The granted ask stored above would otherwise leave
  // two.
  server.scriptFailure("GET", QStringLiteral("/rest/v1/friend_contract_exceptions"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("down")));
  show(FriendContractExceptionPage{{}, {c}, QStringLiteral("Ada")});
  EXPECT_EQ(footer(), QStringLiteral("Couldn't load your exceptions, so how many are left is unknown."));
  EXPECT_FALSE(harness->find(QStringLiteral("friend-contract-exception-send")).isEnabled());
  // The next load that succeeds counts.
  auto model = std::make_shared<FriendContractExceptionModel>(std::vector<FriendContract>{c});
  // The scripted failure was used up by the page, so this load reads the stored row and counts 3 -
  // 1 = 2.
  await(model->load());
  EXPECT_EQ(model->exceptionsLeft(), 2);
  // Signed out: none left.
  defaults().remove("user_id");
  // Nothing is loaded again after signing out: the count follows the missing user id although the
  // asks read before are still in the model.
  EXPECT_EQ(model->exceptionsLeft(), 0);
  EXPECT_FALSE(model->canSend());
}

}  // namespace
}  // namespace vantry::testing
