// The questionnaire's draft: the default window, moving and normalising the
// window, the terms key and the proposal id it keeps; and typed amounts.
#include "Social/ContractAmount.h"
#include "Social/ContractDraft.h"

#include "Habits/HabitController.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Calendar.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::Date;
// The optional from Calendar::date is dereferenced unchecked, so the arguments must name a real
// date. Without an hour the result is midnight, the form in which window starts and ends are
// compared.
Date day(int y, int m, int d, int hour = 0) { return *platform::Calendar::date(y, m, d, hour); }

class ContractDraftTest : public ::testing::Test {
 protected:
  // The draft takes today from this clock, so its default window below is 10 to 31 March 2026. The
  // hour 15 also shows that the time of day is dropped, since starts are expected at midnight.
  void SetUp() override { platform::Clock::setFixed(day(2026, 3, 10, 15)); }
  void TearDown() override { platform::Clock::useSystem(); }
  static ContractHabitCandidate candidate(const char *name, std::optional<const char *> id = {}) {
    ContractHabitCandidate c;
    c.name = QString::fromLatin1(name);
    // A candidate without an id is picked and keyed by its name, which is why "Walk" and "Read"
    // can stand in the picks and in the terms key.
    if (id) c.habitId = QString::fromLatin1(*id);
    c.method = QStringLiteral("manual");
    return c;
  }
};

TEST_F(ContractDraftTest, DefaultWindow) {
  struct Case {
    Date now, start, end;
  };
  // The end is the month's last day while at least five days are left, counting today: 27 March
  // still ends on the 31st. On 28 March only four are left, so the end moves into the next month,
  // 30 days after the start: 27 April. For 30 January that would be 1 March, and the end stops at
  // 28 February instead.
  const std::vector<Case> cases = {
      {day(2026, 3, 10, 15), day(2026, 3, 10), day(2026, 3, 31)},
      {day(2026, 3, 27, 9), day(2026, 3, 27), day(2026, 3, 31)},
      {day(2026, 3, 28, 23), day(2026, 3, 28), day(2026, 4, 27)},
      {day(2027, 1, 30), day(2027, 1, 30), day(2027, 2, 28)},
      {day(2027, 1, 28), day(2027, 1, 28), day(2027, 2, 27)},
      {day(2026, 12, 29), day(2026, 12, 29), day(2027, 1, 28)},
  };
  for (const Case &c : cases) {
    const ContractWindow w = defaultContractWindow(c.now);
    EXPECT_EQ(w.start, c.start) << platform::Calendar::dayKey(c.now).toStdString();
    EXPECT_EQ(w.end, c.end) << platform::Calendar::dayKey(c.now).toStdString();
  }
}

TEST_F(ContractDraftTest, TermsKeyFollowsEveryTermAndNotThePickOrder) {
  ContractDraft draft;
  EXPECT_FALSE(draft.recipientWasKnown);
  EXPECT_TRUE(draft.termsKey().startsWith(u'|'));
  draft.setCandidates({candidate("Walk"), candidate("Read"), candidate("Sleep", "ID-1")});
  draft.picked = {QStringLiteral("Walk"), QStringLiteral("Read"), QStringLiteral("gone")};
  // The key joins sorted picks, cents, start, end and recipient id with bars. "gone" matches no
  // candidate and drops out, and the last field is empty because no recipient is chosen yet.
  EXPECT_EQ(draft.termsKey(), QStringLiteral("Read,Walk|1000|2026-03-10|2026-03-31|"));
  EXPECT_EQ(draft.pickedCandidates().size(), 2u);
  EXPECT_EQ(draft.dayCount(), 22);

  // The id stays the same as long as the terms key does, so asking twice gives one proposal.
  // Raising the rate from 1000 to 1100 changes the key and therefore the id.
  const QString id = draft.proposalIdForCurrentTerms();
  EXPECT_EQ(draft.proposalIdForCurrentTerms(), id);
  const QString before = draft.termsKey();
  draft.rateCents = 1100;
  EXPECT_NE(draft.termsKey(), before);
  EXPECT_NE(draft.proposalIdForCurrentTerms(), id);

  ContractDraft known(PokeRecipient{QStringLiteral("u-1"), QStringLiteral("pal"), std::nullopt});
  EXPECT_TRUE(known.recipientWasKnown);
  EXPECT_TRUE(known.termsKey().endsWith(QStringLiteral("|u-1")));
  const QString a = known.termsKey();
  known.recipient = PokeRecipient{QStringLiteral("u-2"), QStringLiteral("other"), std::nullopt};
  EXPECT_NE(known.termsKey(), a);
}

TEST_F(ContractDraftTest, MovingAndNormalisingTheWindow) {
  ContractDraft draft;  // 10 to 31 March: 22 days
  // The window moves as a whole: the end stays 21 days after the start, so 13 March gives 3 April,
  // and the 18:00 is cut off.
  draft.moveStart(day(2026, 3, 13, 18));
  EXPECT_EQ(draft.start(), day(2026, 3, 13));
  EXPECT_EQ(draft.end(), day(2026, 4, 3));
  // The latest start is 90 days after today, 10 March plus 90 being 8 June. The end again follows
  // 21 days later.
  draft.moveStart(day(2026, 6, 18));  // 100 days on: the latest start, same length
  EXPECT_EQ(draft.start(), day(2026, 6, 8));
  EXPECT_EQ(draft.end(), day(2026, 6, 29));
  draft.moveStart(day(2026, 1, 1));  // before today: today
  EXPECT_EQ(draft.start(), day(2026, 3, 10));

  draft.end = day(2026, 5, 1);
  draft.normalizeWindow();
  EXPECT_EQ(draft.end(), day(2026, 4, 9));  // start + 30 days
  // An end before the start is raised to the start. Both ends count, so the shortest window is one
  // day, not zero.
  draft.end = day(2026, 3, 1);
  draft.normalizeWindow();
  EXPECT_EQ(draft.end(), day(2026, 3, 10));
  EXPECT_EQ(draft.dayCount(), 1);

  int changes = 0;
  const auto token = draft.subscribe([&changes] { ++changes; });
  draft.normalizeWindow();
  // 20:00 on the start day is the same day once cut to midnight, so nothing changes and
  // subscribers must not be called.
  draft.moveStart(day(2026, 3, 10, 20));
  EXPECT_EQ(changes, 0);
  // The callback holds a reference to changes, which is destroyed before draft because it is
  // declared later.
  draft.unsubscribe(token);
}

