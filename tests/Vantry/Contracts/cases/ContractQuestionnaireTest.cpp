// The questionnaire from the first page to the document: the habits grid
// (picks, dimmed habits without a check, rows of four), the window, the who
// step with the house and friends, and the shorter road for a known friend.
#include "ContractScreenTest.h"

#include "Social/Screens/ContractQuestionnaire.h"
#include "Social/Screens/ContractWindowStep.h"
#include "Social/Screens/FriendContractQuestionnaire.h"

#include "Social/Friend.h"
#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"

#include <QTemporaryDir>
#include <QUuid>

namespace vantry::testing {
namespace {

// The id is random on each call, so tests have to build identifiers from the stored habit and not
// from a constant. An empty method makes a habit without a check, which the grid dims.
UserHabit questionnaireHabit(const char *name, const char *method, const char *color) {
  UserHabit h;
  h.id = QUuid::createUuid();
  h.templateName = QString::fromLatin1(name);
  h.verificationMethod.name = QString::fromLatin1(method);
  h.color = QString::fromLatin1(color);
  return h;
}

// Gives the questionnaire five habits, the base fixture's server and a fresh filter store. The
// tests address habits by their index: 2 is the one without a check, and 4 is alone in the second
// row of the grid.
class ContractQuestionnaireTest : public ContractScreenTest {
 protected:
  QTemporaryDir dir;
  // Kept beside the controller's copy because the random ids are needed to find the cells on
  // screen.
  std::vector<UserHabit> habits;

