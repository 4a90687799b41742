// The friend chat's pure parts: the thread's entries (ids, dates, order), the
// day labels, the answer lines, the values read from a friendship, and the
// list of changes still waiting out a delay.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/UserHabit.h"
#include "Social/FriendChatEntry.h"
#include "Social/Screens/FriendChatPage.h"
#include "Social/FriendChatWaitingChange.h"

#include "filter-model/src/FilterBlockSet.h"

#include "platform/core/Calendar.h"

namespace vantry::testing {
namespace {

// Takes the time as raw text, so a test can pass a missing or unreadable one as well as a proper
// date.
Poke poke(const QString &id, std::optional<QString> at) {
  Poke p;
  p.id = id;
  p.createdAt = std::move(at);
  return p;
}
// Both times are raw text for the same reason. A missing decision means the ask is still open.
DelayWaiver waiver(const QString &id, std::optional<QString> created, std::optional<QString> decided) {
  DelayWaiver w;
  w.id = id;
  w.createdAt = std::move(created);
  w.decidedAt = std::move(decided);
  return w;
}
// Reduces a timeline to its ids, so one comparison checks which entries exist and in what order.
std::vector<QString> ids(const std::vector<FriendChatEntry> &entries) {
  std::vector<QString> out;
  for (const FriendChatEntry &e : entries) out.push_back(e.id());
  return out;
}
// Takes the parsed value without a check, so the text must be a readable date; whole and
// fractional seconds are both accepted.
platform::Date at(const char *iso) { return *platform::Iso8601::parseEither(QString::fromLatin1(iso)); }

// Mixes readable, missing and garbled times in one timeline, so ordering, tie-breaking and the
// fallback dates are checked together.
TEST(FriendChatTimeline, EntriesIdsDatesAndOrder) {
  FriendContract contract;
  contract.row.id = QStringLiteral("k1");
  contract.row.createdAt = QStringLiteral("2024-03-05T09:00:00Z");
  FriendContractException open;
  open.id = QStringLiteral("x1");
  open.createdAt = QStringLiteral("2024-03-05T09:30:00.500Z");
  // Copied before the decision is set, so both asks share the creation time 09:30:00.500 and their
  // ids decide that x1 comes before x2.
  FriendContractException decided = open;
  decided.id = QStringLiteral("x2");
  decided.decidedAt = QStringLiteral("2024-03-05T12:00:00Z");

  // Four pokes, three waivers with two answers, one contract, and two exceptions with one answer
  // make thirteen entries. At 09:00 contract.k1 precedes poke.p3, since ties are settled by the
  // full id with its prefix.
  const std::vector<FriendChatEntry> t = FriendChatEntry::timeline(
      {poke("p1", QStringLiteral("2024-03-05T08:00:00Z")), poke("p0", std::nullopt), poke("p2", QStringLiteral("nope")),
       poke("p3", QStringLiteral("2024-03-05T09:00:00Z"))},
      {waiver("w1", QStringLiteral("2024-03-05T07:00:00Z"), QStringLiteral("2024-03-05T10:00:00Z")),
       waiver("w2", QStringLiteral("2024-03-05T07:30:00Z"), QStringLiteral("garbled")),
       waiver("w3", QStringLiteral("2024-03-05T11:00:00Z"), std::nullopt)},
      {contract}, {open, decided});
  // Undated pokes first (by id), equal times by id, a decided ask twice.
  EXPECT_EQ(ids(t), (std::vector<QString>{"poke.p0", "poke.p2", "waiver.w1", "waiver.answer.w2", "waiver.w2",
                                          "poke.p1", "contract.k1", "poke.p3", "exception.x1", "exception.x2",
                                          "waiver.answer.w1", "waiver.w3", "exception.answer.x2"}));
  // A poke without a time is dated as early as possible, which puts it at the top of the thread
  // instead of dropping it.
  EXPECT_EQ(t[0].date(), platform::Date::distantPast());
  EXPECT_EQ(t[2].date(), at("2024-03-05T07:00:00Z"));
  // The answer then shares 07:30 with its own ask and comes before it, because "waiver.answer.w2"
  // sorts before "waiver.w2".
  EXPECT_EQ(t[3].date(), at("2024-03-05T07:30:00Z")) << "an unreadable decision takes the creation time";
  EXPECT_EQ(t[8].date(), at("2024-03-05T09:30:00.500Z")) << "the fraction of a second is kept";
  EXPECT_EQ(t[10].date(), at("2024-03-05T10:00:00Z"));
  EXPECT_EQ(t[10].kind, FriendChatEntry::Kind::waiverAnswer);
  EXPECT_TRUE(FriendChatEntry::timeline({}, {}, {}, {}).empty());
}

// The dates sit around New Year, where "yesterday" and "another year" are one day apart.
TEST(FriendChatTimeline, DayLabelsAndAnswerLines) {
  platform::Clock::setFixed(at("2024-01-02T12:00:00Z"));
  const platform::Date now = platform::Date::now();
  EXPECT_EQ(FriendChatEntry::dayLabel(now, now), QStringLiteral("Today"));
  EXPECT_EQ(FriendChatEntry::dayLabel(at("2024-01-01T09:00:00Z"), now), QStringLiteral("Yesterday"));
  // 31 December is two days before the fixed date and in the year before, so the label has to name
  // the year.
  EXPECT_TRUE(FriendChatEntry::dayLabel(at("2023-12-31T09:00:00Z"), now).contains(QStringLiteral("2023")));
  // Here the reference date is passed in as 1 June of the same year, so the label has the month
  // but no year.
  const QString thisYear = FriendChatEntry::dayLabel(at("2024-03-05T09:00:00Z"), at("2024-06-01T09:00:00Z"));
  EXPECT_TRUE(thisYear.contains(QStringLiteral("March")) && !thisYear.contains(QStringLiteral("2024"))) << thisYear.toStdString();
  // There is no fixture to clean up after this test; without this line later tests in the same
  // process would keep the fixed clock.
  platform::Clock::useSystem();

  // Covers the four combinations of answer and answerer. When the answer is one's own, the passed
  // name does not appear in the line.
  struct Case {
    bool approved, mine;
    const char *line;
  } cases[] = {{true, true, "You let it through"},
               {true, false, "Ada let it through"},
               {false, true, "You said not now"},
               {false, false, "Ada said not now"}};
  for (const Case &c : cases) EXPECT_EQ(FriendChatEntry::waiverAnswerLine(c.approved, c.mine, "Ada"), QString::fromLatin1(c.line));
}

// Adds nothing to the backend fixture except a suite name of its own.
class FriendChatFriendship : public BackendTest {};

TEST_F(FriendChatFriendship, NameIdAndRecipientFollowTheLoadedFriendship) {
  const QString me = signIn().id;
  // The friendship has its own id, different from both users' ids; the page functions are given
  // that id, not the friend's.
  const QString ada = newUuid(), friendship = newUuid();
  // Not loaded yet.
  EXPECT_EQ(FriendChatPage::friendName(friendship), QStringLiteral("Friend"));
  EXPECT_EQ(FriendChatPage::friendUserId(friendship), std::nullopt);
  EXPECT_EQ(FriendChatPage::recipient(friendship), std::nullopt);

  // The signed-in person is on the friend side here, so the friend's values are the user_ ones.
  // Reading the wrong side would give "Me" instead of "Countess".
  server.tables().insert(QStringLiteral("friends"),
                         QJsonObject{{"id", friendship}, {"user_id", ada}, {"friend_id", me},
                                     {"user_username", "ada.lovelace@mail.test"}, {"friend_username", "me@vantry.test"},
                                     {"friend_nickname", "Me"}, {"user_nickname", "Countess"}});
  await(sharing().loadFriends());
  EXPECT_EQ(FriendChatPage::friendUserId(friendship), ada);
  EXPECT_EQ(FriendChatPage::friendName(friendship), QStringLiteral("Countess"));
  EXPECT_EQ(FriendChatPage::recipient(friendship),
            (PokeRecipient{ada, QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("Countess")}));
  // Signed out: the friendship's user side.
  defaults().remove("user_id");
  // Without a user id nobody can be told apart from the friend, so the user side is taken, which
  // here is still Ada.
  EXPECT_EQ(FriendChatPage::friendUserId(friendship), ada);
  EXPECT_EQ(FriendChatPage::recipient(friendship)->email, QStringLiteral("ada.lovelace@mail.test"));
}

// Three habits and six filter edits go in, six entries come out: some inputs are dropped or
// merged, and the rest are sorted by landing time.
TEST(FriendChatWaitingChanges, CollectedWithTextsAndOrder) {
  const platform::Date now = at("2024-03-05T17:30:00Z");
  // Half an hour after now. One filter edit and both habit changes land at this same moment, so
  // their relative order is checked too.
  const platform::Date six = at("2024-03-05T18:00:00Z");
  FilterBlockSet set;
  // both.test has two edits but gives one entry, the allow, which then reads as coming from
  // "Blocked"; free.test has no block and comes from "Not allowed". due.test lands exactly now and
  // so no longer waits.
  set.pendingEdits = {
      {FilterPendingEdit::Kind::unblockDomain, QStringLiteral("both.test"), now.addingTimeInterval(60)},
      {FilterPendingEdit::Kind::allowDomain, QStringLiteral("both.test"), now.addingTimeInterval(600)},
      {FilterPendingEdit::Kind::allowDomain, QStringLiteral("free.test"), six},
      {FilterPendingEdit::Kind::unblockDomain, QStringLiteral("news.test"), now.addingTimeInterval(120)},
      {FilterPendingEdit::Kind::removeBundle, QStringLiteral("no-such-bundle"), now.addingTimeInterval(180)},
      {FilterPendingEdit::Kind::allowDomain, QStringLiteral("due.test"), now},
  };
  UserHabit reading;
  reading.id = QUuid::fromString(QStringLiteral("6f1c1b1e-0c1d-4c55-9d3e-1a2b3c4d5e6f"));
  reading.templateName = QStringLiteral("Reading");
  HabitPendingEdit goal;
  goal.field = HabitPendingEdit::Field::goal;
  goal.fromLabel = QStringLiteral("30 min");
  goal.toLabel = QStringLiteral("20 min");
  goal.landsAt = six;
  reading.pendingEdits = {goal};
  // An hour down to five minutes, given in seconds: 3600 and 300.
  reading.editDelay = EditDelay{3600, 300, six};
  UserHabit tiny = reading;
  tiny.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000001"));
  // Cleared so that the delay alone could produce an entry for this habit; the edits copied from
  // the first habit would hide the result.
  tiny.pendingEdits = {};
  tiny.editDelay = EditDelay{0, 30, six};  // both raised to a minute: nothing shorter waits
  UserHabit unsaved = reading;
  // A habit without an id gives no entries, although it carries the same goal change and delay as
  // the first.
  unsaved.id.reset();

  const auto list = FriendChatWaitingChange::collect({reading, tiny, unsaved}, set, now);
  const QString h = QStringLiteral("6F1C1B1E-0C1D-4C55-9D3E-1A2B3C4D5E6F");
  struct Want {
    QString key, subject, detail;
  };
  // Landing times after now are 120, 180 and 600 seconds, then three times 1800. Those last three
  // stand in the order of their keys: filter.edit, habit.delay, habit.edit.
  const std::vector<Want> want{
      {"filter.edit:unblockDomain:news.test", "Unblock news.test", "news.test Blocked → Not blocked"},
      {"filter.edit:removeBundle:no-such-bundle", "Unblock no-such-bundle", "no-such-bundle Blocked → Removed"},
      {"filter.edit:allowDomain:both.test", "Allow both.test", "both.test Blocked → Allowed"},
      {"filter.edit:allowDomain:free.test", "Allow free.test", "free.test Not allowed → Allowed"},
      {"habit.delay:" + h, "Shorten Reading's edit delay to 5 min", "Edit delay 1 hour → 5 min"},
      {"habit.edit:" + h + ":goal", "Change Reading's goal", "30 min → 20 min"},
  };
  // Must stop the test on a mismatch, because the loop below indexes the result by the expected
  // count.
  ASSERT_EQ(list.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].key.toStdString());
    EXPECT_EQ(list[i].id(), want[i].key);
    EXPECT_EQ(list[i].subject, want[i].subject);
    EXPECT_EQ(list[i].detail, want[i].detail);
  }
  // The entry for the shortened delay takes its landing time from the delay, not from an edit in
  // the habit's list.
  EXPECT_EQ(list[4].landsAt, six);
  EXPECT_TRUE(FriendChatWaitingChange::collect({}, FilterBlockSet{}, now).empty());
}

}  // namespace
}  // namespace vantry::testing
