// Contract rows decode strictly, contracts derive their days, state and lines
// in force, and every contract text reads as the screens show it.
#include "Social/FriendContract.h"

#include "Habits/UserHabit.h"

#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterCatalog.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantry {
namespace {

// Adds only the outer brackets, so several rows need their own commas inside the text.
QByteArray arrayOf(const char *rows) { return QByteArray("[") + rows + "]"; }

// Holds just five keys. The cases below show that a row decodes with no message or time zone, but
// not with period_end left out.
const char *kRow =
    R"({"id":"c1","proposer_id":"a","signer_id":"b","period_start":"2026-03-03","period_end":"2026-03-09"})";
const char *kLine = R"({"id":"l1","contract_id":"c1","user_id":"a","habit_name":"Walk","rate_cents":150})";

// The decoder gives back either every row or nothing. In the "good then bad row" case the numeric
// signer_id of c2 also loses c1, so a caller never sees a partial list.
TEST(ContractRecords, RowsDecodeStrictlyAndOneBadRowFailsTheArray) {
  struct Case {
    const char *name;
    QByteArray body;
    bool ok;
  };
  // Decoding checks types, not meaning: "x" and "y" pass as dates because they are strings. An
  // optional key may be absent or null, as time_zone is, yet a value of the wrong type, such as
  // message 3, still fails the row.
  const std::vector<Case> cases = {
      {"row", arrayOf(kRow), true},
      {"time zone null", arrayOf(R"({"id":"c1","proposer_id":"a","signer_id":"b","period_start":"x","period_end":"y","time_zone":null})"), true},
      {"no period_end", arrayOf(R"({"id":"c1","proposer_id":"a","signer_id":"b","period_start":"x"})"), false},
      {"good then bad row",
       arrayOf((std::string(kRow) + R"(,{"id":"c2","proposer_id":"a","signer_id":7,"period_start":"x","period_end":"y"})").c_str()),
       false},
      {"message wrong type", arrayOf(R"({"id":"c1","proposer_id":"a","signer_id":"b","period_start":"x","period_end":"y","message":3})"), false},
  };
  for (const Case &c : cases) EXPECT_EQ(decodeContractRows(c.body).has_value(), c.ok) << c.name;

  // The unknown key "extra" is ignored, and the leading space in period_start has to survive
  // decoding.
  const auto rows = decodeContractRows(arrayOf(
      R"({"id":"c1","proposer_id":"a","signer_id":"b","period_start":" 2026-03-03","period_end":"2026-03-09","extra":1})"));
  // This must stop the test on failure, since the next lines dereference the result and index its
  // first row.
  ASSERT_TRUE(rows && rows->size() == 1);
  EXPECT_EQ((*rows)[0].periodStart, QStringLiteral(" 2026-03-03"));  // held untrimmed
  EXPECT_FALSE((*rows)[0].timeZone);
}

TEST(ContractRecords, LinesSignaturesExceptionsAndPoints) {
  // A fractional rate of 150.5 cents is refused, not rounded.
  EXPECT_FALSE(decodeContractLines(arrayOf(
      R"({"id":"l1","contract_id":"c1","user_id":"a","habit_name":"Walk","rate_cents":150.5})")));
  const auto lines = decodeContractLines(arrayOf(
      R"({"id":"l1","contract_id":"c1","user_id":"a","habit_name":"Walk","rate_cents":150,"blocked_items":[]})"));
  ASSERT_TRUE(lines);
  ASSERT_TRUE((*lines)[0].blockedItems);
  EXPECT_TRUE((*lines)[0].blockedItems->empty());
  // A missing blocked list and an empty one are different values. Resetting the optional on a copy
  // must make the lines unequal, so code that handles lines must not merge the two.
  FriendContractLine absent = (*lines)[0];
  absent.blockedItems.reset();
  EXPECT_NE(absent, (*lines)[0]);
  EXPECT_FALSE(decodeContractLines(arrayOf(
      R"({"id":"l1","contract_id":"c1","user_id":"a","habit_name":"Walk","rate_cents":1,"blocked_items":[1]})")));

  // The approved key is required and must be a real boolean: leaving it out fails here, and the
  // number 1 fails below.
  EXPECT_FALSE(decodeContractExceptions(arrayOf(
      R"({"id":"e","contract_id":"c","asker_id":"a","answerer_id":"b","day":"2026-03-04"})")));
  EXPECT_FALSE(decodeContractExceptions(arrayOf(
      R"({"id":"e","contract_id":"c","asker_id":"a","answerer_id":"b","day":"2026-03-04","approved":1})")));
  // With no decision stamp the row still decodes, and approved keeps the value it was sent, so
  // approved alone doesn't show that an answer was given.
  const auto pending = decodeContractExceptions(arrayOf(
      R"({"id":"e","contract_id":"c","asker_id":"a","answerer_id":"b","day":"2026-03-04","approved":true})"));
  ASSERT_TRUE(pending);
  EXPECT_FALSE((*pending)[0].decidedAt);
  EXPECT_TRUE((*pending)[0].approved);

  // The two literals join into one text of three rows, covering three forms of strokes: absent,
  // present but empty, and one stroke of two points.
  const auto sigs = decodeContractSignatures(arrayOf(
      R"({"contract_id":"c","user_id":"a"},{"contract_id":"c","user_id":"b","strokes":[]},)"
      R"({"contract_id":"c","user_id":"d","strokes":[[{"x":1.25,"y":-0.1},{"x":0.2,"y":0.45}]]})"));
  ASSERT_TRUE(sigs && sigs->size() == 3);
  EXPECT_FALSE((*sigs)[0].strokes);
  ASSERT_TRUE((*sigs)[1].strokes);
  EXPECT_TRUE((*sigs)[1].strokes->empty());
  const SignatureStrokes strokes = *(*sigs)[2].strokes;
  ASSERT_EQ(strokes.size(), 1u);
  // Points outside the 0 to 1 range are kept as sent: 1.25 and -0.1 come back unclamped.
  EXPECT_EQ(strokes[0][0], (SignaturePoint{1.25, -0.1}));
  // The comparison is on bytes, so key order and number format count as well as the values.
  EXPECT_EQ(platform::json::compact(strokesJson(strokes)), QByteArray(R"([[{"x":1.25,"y":-0.1},{"x":0.2,"y":0.45}]])"));
  EXPECT_FALSE(decodeContractSignatures(arrayOf(R"({"contract_id":"c","user_id":"a","strokes":[[{"x":"1","y":0}]]})")));
  // Strokes nest two levels deep, a list of strokes that are each a list of points. A point placed
  // directly in the outer list fails the row.
  EXPECT_FALSE(decodeContractSignatures(arrayOf(R"({"contract_id":"c","user_id":"a","strokes":[{"x":1,"y":0}]})")));
}

TEST(ContractRecords, EqualityFollowsLineOrderIdentityDoesNot) {
  FriendContract a;
  a.row = *FriendContractRow::fromJson(platform::json::parse(kRow)->object());
  FriendContractLine one = *FriendContractLine::fromJson(platform::json::parse(kLine)->object());
  FriendContractLine two = one;
  // The ids have to differ, because swapping two equal lines would leave the contracts equal and
  // the order check would prove nothing.
  two.id = QStringLiteral("l2");
  a.lines = {one, two};
  FriendContract b = a;
  b.lines = {two, one};
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id(), b.id());
}