  void SetUp() override {
    ContractScreenTest::SetUp();
    setFilterAppGroupSuitePath(dir.filePath(QStringLiteral("suite.json")));
    HabitController::resetSharedForTesting();
    habits = {questionnaireHabit("Walk", "Steps", "879C73"), questionnaireHabit("Read", "Photo", "C77D4A"),
              questionnaireHabit("Journal", "", "6B7FA8"), questionnaireHabit("Water", "Manual", "5AA9C9"),
              questionnaireHabit("Stretch", "Manual", "B08BB8")};
    HabitController::shared().habits.set(habits);
  }
  void TearDown() override {
    ContractScreenTest::TearDown();
    HabitController::resetSharedForTesting();
    setFilterAppGroupSuitePath(QString());
  }
  // Must follow the candidate's own id format, upper case without braces, or the lookup finds
  // nothing. The id is dereferenced unchecked, which holds as questionnaireHabit sets one for
  // every habit.
  QString candidateId(int i) const { return QStringLiteral("contract-candidate-") + habits[i].id->toString(QUuid::WithoutBraces).toUpper(); }
  static QString counter(const ui::testing::Harness &h) { return h.find(QStringLiteral("contract-step-counter")).label(); }
  // Settles after the tap, so the caller can look at the next page straight away. On a dimmed
  // button the tap leaves the page as it is.
  void next(ui::testing::Harness &h) {
    h.tap(h.find(QStringLiteral("contract-next")));
    settle(h);
  }
};

TEST_F(ContractQuestionnaireTest, FromTheHabitsToTheDocumentWithTheWhoStep) {
  // The friendship was made by pal, so the signed-in user is the second party and the friend's
  // name has to come from the user_ columns.
  server.tables().insert(QStringLiteral("friends"),
                         QJsonObject{{"id", "f1"}, {"user_id", pal}, {"friend_id", me}, {"user_username", "pal@vantry.test"},
                                     {"user_nickname", "Palo"}});
  ui::testing::Harness h(ui::NavigationStack(FriendContractQuestionnaire()), {430, 860});
  settle(h);
  // The four steps are habits, amount, window and who. The document that follows them is not
  // counted.
  EXPECT_EQ(counter(h), QStringLiteral("1 of 4"));
  EXPECT_FALSE(h.find(QStringLiteral("contract-next")).isEnabled());
  ASSERT_TRUE(h.find(candidateId(0)));
  EXPECT_FALSE(h.find(candidateId(2)).isEnabled());  // no check: cannot be picked
  // Five habits: four, then one centred cell of the same width.
  EXPECT_NEAR(h.find(candidateId(4)).frame().width(), h.find(candidateId(0)).frame().width(), 0.5);
  // Equal widths alone would also hold for two collapsed cells, so the width needs a floor as
  // well.
  EXPECT_GT(h.find(candidateId(0)).frame().width(), 60);
  // 215 is half of the 430 wide screen: the lone fifth cell is centred and not set to the left.
  EXPECT_NEAR(h.find(candidateId(4)).frame().center().x(), 215, 1);

  h.tap(h.find(candidateId(0)));
  // This cell is disabled, so the tap must not pick it. With Read tapped twice, Walk is the only
  // pick left, and the total at the end relies on that.
  h.tap(h.find(candidateId(2)));
  h.tap(h.find(candidateId(1)));
  h.tap(h.find(candidateId(1)));  // unpicked again
  h.advance(0.1);
  EXPECT_TRUE(h.find(QStringLiteral("contract-next")).isEnabled());
  EXPECT_TRUE(matchesReference(h, "contract-step-habits", {.scale = 1}));

  next(h);
  EXPECT_EQ(counter(h), QStringLiteral("2 of 4"));
  ASSERT_TRUE(h.find(QStringLiteral("contract-step-amount")));
  next(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-step-end")));
  EXPECT_EQ(counter(h), QStringLiteral("3 of 4"));
  EXPECT_EQ(h.find(QStringLiteral("contract-draft-window")).label(), QStringLiteral("27 days"));  // 5 to 31 March
  // The dates, the joiner and the day count stand centred under the question.
  const double middle = h.find(QStringLiteral("contract-step-question")).frame().center().x();
  for (const char *id : {"contract-draft-window-joiner", "contract-draft-window"})
    EXPECT_NEAR(h.find(QString::fromLatin1(id)).frame().center().x(), middle, 1) << id;
  EXPECT_NEAR(h.findText(QStringLiteral("5 Mar 2026")).frame().center().x(), middle, 2);
  EXPECT_TRUE(matchesReference(h, "contract-step-window", {.scale = 1}));

  next(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-step-who")));
  EXPECT_EQ(counter(h), QStringLiteral("4 of 4"));
  // The who step starts without a choice. The house is offered but not chosen in advance, so Next
  // waits for a tap.
  EXPECT_FALSE(h.find(QStringLiteral("contract-next")).isEnabled());
  ASSERT_TRUE(h.find(QStringLiteral("contract-friend-f1")));
  EXPECT_TRUE(h.findText(QStringLiteral("Palo")));
  // The hint to add a friend belongs to an empty friend list and must stay away as soon as there
  // is one.
  EXPECT_FALSE(h.findText(QStringLiteral("Add a friend and they'll show up here too.")));
  h.tap(h.find(QStringLiteral("contract-friend-house")));
  h.advance(0.1);
  EXPECT_TRUE(h.find(QStringLiteral("contract-next")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("contract-friend-house")).hasTrait(ui::AccessibilityTrait::selected));
  // Choosing the friend has to release the house, since a contract has one recipient. Both traits
  // are checked, because a second selected row would otherwise go unseen.
  h.tap(h.find(QStringLiteral("contract-friend-f1")));
  h.advance(0.1);
  EXPECT_FALSE(h.find(QStringLiteral("contract-friend-house")).hasTrait(ui::AccessibilityTrait::selected));
  EXPECT_TRUE(h.find(QStringLiteral("contract-friend-f1")).hasTrait(ui::AccessibilityTrait::selected));
  EXPECT_TRUE(matchesReference(h, "contract-step-who", {.scale = 1}));

  next(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-document")));
  EXPECT_TRUE(h.findText(QStringLiteral("Palo")));
  EXPECT_TRUE(h.find(QStringLiteral("contract-habit-") + habits[0].id->toString(QUuid::WithoutBraces).toUpper()));
  // One habit at the default 1000 cents over the 27 days from 5 to 31 March makes 27000 cents.
  // Read or Journal slipping into the picks would raise it to $540.
  EXPECT_EQ(h.find(QStringLiteral("contract-total")).label(), QStringLiteral("If I miss all of it, that is $270."));
}

// A recipient given at the start takes the who step out of the count as well as out of the road,
// so the third Next leads to the document.
TEST_F(ContractQuestionnaireTest, AKnownFriendSkipsTheWhoStep) {
  ui::testing::Harness h(
      ui::NavigationStack(FriendContractQuestionnaire(PokeRecipient{pal, QStringLiteral("pal@vantry.test"), std::nullopt})),
      {430, 860});
  settle(h);
  EXPECT_EQ(counter(h), QStringLiteral("1 of 3"));
  // Water has a check and can be picked. Without a pick Next stays dimmed and the questionnaire
  // would not leave its first page.
  h.tap(h.find(candidateId(3)));
  h.advance(0.1);
  next(h);
  EXPECT_EQ(counter(h), QStringLiteral("2 of 3"));
  next(h);
  EXPECT_EQ(counter(h), QStringLiteral("3 of 3"));
  next(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-document")));
  EXPECT_FALSE(h.find(QStringLiteral("contract-step-who")));
}

// A submitted questionnaire leaves the stack: the contract page stands where it
// was opened from, and Back once returns there.
TEST_F(ContractQuestionnaireTest, ASubmittedContractReplacesTheQuestionnaireOnTheStack) {
  // Opened for a friend, as the friend chat opens it.
  rows("friends").push_back(QJsonObject{{"id", "f1"}, {"user_id", me}, {"friend_id", pal}});
  const PokeRecipient palo{pal, QStringLiteral("pal@vantry.test"), std::nullopt};
  // The link gets a function and not a finished page, so the questionnaire is built when it is
  // called for. The recipient is captured by value and does not depend on the test's local.
  const ui::View opener =
      ui::NavigationLink(std::function<ui::View()>([palo] { return ui::View(FriendContractQuestionnaire(palo)); }),
                         ui::View(ui::Text(QStringLiteral("Start"))))
          .accessibilityIdentifier(QStringLiteral("opener"));
  ui::testing::Harness h(ui::NavigationStack(opener), {430, 860});
  settle(h);
  h.tap(h.find(QStringLiteral("opener")));
  settle(h);
  h.tap(h.find(candidateId(3)));
  h.advance(0.1);
  // Three presses pass habits, amount and window. Opened without a known friend, the same loop
  // would stop at the who step.
  for (int step = 0; step < 3; ++step) next(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-document")));
  // The signature comes before the swipe, which is what submits. The single friend_contracts row
  // below shows that exactly one contract was sent.
  drawSignature(h);
  h.advance(0.1);
  swipe(h);
  settle(h);
  // Leaves extra time after settling for the stack to exchange the questionnaire for the contract
  // page. The same wait follows the tap on Back.
  h.advance(0.5);
  ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
  EXPECT_EQ(rows("friend_contracts").size(), 1u);
  h.tap(h.findLabel(QStringLiteral("Back")));
  settle(h);
  h.advance(0.5);
  EXPECT_FALSE(h.find(QStringLiteral("contract-page")));
  // Were the questionnaire still on the stack, one Back would land on it and its counter would be
  // found here.
  EXPECT_FALSE(h.find(QStringLiteral("contract-step-counter")));
  EXPECT_FALSE(h.findLabel(QStringLiteral("Back"))) << "back at the page that opened it";
}

TEST_F(ContractQuestionnaireTest, AFittedListLeavesTheRestToThePage) {
  // A short list is as tall as its content; a long one takes the room and scrolls.
  const auto heightOf = [](int rows) {
    ui::Views items;
    for (int i = 0; i < rows; ++i) items.push_back(ui::Text(QStringLiteral("Row %1").arg(i)).frame(200, 40));
    const ui::View list = ui::VStack(ui::HorizontalAlignment::center(), 0.0, items);
    // The screen is 400 high and the upper spacer takes 34, so a long list can have at most 366.
    // The spacer below takes up what a short list leaves over.
    ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                                      {ui::Spacer(34), ContractFittedScrollView{{}, list}.accessibilityIdentifier(QStringLiteral("fitted")),
                                       ui::Spacer(0)}),
                           {300, 400});
    h.advance(0.1);
    return h.find(QStringLiteral("fitted")).frame().height();
  };
  // Three rows of 40 fit and keep their 120. Thirty rows would need 1200, so the list stops at the
  // room there is.
  EXPECT_NEAR(heightOf(3), 120, 0.5);
  EXPECT_NEAR(heightOf(30), 400 - 34, 0.5);
}

TEST(ContractRecipientTest, FriendshipsBecomeRecipients) {
  Friend f;
  f.id = QStringLiteral("f1");
  f.userId = QStringLiteral("u-me");
  f.friendId = QStringLiteral("u-pal");
  // The blanks are deliberate: a nickname with text in it is passed on untrimmed, while the
  // user's, made of blanks only, counts as none.
  f.friendNickname = QStringLiteral("  Palo  ");
  f.userNickname = QStringLiteral(" \t ");
  f.userUsername = QStringLiteral("me@x.org");
  struct Case {
    const char *name;
    std::optional<QString> me;
    std::optional<PokeRecipient> expected;
  };
  // The recipient is the side that isn't me. Pal has no username here, so the user id takes its
  // place. Signed out, neither side is me, and the user side is taken.
  const std::vector<Case> cases = {
      {"first party", QStringLiteral("u-me"), PokeRecipient{QStringLiteral("u-pal"), QStringLiteral("u-pal"), QStringLiteral("  Palo  ")}},
      {"second party: a blank nickname is none", QStringLiteral("u-pal"), PokeRecipient{QStringLiteral("u-me"), QStringLiteral("me@x.org"), std::nullopt}},
      {"signed out: the user side", std::nullopt, PokeRecipient{QStringLiteral("u-me"), QStringLiteral("me@x.org"), std::nullopt}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(friendContractRecipient(f, c.me), c.expected);
  }
  // With me as the user, the other side is now empty. The result is no recipient at all, not one
  // with an empty id.
  f.friendId.clear();
  EXPECT_FALSE(friendContractRecipient(f, QStringLiteral("u-me")));
  EXPECT_EQ(houseContractRecipient().userId, QStringLiteral("00000000-0000-4000-8000-000000000001"));
  EXPECT_EQ(houseContractRecipient().nickname, QStringLiteral("Vantry"));
  EXPECT_EQ(contractDayCountText(1), QStringLiteral("1 day"));
  EXPECT_EQ(contractDayCountText(31), QStringLiteral("31 days"));
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

TEST_F(ContractQuestionnaireTest, TheWindowPickersKeepTheirRanges) {
  // The step and the test share one draft, so the test can read what taps changed and set values
  // that the step then shows.
  auto d = std::make_shared<ContractDraft>();
  // Start plus 40 days is cut to start plus 30 once the step appears, which counts as 31 days
  // because both ends belong to the window.
  d->end = platform::Calendar::addingDays(d->start(), 40);  // too long: normalised when shown
  ui::testing::Harness h(ui::NavigationStack(ContractWindowStep{{}, d}), {430, 860});
  settle(h);
  EXPECT_EQ(d->end(), platform::Calendar::addingDays(d->start(), 30));
  EXPECT_EQ(h.find(QStringLiteral("contract-draft-window")).label(), QStringLiteral("31 days"));
  d->end = d->start();
  h.advance(0.1);
  EXPECT_EQ(h.find(QStringLiteral("contract-draft-window")).label(), QStringLiteral("1 day"));
  // Sets 5 to 26 March, 21 days apart, so that the move below has a known length to keep: 8 March
  // must end on the 29th, still 22 days.
  d->end = platform::Calendar::addingDays(d->start(), 21);

  // The start's calendar: before today cannot be chosen; a later day moves the whole window.
  const auto dayCell = [&h](const char *label) {
    // The label is matched in part, so "14 March 2026" also fits "4 March 2026". The first match
    // is taken, which relies on the cells coming in calendar order.
    const auto found = h.findAll([label](const ui::testing::Element &e) {
      return e.label().contains(QString::fromLatin1(label)) && e.hasTrait(ui::AccessibilityTrait::button);
    });
    // An empty element tests as false, so a missing day fails the check on it instead of reading
    // the front of an empty list.
    return found.empty() ? ui::testing::Element() : found.front();
  };
  const QRectF start = h.find(QStringLiteral("contract-draft-start")).frame();
  h.tap(start.center());  // the date field sits in the middle, under the question
  h.advance(0.3);
  ASSERT_TRUE(dayCell("4 March 2026"));
  // The clock stands on 5 March, so the 4th is in the calendar but cannot be chosen.
  EXPECT_FALSE(dayCell("4 March 2026").isEnabled());
  h.tap(dayCell("8 March 2026"));
  h.advance(0.3);
  EXPECT_EQ(d->start(), *platform::Calendar::date(2026, 3, 8));
  EXPECT_EQ(d->end(), *platform::Calendar::date(2026, 3, 29));
  EXPECT_EQ(h.find(QStringLiteral("contract-draft-window")).label(), QStringLiteral("22 days"));
}

// Without a habit there is nothing to buy: the first step says why Next stays
// dimmed and where a habit is added.
TEST_F(ContractQuestionnaireTest, WithoutHabitsTheFirstStepSaysWhereToAddOne) {
  // Clears the five habits from SetUp. It has to happen before the harness builds the
  // questionnaire, so the first step opens on an empty list.
  HabitController::shared().habits.set({});
  ui::testing::Harness h(ui::NavigationStack(FriendContractQuestionnaire()), {430, 860});
  settle(h);
  EXPECT_FALSE(h.find(QStringLiteral("contract-next")).isEnabled());
  ASSERT_TRUE(h.find(QStringLiteral("contract-habits-empty"))) << "no reason given";
  EXPECT_TRUE(h.find(QStringLiteral("contract-habits-empty")).label().contains(QStringLiteral("Habits tab")));
  EXPECT_TRUE(matchesReference(h, "contract-step-habits-none", {.scale = 1}));
}

// A screen reader tells the two date fields apart: each names its end of the window.
TEST_F(ContractQuestionnaireTest, TheTwoDateFieldsSayWhichEndTheyChoose) {
  auto d = std::make_shared<ContractDraft>();
  ui::testing::Harness h(ui::NavigationStack(ContractWindowStep{{}, d}), {430, 860});
  settle(h);
  QStringList buttons;
  // A std::function, because the lambda has to call itself by name to go down through the
  // children. It gathers button labels from the whole tree as a screen reader would meet them.
  std::function<void(const ui::AccessibilityTreeNode &)> walk = [&](const ui::AccessibilityTreeNode &n) {
    if (n.element.traits & std::uint32_t(ui::AccessibilityTrait::button)) buttons << n.element.label;
    for (const auto &c : n.children) walk(c);
  };
  walk(ui::accessibilityTree(h.host()));
  EXPECT_TRUE(buttons.contains(QStringLiteral("Start date"))) << buttons.join(u'|').toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("End date"))) << buttons.join(u'|').toStdString();
  // QStringList::contains compares whole strings, so "Start date" does not count as "Date". Only a
  // field with the bare, ambiguous label would fail here.
  EXPECT_FALSE(buttons.contains(QStringLiteral("Date")));
}

}  // namespace
}  // namespace vantry::testing
