// The contracts list: the user's lines under contract today (held by both,
// not ended, not withdrawn), every contract with its title, rate and state,
// the placeholders before and after a load, names, colours and the start link.
#include "ContractScreenTest.h"

#include "Social/Screens/FriendContractsPage.h"

#include "Backend/ServerReachability.h"
#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Navigation.h"

#include <QUuid>

namespace vantry::testing {
namespace {

const QString kWalkId = QStringLiteral("0B8E7C1A-2F3D-4E5F-8A9B-1C2D3E4F5A6B");

class FriendContractsPageTest : public ContractScreenTest {
 protected:
  void SetUp() override {
    ContractScreenTest::SetUp();
    HabitController::resetSharedForTesting();
    UserHabit walk;
    walk.id = QUuid(kWalkId.toLower());
    walk.templateName = QStringLiteral("Walk");
    walk.color = QStringLiteral("879C73");
    HabitController::shared().habits.set({walk});
  }
  void TearDown() override {
    ContractScreenTest::TearDown();
    HabitController::resetSharedForTesting();
  }
  // A contract from `proposer` to `signer` over the given days with one line per name, for the proposer.
  FriendContract contract(const QString &signer, int fromDay, int toDay, const QStringList &habits) {
    std::vector<FriendContractService::DraftLine> lines;
    for (const QString &name : habits)
      lines.push_back({*FriendContractService::currentUserId(), name == QStringLiteral("Walk") ? std::optional(kWalkId) : std::nullopt,
                       name, std::nullopt, QStringLiteral("Steps"), 500, std::nullopt});
    const auto c = asFriendOf(signer, [&] {
      return await(contracts().propose(signer, lines, *platform::Calendar::date(2026, 3, fromDay),
                                       *platform::Calendar::date(2026, 3, toDay), std::nullopt,
                                       FriendContractService::newProposalId()));
    });
    EXPECT_TRUE(c.ok());
    // A minute apart, so "newest first" has one order.
    platform::Clock::setFixed(platform::Date::now().addingTimeInterval(60));
    return *c;
  }
};

TEST_F(FriendContractsPageTest, UnderContractAndAllContracts) {
  server.tables().insert(QStringLiteral("friends"),
                         QJsonObject{{"id", "f1"}, {"user_id", me}, {"friend_id", pal}, {"friend_username", "pal@vantry.test"},
                                     {"friend_nickname", "Palo"}});
  const FriendContract live = contract(pal, 3, 16, {QStringLiteral("Walk"), QStringLiteral("Stretch")});
  // Lines written together share their time: ids that sort as written keep one order.
  for (QJsonObject &line : rows("friend_contract_lines"))
    line.insert(QStringLiteral("id"), line.value("habit_name").toString() == QStringLiteral("Walk") ? QStringLiteral("l-1")
                                                                                                  : QStringLiteral("l-2"));
  signAndHold(live);
  const FriendContract ended = contract(pal, 1, 4, {QStringLiteral("Old walk")});
  signAndHold(ended);
  const FriendContract withdrawn = contract(pal, 5, 9, {QStringLiteral("Nap")});
  const FriendContract house = contract(kHouseId.toUpper(), 10, 20, {QStringLiteral("Floss")});
  signAndHold(house);  // the house countersigns: live, though it starts later
  signInAsPal();
  signAndHold(live);
  signAndHold(ended);
  contract(me, 6, 12, {QStringLiteral("Run")});
  signIn();
  ASSERT_TRUE(await(contracts().withdrawOrDecline(withdrawn, false)).ok());

  ui::testing::Harness h(ui::NavigationStack(FriendContractsPage{}), {430, 1700});
  EXPECT_TRUE(h.findText(QStringLiteral("Reading your contracts…")));
  settle(h);
  EXPECT_FALSE(h.findText(QStringLiteral("Reading your contracts…")));

  // Under contract: my lines of the live contracts (the house's too), newest contract first.
  const auto underway = h.findAllIdentified(QStringLiteral("contracts-underway-row"));
  ASSERT_EQ(underway.size(), 3u);
  EXPECT_TRUE(h.findText(QStringLiteral("$5 a missed day · with Palo")));
  EXPECT_TRUE(h.findText(QStringLiteral("$5 a missed day · with Vantry")));
  EXPECT_FALSE(h.findText(QStringLiteral("Old walk")));  // ended yesterday
  EXPECT_FALSE(h.findText(QStringLiteral("Run")));       // not held by both

  // All contracts: five rows, live in gold only.
  ASSERT_EQ(h.findAllIdentified(QStringLiteral("contracts-row")).size(), 5u);
  EXPECT_TRUE(h.findText(QStringLiteral("Palo proposed a contract")));
  EXPECT_TRUE(h.findText(QStringLiteral("Finished")));
  EXPECT_TRUE(h.findText(QStringLiteral("Withdrawn")));
  EXPECT_TRUE(h.findText(QStringLiteral("Waiting on you to sign")));
  EXPECT_TRUE(h.findText(QStringLiteral("Live")));
  EXPECT_TRUE(matchesReference(h, "contracts-list", {.scale = 1}));

  // A row opens the contract's page, named as the list names the other side.
  h.tap(h.findText(QStringLiteral("Palo proposed a contract")));
  settle(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
  EXPECT_EQ(h.find(QStringLiteral("contract-end")).label(), QStringLiteral("Decline it"));
}

TEST_F(FriendContractsPageTest, PlaceholdersNamesColoursAndTheStartLink) {
  ui::testing::Harness h(ui::NavigationStack(FriendContractsPage{}), {430, 900});
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("No habit of yours has money on it right now.")));
  EXPECT_TRUE(h.findText(QStringLiteral("You haven't made a contract with anyone yet.")));