// ---- Days, state and lines in force

FriendContractSignature sig(const char *user, bool held) {
  FriendContractSignature s;
  s.contractId = QStringLiteral("c1");
  s.userId = QString::fromLatin1(user);
  s.signedAt = QStringLiteral("2026-03-01T08:00:00Z");
  // Signing and holding are separate steps. With held false the signature is stored but has no
  // heldAt, which the state cases below treat as still that user's turn.
  if (held) s.heldAt = QStringLiteral("2026-03-01T08:00:01Z");
  return s;
}

// Takes the dates as plain text, so cases can pass empty, reversed or unreadable ones. No
// withdrawn or declined stamp is set, which leaves the state to the signatures and the end date.
FriendContract contract(const char *start, const char *end, std::vector<FriendContractSignature> sigs = {}) {
  FriendContract c;
  c.row.id = QStringLiteral("c1");
  c.row.proposerId = QStringLiteral("a");
  c.row.signerId = QStringLiteral("b");
  c.row.periodStart = QString::fromLatin1(start);
  c.row.periodEnd = QString::fromLatin1(end);
  c.signatures = std::move(sigs);
  return c;
}

// Each line gets a fresh id, so lines with the same name stay distinct. Without a habitId, only
// the name can tell which habit a line belongs to.
FriendContractLine line(const char *user, qint64 cents, const char *name, std::optional<const char *> habitId = {}) {
  FriendContractLine l;
  l.id = QUuid::createUuid().toString();
  l.contractId = QStringLiteral("c1");
  l.userId = QString::fromLatin1(user);
  l.habitName = QString::fromLatin1(name);
  if (habitId) l.habitId = QString::fromLatin1(*habitId);
  l.rateCents = cents;
  return l;
}