TEST_F(ContractDraftTest, CandidatesFromTheUsersHabitsKeepPicks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  setFilterAppGroupSuitePath(dir.filePath(QStringLiteral("suite.json")));  // nothing stored: the default set
  HabitController::resetSharedForTesting();
  UserHabit walk;
  walk.id = QUuid::fromString(QStringLiteral("{6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b}"));
  walk.templateName = QStringLiteral("Walk");
  walk.verificationMethod.name = QStringLiteral("steps");
  walk.stepGoal = 8000;
  walk.color = QStringLiteral("879C73");
  // No id is set here, so the pick made by name below has to survive both loads.
  UserHabit tech;
  tech.templateName = QStringLiteral("Healthy Tech Use");
  HabitController::shared().habits.set({walk, tech});

  ContractDraft draft;
  draft.picked = {QStringLiteral("Healthy Tech Use")};
  draft.loadCandidates();
  const auto &list = draft.candidates();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id(), QStringLiteral("6F1C2A8E-3B4D-4E5F-8A9B-0C1D2E3F4A5B"));
  EXPECT_EQ(list[0].method, QStringLiteral("steps"));
  EXPECT_EQ(list[0].kind, HabitObjectKind::walk);
  EXPECT_EQ(list[0].colorHex, QStringLiteral("879C73"));
  ASSERT_TRUE(list[0].terms);
  EXPECT_FALSE(list[0].terms->blockedItems);
  // Blocked items left unset, as for Walk, differ from a list. This habit takes its list and the
  // 60 second delay from the filter's default set.
  ASSERT_TRUE(list[1].terms && list[1].terms->blockedItems);
  EXPECT_EQ(*list[1].terms->blockedItems, (std::vector<QString>{QStringLiteral("Adult sites"), QStringLiteral("VPNs")}));
  EXPECT_EQ(list[1].terms->blockDelaySeconds, 60);
  draft.loadCandidates();
  ASSERT_EQ(draft.pickedCandidates().size(), 1u);  // a habit without an id stays picked by its name
  EXPECT_EQ(draft.pickedCandidates()[0].name, QStringLiteral("Healthy Tech Use"));

  HabitController::resetSharedForTesting();
  setFilterAppGroupSuitePath(QString());
}

TEST(ContractAmount, TypedText) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  struct Case {
    const char *text;
    QLocale locale;
    std::optional<qint64> cents;
  };
  // Under the English locale a comma before one or two digits is a decimal mark, before three a
  // group mark: "12,5" is 1250 cents, "1,250" is 125000. Half a cent rounds up, so "0.005" gives
  // 1, while "0.001" rounds to zero and counts as no amount. Digits too many for qint64 give the
  // maximum instead of overflowing.
  const std::vector<Case> cases = {
      {"25", english, 2500},       {"$7", english, 700},         {"12,50", english, 1250},
      {"12,5", english, 1250},     {"1,250", english, 125000},   {"12.50", english, 1250},
      {"0.4", english, 40},        {"0.005", english, 1},        {"0", english, std::nullopt},
      {"0.001", english, std::nullopt}, {"", english, std::nullopt}, {"1.2.3", english, std::nullopt},
      {"abc", english, std::nullopt},   {"1.234,50", german, 123450}, {"12,50 €", german, 1250},
      {"99999999999999999999999", english, kContractMaxRateCents},
      {"\u0661\u0662", english, std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(parseContractAmount(QString::fromUtf8(c.text), c.locale), c.cents) << c.text;
  // A typed rate is capped at the top only. 40 cents passes here and is raised to the minimum of
  // 100 by clampContractRate.
  EXPECT_EQ(typedContractRate(QStringLiteral("1,250"), english), kContractMaxRateCents);
  EXPECT_EQ(typedContractRate(QStringLiteral("0.4"), english), 40);
  EXPECT_EQ(clampContractRate(40), 100);
  EXPECT_EQ(clampContractRate(90000), 50000);
  EXPECT_EQ(contractAmountEditText(2500), QStringLiteral("25"));
  EXPECT_EQ(contractAmountEditText(1250), QStringLiteral("12.50"));
}

TEST(ContractAmount, StepperBounds) {
  struct Case {
    qint64 cents, step;
    bool allowed;
  };
  // A step is allowed only if the result lies within 100 to 50000 cents: 1100 - 1000 is exactly
  // 100 and passes, 1050 - 1000 is 50 and fails, 49001 + 1000 is one cent over.
  for (const Case &c : std::vector<Case>{{1000, -1000, false}, {1100, -1000, true}, {1050, -1000, false},
                                         {49000, 1000, true}, {49001, 1000, false}, {100, 1000, true}})
    EXPECT_EQ(canStepContractRate(c.cents, c.step), c.allowed) << c.cents << " " << c.step;
}

}  // namespace
}  // namespace vantry