  // Names: the house whatever its case, the stored proposer name, or "your friend".
  FriendContract c;
  c.row.proposerId = pal;
  c.row.signerId = me;
  c.row.proposerUsername = QStringLiteral("pal.o@vantry.test");
  EXPECT_EQ(FriendContractsPage::friendName(c), QStringLiteral("Pal"));
  c.row.proposerUsername.reset();
  EXPECT_EQ(FriendContractsPage::friendName(c), QStringLiteral("your friend"));
  c.row.proposerId = kHouseId.toUpper();
  EXPECT_EQ(FriendContractsPage::friendName(c), QStringLiteral("Vantry"));
  c.row.proposerId = me;
  c.row.signerId = pal;
  c.row.proposerUsername = QStringLiteral("me@vantry.test");
  EXPECT_EQ(FriendContractsPage::friendName(c), QStringLiteral("your friend"));  // the signer's name is not stored

  // Colours: the user's habit matched whatever the case, else grey.
  FriendContractLine line;
  line.habitId = kWalkId.toLower();
  EXPECT_EQ(FriendContractsPage::habitColor(line), colorFromHex(u"879C73"));
  line.habitId = QStringLiteral("AAAAAAAA-2F3D-4E5F-8A9B-1C2D3E4F5A6B");
  EXPECT_EQ(FriendContractsPage::habitColor(line), colorFromHex(u"3C3C43").opacity(0.6));
  line.habitId.reset();
  EXPECT_EQ(FriendContractsPage::habitColor(line), colorFromHex(u"3C3C43").opacity(0.6));

  h.tap(h.find(QStringLiteral("contracts-start")));
  settle(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-step-habits")));
  EXPECT_EQ(h.find(QStringLiteral("contract-step-counter")).label(), QStringLiteral("1 of 4"));
}

// A list whose first read got no answer reads again once the server answers,
// without a refresh by hand.
TEST_F(FriendContractsPageTest, AListNeverReadReadsAgainWhenTheServerIsBack) {
  const FriendContract c = contract(pal, 3, 16, {QStringLiteral("Walk")});
  bool down = true;
  server.setOverride([&down](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (down && r.request.path.startsWith(u"/rest/v1/")) return fake::HttpReply::dropped();
    return std::nullopt;
  });
  ui::testing::Harness h(ui::NavigationStack(FriendContractsPage{}), {430, 900});
  settle(h);
  ASSERT_TRUE(h.find(QStringLiteral("server-unreachable")));
  EXPECT_TRUE(h.findAllIdentified(QStringLiteral("contracts-row")).empty());

  down = false;
  ServerReachability::shared().noteRealtime(true);  // the socket opens again
  settle(h);
  EXPECT_FALSE(h.find(QStringLiteral("server-unreachable")));
  EXPECT_FALSE(h.findText(QStringLiteral("Reading your contracts…")));
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("contracts-row")).size(), 1u);
  server.setOverride({});
}

}  // namespace
}  // namespace vantry::testing