// The result is dereferenced unchecked, so callers must pass a day that exists. The year is fixed
// to match the contract periods used here.
platform::Date at(int month, int day, int hour = 0, int minute = 0) {
  return *platform::Calendar::date(2026, month, day, hour, minute);
}

TEST(ContractState, DaysAndWindow) {
  struct Case {
    const char *start, *end;
    int days;
    bool range;
  };
  // Both ends count, so 3 to 9 March is 9 - 3 + 1 = 7 days. A reversed pair still counts as 1 day
  // but has no range, text after the date is ignored, and an end that is empty or unreadable gives
  // 0 days and no range.
  for (const Case &c : std::vector<Case>{{"2026-03-03", "2026-03-09", 7, true},
                                         {"2026-03-09", "2026-03-03", 1, false},
                                         {"2026-03-09", "2026-03-09", 1, true},
                                         {"2026-03-03T10:00:00Z", "2026-03-09 extra", 7, true},
                                         {"2026-03-03", "", 0, false},
                                         {"2026-03-03", "soon", 0, false}}) {
    const FriendContract f = contract(c.start, c.end);
    EXPECT_EQ(f.dayCount(), c.days) << c.start << " " << c.end;
    EXPECT_EQ(f.dateRange().has_value(), c.range) << c.start << " " << c.end;
  }
}

TEST(ContractState, StateForEachSideAndDate) {
  const std::optional<QString> a = QStringLiteral("a"), b = QStringLiteral("b"), none;
  auto withdrawn = contract("2026-03-03", "2026-03-09", {sig("a", true), sig("b", true)});
  // The stamp is not a date on purpose of the check: its presence alone must decide the state,
  // ahead of two held signatures.
  withdrawn.row.withdrawnAt = QStringLiteral("t");
  auto declined = contract("2026-03-03", "2026-03-09", {sig("a", true), sig("b", true)});
  declined.row.declinedAt = QStringLiteral("t");
  // The same user proposes and signs, with a single held signature.
  auto selfDeal = contract("2026-03-03", "2026-03-09", {sig("a", true)});
  selfDeal.row.signerId = QStringLiteral("a");
  struct Case {
    const char *name;
    FriendContract c;
    std::optional<QString> user;
    platform::Date when;
    FriendContractState state;
  };
  using S = FriendContractState;
  // Withdrawn and declined win first. Once both signatures are held, only the end date matters:
  // the contract is live even before its start, stays live until 23:59 on 9 March, and is ended on
  // 10 March. Otherwise the viewer's own held signature decides between waitingOnThem and
  // yourTurn, and a signed-out viewer gets yourTurn.
  const std::vector<Case> cases = {
      {"withdrawn beats held", withdrawn, a, at(3, 5), S::withdrawn},
      {"declined beats held", declined, a, at(3, 5), S::declined},
      {"live before the window", contract("2026-03-03", "2026-03-09", {sig("a", true), sig("b", true)}), a, at(3, 1), S::live},
      {"live all of the last day", contract("2026-03-03", "2026-03-09", {sig("a", true), sig("b", true)}), b, at(3, 9, 23, 59), S::live},
      {"ended the next day", contract("2026-03-03", "2026-03-09", {sig("a", true), sig("b", true)}), b, at(3, 10), S::ended},
      {"no end stays live", contract("2026-03-03", "", {sig("a", true), sig("b", true)}), a, at(12, 1), S::live},
      {"own stored, not held", contract("2026-03-03", "2026-03-09", {sig("a", false), sig("b", true)}), a, at(3, 5), S::yourTurn},
      {"own held, other missing", contract("2026-03-03", "2026-03-09", {sig("a", true)}), a, at(3, 5), S::waitingOnThem},
      {"the other side sees its turn", contract("2026-03-03", "2026-03-09", {sig("a", true)}), b, at(3, 5), S::yourTurn},
      {"signed out", contract("2026-03-03", "2026-03-09", {sig("a", true)}), none, at(3, 5), S::yourTurn},
      {"one party on both sides", selfDeal, a, at(3, 5), S::waitingOnThem},
  };
  for (const Case &c : cases) EXPECT_EQ(c.c.state(c.user, c.when), c.state) << c.name;
  // One person's held signature must not count for both sides, or a contract with oneself would go
  // live at once.
  EXPECT_FALSE(selfDeal.bothHeld());
  EXPECT_EQ(stateLabel(S::waitingOnThem, QStringLiteral("Sam")), QStringLiteral("Signed — waiting on Sam"));
  EXPECT_EQ(stateLabel(S::ended, QString()), QStringLiteral("Finished"));
}

