// The habit page of a contract line: what the contract wrote down beside the
// user's own habit now, a friend's shared habit, a deleted or unshared habit,
// and a line without a habit.
#include "ContractScreenTest.h"

#include "Social/Screens/ContractHabitPage.h"

#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/ui/Navigation.h"

#include <QTemporaryDir>
#include <QUuid>

namespace vantry::testing {
namespace {

// Upper case, as the contract line carries it. The user's habit and the server row are built from
// the lower-case form, so finding the habit must not depend on case.
const QString kReadId = QStringLiteral("5C2A9E10-7B4D-4F3A-9E21-0A1B2C3D4E5F");

// Runs the page against the base fixture's server and users, with a filter store and a habit
// controller of its own for each test. The directory is a member, so it still exists while
// TearDown runs.
class ContractHabitPageTest : public ContractScreenTest {
 protected:
  QTemporaryDir dir;
  void SetUp() override {
    // Overriding SetUp replaces the base version, so it has to be called by hand, and first,
    // before the test's own state is laid on top.
    ContractScreenTest::SetUp();
    setFilterAppGroupSuitePath(dir.filePath(QStringLiteral("suite.json")));
    HabitController::resetSharedForTesting();
  }
  void TearDown() override {
    ContractScreenTest::TearDown();
    // The controller and the suite path outlive the test object. Without these two resets the next
    // test in the process would find this one's habits and a path into a deleted directory.
    HabitController::resetSharedForTesting();
    setFilterAppGroupSuitePath(QString());
  }
  // Builds a line on which everything is recorded, though partly with empty values: no check, and
  // a block list with nothing in it. Tests that need an old line reset the optional fields,
  // because an unset list is shown differently from an empty one.
  FriendContractLine line(const QString &owner, std::optional<QString> habitId) const {
    FriendContractLine l;
    l.id = QStringLiteral("l1");
    l.userId = owner;
    l.habitId = std::move(habitId);
    l.habitName = QStringLiteral("Read");
    l.habitGoal = QStringLiteral("20 pages");
    l.verificationMethod = QString();
    l.rateCents = 1050;
    l.editDelaySeconds = 5400;
    l.blockedItems = std::vector<QString>{};
    return l;
  }
  // The page is put in a navigation stack as in use. Leaving out the contract stands for a line
  // that is still being drafted, which the page heads "GOING INTO THIS CONTRACT".
  static ui::View page(const FriendContractLine &l, bool mine, std::optional<FriendContract> c = std::nullopt) {
    return ui::NavigationStack(ContractHabitPage(l, QStringLiteral("Pal"), mine, std::move(c)));
  }
};

TEST_F(ContractHabitPageTest, MyHabitNowBesideWhatTheContractSays) {
  UserHabit read;
  read.id = QUuid(kReadId.toLower());
  read.templateName = QStringLiteral("Read");
  // Differs from the "20 pages" on the line, so finding this text proves that the current habit is
  // shown and not the contract's copy.
  read.configValue = QStringLiteral("30 pages");
  read.verificationMethod.name = QStringLiteral("Photo");
  HabitController::shared().habits.set({read});
  ui::testing::Harness h(page(line(me, kReadId), true), {430, 900});
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("Your habit · $10.50 per missed day")));
  EXPECT_TRUE(h.findText(QStringLiteral("GOING INTO THIS CONTRACT")));
  EXPECT_TRUE(h.findText(QStringLiteral("1h 30m")));
  EXPECT_TRUE(h.findText(QStringLiteral("Nothing")));  // a recorded, empty block list
  EXPECT_TRUE(h.findText(QStringLiteral("—")));        // no check written down
  EXPECT_TRUE(h.findText(QStringLiteral("30 pages")));
  EXPECT_TRUE(h.findText(QStringLiteral("Photo")));
  EXPECT_FALSE(h.findText(QStringLiteral("Checking…")));
  EXPECT_TRUE(matchesReference(h, "contract-habit-page-mine", {.scale = 1}));

  // Deleted since: said so.
  HabitController::shared().habits.set({});
  // A second harness builds the page anew against the emptied habit list, while the line still
  // names the habit by its id.
  ui::testing::Harness gone(page(line(me, kReadId), true), {430, 900});
  settle(gone);
  EXPECT_TRUE(gone.findText(QStringLiteral("You've deleted this habit since. The contract still covers it as written.")));
}

TEST_F(ContractHabitPageTest, AFriendsHabitSharedOrNot) {
  befriend(me, pal);
  server.tables().insert(QStringLiteral("habits"),
                         QJsonObject{{"id", kReadId.toLower()}, {"user_id", pal}, {"template_name", "Read"},
                                     {"config_value", "25 pages"}, {"verification_method_name", "Photo"}, {"color", "C77D4A"},
                                     {"icon", "book"}, {"is_completed_today", false}, {"streak", 0}});
  FriendContract held;
  // Signatures from both parties make the contract held, which turns the heading to "AGREED IN
  // THIS CONTRACT".
  held.signatures = {{QStringLiteral("c"), me, std::nullopt, QStringLiteral("t"), QStringLiteral("t")},
                     {QStringLiteral("c"), pal, std::nullopt, QStringLiteral("t"), QStringLiteral("t")}};
  held.row.proposerId = me;
  held.row.signerId = pal;
  FriendContractLine old = line(pal, kReadId);
  // With delay and block list both unset the page shows one explaining sentence in place of the
  // two rows, so no "Delay" label may appear.
  old.editDelaySeconds.reset();
  old.blockedItems.reset();
  ui::testing::Harness h(page(old, false, held), {430, 900});
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("AGREED IN THIS CONTRACT")));
  EXPECT_TRUE(h.findText(QStringLiteral("Pal's habit · $10.50 per missed day")));
  EXPECT_TRUE(h.findText(QStringLiteral("This contract was written before delays and blocked items were recorded on it.")));
  EXPECT_FALSE(h.findText(QStringLiteral("Delay")));
  EXPECT_TRUE(h.findText(QStringLiteral("25 pages")));
  EXPECT_TRUE(h.findText(QStringLiteral("Pal's current delay and block list stay on their device. What the contract says "
                                         "above is what they put in.")));
  EXPECT_TRUE(matchesReference(h, "contract-habit-page-theirs", {.scale = 1}));

  // No longer shared; and a proposal not yet held by both.
  server.tables().rows(QStringLiteral("habits")).clear();
  // Removes pal's signature, the second in the list. Only the proposer's is left, so the same
  // contract now reads as a proposal.
  held.signatures.pop_back();
  ui::testing::Harness gone(page(line(pal, kReadId), false, held), {430, 900});
  settle(gone);
  EXPECT_TRUE(gone.findText(QStringLiteral("AS WRITTEN IN THIS PROPOSAL")));
  EXPECT_TRUE(gone.findText(QStringLiteral("This habit isn't on Pal's account any more — deleted, or no longer shared with "
                                           "you. The contract still covers it as written.")));
}

TEST_F(ContractHabitPageTest, ALineWithoutAHabitFetchesNothing) {
  // Drops whatever the setup has logged, so that an empty log at the end speaks for the page
  // alone.
  server.clearLog();
  ui::testing::Harness h(page(line(pal, std::nullopt), false), {430, 900});
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("This line isn't linked to a habit, so there's nothing current to show.")));
  EXPECT_TRUE(server.log().empty());
}

}  // namespace
}  // namespace vantry::testing