TEST(ContractState, LinesInForceCountsAndWorstCase) {
  const std::optional<QString> a = QStringLiteral("a"), none;
  auto live = contract("2026-03-03", "2026-03-09", {sig("a", true), sig("b", true)});
  // User "a" has 200 + 50 = 250 cents a day here. The 500 belongs to the other side and must stay
  // out of every figure for "a".
  live.lines = {line("a", 200, "Walk"), line("b", 500, "Read"), line("a", 50, "walk")};
  // Copying keeps the dates and both held signatures, so the copies are live too and differ only
  // in id and lines.
  auto liveToo = live;
  liveToo.row.id = QStringLiteral("c2");
  // The names differ but the habitId is shared, so the id must win over the name when habits are
  // counted.
  liveToo.lines = {line("a", 100, "Walk", "h1"), line("a", 100, "Other", "h1")};
  auto otherOnly = live;
  otherOnly.row.id = QStringLiteral("c3");
  otherOnly.lines = {line("b", 100, "Read")};
  // Only one side has signed, so its 900 cents must not reach any of the live totals.
  auto pending = contract("2026-03-03", "2026-03-09", {sig("a", true)});
  pending.lines = {line("a", 900, "Sleep")};
  const std::vector<FriendContract> all = {live, liveToo, otherOnly, pending};

  EXPECT_EQ(live.worstCaseCents(a), 250 * 7);
  // With nobody signed in, no line has an owner to match and the worst case is 0.
  EXPECT_EQ(live.worstCaseCents(none), 0);
  const auto inForce = contractLinesInForce(all, a, at(3, 5));
  // Two of the four contracts remain: c3 is live but has no line for "a", and the last one is not
  // live.
  ASSERT_EQ(inForce.size(), 2u);
  EXPECT_EQ(inForce[1].id(), QStringLiteral("c2"));
  EXPECT_EQ(liveContractLines(all, a, at(3, 5)).size(), 4u);
  // "Walk" and "walk" are one habit; both lines keyed "h1" are one more.
  EXPECT_EQ(liveContractHabitCount(all, a, at(3, 5)), 2);
  // The rate adds up lines, not habits: 200 + 50 from the first contract and 100 + 100 from c2
  // make 450, although only two habits are counted.
  EXPECT_EQ(liveContractRateCentsTotal(all, a, at(3, 5)), 450);
  EXPECT_TRUE(contractLinesInForce(all, none, at(3, 5)).empty());
  // On 10 March the period is over for all of these contracts, so no lines are left.
  EXPECT_TRUE(liveContractLines(all, a, at(3, 10)).empty());
}

TEST(ContractState, ExceptionsLeftThisMonth) {
  // An empty decision leaves decidedAt unset, which makes the request pending. No contract id is
  // filled in, as the allowance is counted per asker over the whole list.
  auto ask = [](const char *day, std::optional<bool> decision, const char *asker = "a") {
    FriendContractException e;
    e.askerId = QString::fromLatin1(asker);
    e.day = QString::fromLatin1(day);
    if (decision) {
      e.decidedAt = QStringLiteral("t");
      e.approved = *decision;
    }
    return e;
  };
  const std::optional<QString> a = QStringLiteral("a");
  struct Case {
    const char *name;
    std::vector<FriendContractException> list;
    std::optional<QString> user;
    int left;
  };
  // Three are allowed in the month of the given date, and both approved and pending requests use
  // one up: 3 - 2 - 1 = 0. Refusals, other months, unreadable days and other askers cost nothing.
  // A fourth use stays at 0 instead of going to -1, and a signed-out user gets 0 even with an
  // empty list.
  const std::vector<Case> cases = {
      {"two approved, one pending", {ask("2026-03-02", true), ask("2026-03-04", true), ask("2026-03-05", {})}, a, 0},
      {"three refused", {ask("2026-03-02", false), ask("2026-03-04", false), ask("2026-03-05", false)}, a, 3},
      {"last month, bad days, others", {ask("2026-02-28", true), ask("", true), ask("soon", {}), ask("2026-03-02", true, "b")}, a, 3},
      {"stamp counts by its day", {ask("2026-03-02T09:00:00Z", true)}, a, 2},
      {"four used", {ask("2026-03-01", true), ask("2026-03-02", true), ask("2026-03-03", true), ask("2026-03-04", true)}, a, 0},
      {"signed out", {}, std::nullopt, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(exceptionsLeftThisMonth(c.list, c.user, at(3, 20)), c.left) << c.name;
}

// ---- Texts

class ContractTexts : public ::testing::Test {
 protected:
  // The default locale is shared by the whole process and decides month names and day order in
  // these texts, so it is pinned before each test.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
  // Also undoes a locale that a test body sets itself, as the money test does.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(ContractTexts, Money) {
  // Whole dollars drop the cents, other amounts always have two digits (5 gives $0.05), thousands
  // are not grouped, and the minus sign follows the dollar sign.
  const std::vector<std::pair<qint64, const char *>> cases = {
      {0, "$0"}, {100, "$1"}, {101, "$1.01"}, {99, "$0.99"}, {5, "$0.05"}, {150, "$1.50"},
      {120000, "$1200"}, {-200, "$-2"}, {-150, "$-1.50"}};
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // never a comma
  for (const auto &[cents, text] : cases) EXPECT_EQ(contractMoneyText(cents), QString::fromUtf8(text)) << cents;
  EXPECT_EQ(contractRateSummaryText(300, 7, 2100), QStringLiteral("$3/day · 7 days · $21 at worst"));
  EXPECT_EQ(contractRateSummaryText(300, 1, 300), QStringLiteral("$3/day · 1 day · $3 at worst"));
  EXPECT_EQ(contractRateSummaryText(300, 0, 0), QStringLiteral("$3/day · 0 days · $0 at worst"));
  // A habit count of zero or below hides the rate, even when the rate passed in is 500.
  EXPECT_EQ(underContractSummaryText(0, 500), QStringLiteral("Nothing under contract"));
  EXPECT_EQ(underContractSummaryText(-1, 500), QStringLiteral("Nothing under contract"));
  EXPECT_EQ(underContractSummaryText(1, 250), QStringLiteral("1 habit · $2.50 a missed day"));
  EXPECT_EQ(underContractSummaryText(2, 500), QStringLiteral("2 habits · $5 a missed day"));
  EXPECT_EQ(exceptionsLeftText(1), QStringLiteral("1 exception left this month"));
  EXPECT_EQ(exceptionsLeftText(0), QStringLiteral("0 exceptions left this month"));
}

TEST_F(ContractTexts, WindowsAndPromise) {
  const auto d = [](int y, int m, int day) { return std::optional(*platform::Calendar::date(y, m, day)); };
  // Within one month the month is written once. Across months both are named, and years appear
  // only when the two dates fall in different years.
  EXPECT_EQ(contractWindowText(d(2026, 3, 3), d(2026, 3, 9)), QStringLiteral("3–9 March"));
  EXPECT_EQ(contractWindowText(d(2026, 3, 9), d(2026, 3, 9)), QStringLiteral("9–9 March"));
  EXPECT_EQ(contractWindowText(d(2026, 2, 28), d(2026, 3, 6)), QStringLiteral("28 February – 6 March"));
  EXPECT_EQ(contractWindowText(d(2025, 12, 28), d(2026, 1, 3)), QStringLiteral("28 December 2025 – 3 January 2026"));
  EXPECT_EQ(contractWindowText(d(2026, 3, 3), std::nullopt), QString(""));
  EXPECT_EQ(contractWindowPhrase(d(2026, 3, 3), d(2026, 3, 9)), QStringLiteral("from 3 March through 9 March"));
  // The two ends are not treated alike: without a start the phrase still gives the end, but
  // without an end it is empty, even when the start is known.
  EXPECT_EQ(contractWindowPhrase(std::nullopt, d(2026, 3, 9)), QStringLiteral("through 9 March"));
  EXPECT_EQ(contractWindowPhrase(d(2026, 3, 3), std::nullopt), QString());
  // With no end the window phrase is empty, and the sentence must close up without a stray space
  // before the colon.
  EXPECT_EQ(contractPromiseOpeningText(d(2026, 3, 3), std::nullopt), QStringLiteral("I will do these habits every day:"));
  EXPECT_EQ(contractPromiseOpeningText(d(2026, 3, 3), d(2026, 3, 9)),
            QStringLiteral("I will do these habits every day from 3 March through 9 March:"));
}

TEST_F(ContractTexts, DayOffTexts) {
  FriendContractException e;
  e.day = QStringLiteral("2026-03-03T12:00:00Z");
  EXPECT_EQ(e.dayText(), QStringLiteral("Tuesday, 3 March off"));
  e.day = QStringLiteral("someday");
  // A day that can't be read is shown exactly as stored, without the word "off".
  EXPECT_EQ(e.dayText(), QStringLiteral("someday"));
  const QString sam = QStringLiteral("Sam");
  // The first flag is whether the day was approved, the second whether the viewer is the one who
  // decided. Swapping them would credit the answer to the wrong person.
  EXPECT_EQ(FriendContractException::decisionText(true, true, sam), QStringLiteral("You gave the day off"));
  EXPECT_EQ(FriendContractException::decisionText(false, true, sam), QStringLiteral("You said no to the day off"));
  EXPECT_EQ(FriendContractException::decisionText(true, false, sam), QStringLiteral("Sam gave the day off"));
  EXPECT_EQ(FriendContractException::decisionText(false, false, sam), QStringLiteral("Sam said no to the day off"));
  EXPECT_EQ(exceptionExplainerText(sam),
            QStringLiteral("Sam decides. If they say yes, your habits on this contract don't count that day. You get 3 a "
                           "month, and one they say no to doesn't use one up."));
}

// ---- Terms

class ContractTerms : public ::testing::Test {
 protected:
  // Writes a three-bundle catalog to a temporary file and makes it the only seed, so the expected
  // names don't depend on the real catalog.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString seed = dir_.filePath(QStringLiteral("seed.json"));
    FilterCatalog catalog;
    for (const auto &[id, name] : {std::pair{"adult", "adult SITES"}, std::pair{"yt", "YouTube"}, std::pair{"rd", "reddit"}}) {
      FilterBlockBundle b;
      b.id = QString::fromLatin1(id);
      b.displayName = QString::fromLatin1(name);
      b.domains = {QStringLiteral("x.test")};
      catalog.bundles.push_back(b);
    }
    QFile f(seed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(catalog.encode());
    // Closing flushes the buffered bytes, so the file is complete before the catalog reads it.
    f.close();
    FilterCatalog::setSeedPathsForTesting({seed});
    // The cache has to go after the path is set, or a catalog loaded earlier would still be used.
    FilterCatalog::resetCacheForTesting();
  }
  // Clears both the path and the cached catalog, so later tests use neither the fixture's bundles
  // nor a file that is deleted along with the temporary folder.
  void TearDown() override {
    FilterCatalog::setSeedPathsForTesting({});
    FilterCatalog::resetCacheForTesting();
  }
  static std::vector<QString> texts(std::initializer_list<const char *> list) {
    std::vector<QString> out;
    for (const char *s : list) out.push_back(QString::fromUtf8(s));
    return out;
  }
  QTemporaryDir dir_;
};

TEST_F(ContractTerms, BlockedItemsInOrderWithoutDuplicates) {
  FilterBlockSet set;
  // The ids are out of name order, and "missing" matches no bundle in the seed, so it must add
  // nothing to the list.
  set.enabledBundleIds = {QStringLiteral("yt"), QStringLiteral("missing"), QStringLiteral("adult"), QStringLiteral("rd")};
  // Custom entries are trimmed, lowercased and cut down to the host, so the first becomes
  // example.com. The blank one is dropped and the IPv6 address is shortened to 2001:db8::1. They
  // are sorted after the bundles, which are ordered by name regardless of case.
  set.customDomains = {QStringLiteral("  HTTPS://WWW.Example.com/path?q=1 "), QStringLiteral("   "),
                       QStringLiteral("ADULT SITES"), QStringLiteral("2001:0DB8:0:0::1"), QStringLiteral("1.2.3.4"),
                       QStringLiteral("b.test")};
  // The bundle named like the adult switch and the custom entry in capitals fold into "Adult sites".
  EXPECT_EQ(contractBlockedItems(set), texts({"Adult sites", "VPNs", "reddit", "YouTube", "1.2.3.4", "2001:db8::1",
                                             "b.test", "example.com"}));
}

TEST_F(ContractTerms, CurrentTermsAndSummary) {
  UserHabit walk;
  walk.templateName = QStringLiteral("Walk");
  // The fraction checks rounding: 1800.9 seconds must become 1800, cut off and not rounded up.
  walk.editDelay = EditDelay{1800.9};
  FilterBlockSet set;
  set.lockDelaySeconds = 0;
  const ContractHabitTerms walkTerms = ContractHabitTerms::current(walk, set);
  // This habit takes nothing from the block set, so both block fields stay empty although a set is
  // passed in.
  EXPECT_EQ(walkTerms, (ContractHabitTerms{1800, std::nullopt, std::nullopt}));

  UserHabit tech;
  tech.templateName = QStringLiteral("Healthy Tech Use");
  // The block delay is kept between 60 and 86400 seconds for this habit: 0 is raised to 60, and
  // 100000 further down is cut to 86400.
  EXPECT_EQ(ContractHabitTerms::current(tech, set).blockDelaySeconds, 60);
  set.lockDelaySeconds = 100000;
  const ContractHabitTerms techTerms = ContractHabitTerms::current(tech, set);
  EXPECT_EQ(techTerms.blockDelaySeconds, 86400);
  EXPECT_EQ(techTerms.blockedItems, texts({"Adult sites", "VPNs"}));

  EXPECT_EQ(ContractHabitTerms::summaryText(3600, std::nullopt, std::nullopt), QStringLiteral("Delay 1 hour"));
  // An empty list reads the same as no list, and the block delay of 60 does not show up in the
  // text.
  EXPECT_EQ(ContractHabitTerms::summaryText(3600, 60, std::vector<QString>{}), QStringLiteral("Delay 1 hour"));
  // Only the first two items are named and the rest become a number: five items give 5 - 2 = +3.
  // With two or fewer there is no plus part.
  EXPECT_EQ(ContractHabitTerms::summaryText(1800, 60, texts({"Adult sites", "VPNs", "a", "b", "c"})),
            QStringLiteral("Delay 30 min · Blocks Adult sites, VPNs +3"));
  EXPECT_EQ(ContractHabitTerms::summaryText(1800, 60, texts({"a", "b", "c"})), QStringLiteral("Delay 30 min · Blocks a, b +1"));
  EXPECT_EQ(ContractHabitTerms::summaryText(1800, 60, texts({"a"})), QStringLiteral("Delay 30 min · Blocks a"));
}

}  // namespace
}  // namespace vantry
