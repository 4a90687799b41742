/*
 * Checks a shared log that records habit progress as appended amounts, so a day's state is the sum
 * of its entries and not a stored flag. All users share one JSON file, each with a slice holding
 * entries and the ids still unsent. Most tests seed a slice, which writes the file and loads that
 * user, then act through the shared log and compare memory, the file or both. Water, legacy and
 * record ids are computed from their content, so the same event yields the same id again. The
 * fixture supplies an empty documents folder, a fixed clock and a fresh log.
 */
#include "Habits/HabitEntryLog.h"

#include "QtPrinters.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace vantry::habit_entry_log_test {
using platform::Date;

namespace {
// Written with a capital A while the text form below is lower case, so the tests also show that
// the log stores habit ids in lower case.
const QUuid kHabit = QUuid::fromString(QStringLiteral("0000000A-0000-4000-8000-000000000001"));
const QString kHabitText = QStringLiteral("0000000a-0000-4000-8000-000000000001");
const QString kDay = QStringLiteral("2024-05-01");

QString entryFile() { return platform::Paths::documentPath(QLatin1String(HabitEntryLog::kFileName)); }

// A missing file, or one whose content is not an object, gives an empty object, which lets seed()
// add the first user without a special case.
QJsonObject readFileObject() {
  QFile f(entryFile());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}
// The folder must be created first because SetUp deletes it. A failed ASSERT_TRUE leaves only this
// helper; the calling test carries on.
void writeFile(const QByteArray &bytes) {
  QDir().mkpath(platform::Paths::documentsDir());
  QFile f(entryFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The defaults set seeded entries apart from new ones: another device id, and a time 7600 seconds
// before the fixed clock.
HabitEntry entry(const QString &id, double amount, double target = 1,
                 Date at = Date::fromUnixSeconds(1714550000), const QString &habit = kHabitText,
                 const QString &day = kDay) {
  return HabitEntry{id, habit, day, amount, target, QStringLiteral("OTHER-DEVICE"), at};
}

std::vector<double> amounts(const std::vector<HabitEntry> &list) {
  std::vector<double> out;
  for (const auto &e : list) out.push_back(e.amount);
  return out;
}

// Each test starts with no file, no defaults, a fixed clock, this device's id
// in the app-group suite and a fresh log.
class EntryLog : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(platform::Paths::documentsDir()).removeRecursively();
    QFile::remove(platform::Paths::defaultsFile(QString()));
    QFile::remove(platform::Paths::defaultsFile(QLatin1String(platform::UserDefaults::kAppGroupSuite)));
    platform::UserDefaults::resetForTesting();
    // Set after the stores are removed and reset, so the log finds it when stamping new entries;
    // the completion test expects THIS-DEVICE on them.
    platform::UserDefaults::appGroup().set(QStringLiteral("networkFilter.deviceId"),
                                           QStringLiteral("THIS-DEVICE"));
    platform::Clock::setFixed(Date::fromUnixSeconds(1714557600));  // 2024-05-01T10:00:00Z
    HabitEntryLog::resetSharedForTesting();
  }
  // The fixed clock and the shared log outlive a single test, so both are put back here; otherwise
  // the next suite would start with this day and these entries.
  void TearDown() override {
    HabitEntryLog::resetSharedForTesting();
    platform::Clock::useSystem();
  }
  // Fetched at each use and not kept in a member, because some tests reset the shared log midway
  // and a stored reference could then point at the old one.
  HabitEntryLog &log() { return HabitEntryLog::shared(); }
  // Stores a slice for the user and loads it.
  void seed(const QString &user, const std::vector<HabitEntry> &entries) {
    // The unsent set starts empty, so an unsent id seen later comes from an append made by the
    // test.
    HabitEntryLog::Slice slice{entries, {}};
    // Inserting into the file as it stands keeps slices seeded earlier for other users.
    QJsonObject file = readFileObject();
    file.insert(user, slice.toJson());
    writeFile(platform::json::compact(file));
    // Loading comes after writing, and it does nothing for a user who is already loaded. To seed
    // the same user again, a test must first reset the shared log.
    log().loadForUser(user);
  }
};
}  // namespace

TEST(EntryIds, AreDerivedFromTheLowerCasedParts) {
  // The literal pins the derivation itself. Comparing two calls would still pass if the algorithm
  // changed, but ids already stored would no longer match new ones for the same event.
  EXPECT_EQ(HabitEntryLog::entryId({"water", "U1", "AB-CD", "2024-05-01", "1500"}),
            QStringLiteral("e719f98f-bee5-4d8d-9aff-4eb056dcdb75"));
  EXPECT_EQ(HabitEntryLog::entryId({"WATER", "u1", "ab-cd", "2024-05-01", "1500"}),
            HabitEntryLog::entryId({"water", "U1", "AB-CD", "2024-05-01", "1500"}));
}

TEST(EntryIds, NoonOfADayKey) {
  struct Row {
    const char *key;
    std::optional<Date> expected;
  };
  // The key is split at dashes, and empty or non-numeric pieces are ignored, so "2024-xx-05-01"
  // still reads as 1 May. Exactly three numbers must remain, and they must form a real date, which
  // rules out 30 February.
  const std::vector<Row> rows = {
      {"2024-05-01", platform::Calendar::date(2024, 5, 1, 12)},
      {"2024--05-01", platform::Calendar::date(2024, 5, 1, 12)},
      {"2024-05", std::nullopt},
      {"2024-05-01-02", std::nullopt},
      {"2024-xx-05-01", platform::Calendar::date(2024, 5, 1, 12)},
      {"2024-02-30", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(HabitEntryLog::noonDateFromDayKey(QString::fromLatin1(row.key)), row.expected);
  }
}

TEST_F(EntryLog, CompleteAndClearMoveTheDayTotalToOneAndZero) {
  struct Row {
    const char *name;
    std::vector<double> stored;
    bool complete;  // else clear
    std::vector<double> appended;
  };
  // The appended amount is the gap between the day's sum and the wanted total. From 0.4 completing
  // adds 0.6, from -0.5 it adds 1.5, and clearing a sum of 1 adds -1. A gap of zero appends
  // nothing.
  const std::vector<Row> rows = {
      {"complete from 0.4", {0.4}, true, {0.6}},    {"complete from minus 0.5", {-0.5}, true, {1.5}},
      {"complete when done", {0.4, 0.6}, true, {}}, {"complete an empty day", {}, true, {1}},
      {"clear from 1", {1}, false, {-1}},           {"clear when cleared", {1, -1}, false, {}},
      {"clear an empty day", {}, false, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QFile::remove(entryFile());
    // Each row seeds the same user, so without this reset the load would keep the previous row's
    // entries in memory.
    HabitEntryLog::resetSharedForTesting();
    std::vector<HabitEntry> stored;
    // Fresh ids keep two seeded amounts in one row from sharing an id.
    for (double a : row.stored)
      stored.push_back(entry(QUuid::createUuid().toString(QUuid::WithoutBraces), a));
    seed(QStringLiteral("u1"), stored);
    row.complete ? log().completeDay(kHabit, kDay) : log().clearDay(kHabit, kDay);
    const auto &all = log().entries();
    // New entries go after the loaded ones, so whatever lies past the seeded count was added by
    // the call.
    const std::vector<HabitEntry> added(all.begin() + long(stored.size()), all.end());
    EXPECT_EQ(amounts(added), row.appended);
    for (const auto &e : added) {
      EXPECT_EQ(e.target, 1);
      EXPECT_EQ(e.habitId, kHabitText);
      EXPECT_EQ(e.id, e.id.toLower());
      EXPECT_EQ(e.deviceId, QStringLiteral("THIS-DEVICE"));
      EXPECT_EQ(e.createdAt, Date::now());
      // A new entry must also be marked unsent, or it would stay on this device.
      EXPECT_TRUE(log().unsent().count(e.id));
    }
    // A second call changes nothing.
    const size_t count = log().entries().size();
    row.complete ? log().completeDay(kHabit, kDay) : log().clearDay(kHabit, kDay);
    EXPECT_EQ(log().entries().size(), count);
  }
}

TEST_F(EntryLog, WaterTotalOnlyRisesByWholeUnits) {
  log().loadForUser(QStringLiteral("u1"));
  // The argument is the day's new total, not the portion drunk. Going from 500 to 1500 stores an
  // amount of 1000, while the id is built from the total, 1500.
  EXPECT_TRUE(log().setWaterTotal(kHabit, kDay, 500, 2000));
  EXPECT_TRUE(log().setWaterTotal(kHabit, kDay, 1500, 2000));
  EXPECT_EQ(amounts(log().entries()), (std::vector<double>{500, 1000}));
  EXPECT_EQ(log().entries()[0].id, HabitEntryLog::entryId({"water", "u1", kHabitText, kDay, "500"}));
  EXPECT_EQ(log().entries()[1].id, HabitEntryLog::entryId({"water", "u1", kHabitText, kDay, "1500"}));
  EXPECT_EQ(log().entries()[1].target, 2000);
  // A total at or below the present one is refused with false, so a stale or repeated value cannot
  // lower the day or add an entry.
  EXPECT_FALSE(log().setWaterTotal(kHabit, kDay, 1200, 2000));
  EXPECT_FALSE(log().setWaterTotal(kHabit, kDay, 1500, 2000));
  EXPECT_EQ(log().entries().size(), 2u);

  // Here the rise would be 1500 - 1499.5 = 0.5, less than one whole unit, so nothing is appended.
  seed(QStringLiteral("u2"), {entry(QStringLiteral("e1"), 1499.5, 2000)});
  EXPECT_FALSE(log().setWaterTotal(kHabit, kDay, 1500, 2000));
  EXPECT_EQ(log().entries().size(), 1u);
}

// The same total on another device (or before this log was loaded) must give
// the same id, or it would count twice once both reach the backend.
TEST_F(EntryLog, WaterIdsAgreeWhetherOrNotTheUserWasLoaded) {
  // No loadForUser call is made here: the log has to take the user from the defaults before it
  // builds the id, or the user part would differ from the expected "u1".
  platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("u1"));
  EXPECT_TRUE(log().setWaterTotal(kHabit, kDay, 750, 2000));
  EXPECT_EQ(log().userId(), QStringLiteral("u1"));
  EXPECT_EQ(log().entries().at(0).id, HabitEntryLog::entryId({"water", "u1", kHabitText, kDay, "750"}));
}

TEST_F(EntryLog, WithoutAUserNothingChanges) {
  log().completeDay(kHabit, kDay);
  EXPECT_FALSE(log().setWaterTotal(kHabit, kDay, 500, 2000));
  log().importLegacyCompletions({kHabitText + u'|' + kDay}, {});
  EXPECT_TRUE(log().entries().empty());
  // Not even an empty file may be created while no user is known.
  EXPECT_FALSE(QFile::exists(entryFile()));

  // As soon as the defaults hold a user id, the same call works without an explicit load.
  platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("u9"));
  log().completeDay(kHabit, kDay);
  EXPECT_EQ(log().userId(), QStringLiteral("u9"));
  EXPECT_EQ(log().entries().size(), 1u);
  EXPECT_TRUE(readFileObject().contains(QLatin1String("u9")));
}

TEST_F(EntryLog, LegacyCompletionsAreImportedOnce) {
  const QString other = QStringLiteral("0000000b-0000-4000-8000-000000000002");
  seed(QStringLiteral("u1"), {entry(QStringLiteral("e1"), 1, 1, Date::fromUnixSeconds(1714550000), kHabitText,
                                    QStringLiteral("2024-04-30"))});
  // Of these seven keys two become entries. The first bar separates habit from day, and the day
  // text is not checked as a date, so "2024-04-28|extra" is taken as a day.
  const std::set<QString> keys = {
      kHabitText + QStringLiteral("|2024-04-30"),            // already covered by an entry
      kHabitText.toUpper() + QStringLiteral("|2024-04-30"),  // the same day in upper case
      kHabitText + QStringLiteral("|2024-04-29"),
      other + QStringLiteral("|2024-04-29"),  // target 0: skipped
      QStringLiteral("not-a-uuid|2024-04-29"),
      QStringLiteral("no bar"),
      kHabitText + QStringLiteral("|2024-04-28|extra"),  // splits at the first bar only
  };
  const std::map<QString, double> targets = {{kHabitText, 2000}, {other, 0}};
  // An imported completion gets the habit's target as its amount, so 2000 of 2000 makes the day
  // complete.
  log().importLegacyCompletions(keys, targets);
  std::vector<QString> days;
  // Starts at 1 because index 0 holds the seeded entry.
  for (size_t i = 1; i < log().entries().size(); ++i) days.push_back(log().entries()[i].day);
  EXPECT_EQ(days, (std::vector<QString>{"2024-04-28|extra", "2024-04-29"}));
  EXPECT_EQ(log().entries().back().amount, 2000);
  EXPECT_EQ(log().entries().back().target, 2000);
  EXPECT_EQ(log().entries().back().id,
            HabitEntryLog::entryId({"legacy", "u1", kHabitText, QStringLiteral("2024-04-29")}));

  const size_t count = log().entries().size();
  // The import can be repeated with the same keys, since the days it accepted now have entries.
  log().importLegacyCompletions(keys, targets);
  EXPECT_EQ(log().entries().size(), count);
}

TEST_F(EntryLog, DayTotalsTakeTheLatestTarget) {
  const Date t = Date::fromUnixSeconds(1714550000);
  // All four amounts count towards the sum, whatever target they carry. The winning target sits
  // second in the list, so choosing by position at either end would fail the check.
  seed(QStringLiteral("u1"), {
                                 entry(QStringLiteral("b"), 500, 2000, t),
                                 entry(QStringLiteral("c"), 500, 3000, t),
                                 entry(QStringLiteral("a"), 500, 1000, t),
                                 entry(QStringLiteral("z"), 500, 4000, t.addingTimeInterval(-10)),
                             });
  const auto totals = log().dayTotals();
  ASSERT_EQ(totals.size(), 1u);
  const auto &total = totals.at(kHabitText + u'|' + kDay);
  EXPECT_EQ(total.sum, 2000);
  EXPECT_EQ(total.target, 3000);  // equal times: the larger id wins; "z" is older
  EXPECT_EQ(log().dayTotal(kHabit, kDay), 2000);
  // A day without entries reads as 0, so callers need no separate check for an unknown day.
  EXPECT_EQ(log().dayTotal(kHabit, QStringLiteral("2024-05-02")), 0);
}

TEST_F(EntryLog, CompletionRecordsFollowTheLogWhereItKnowsTheDay) {
  const Date t = Date::fromUnixSeconds(1714550000);
  const QString h2 = QStringLiteral("0000000c-0000-4000-8000-000000000003");
  const QString h3 = QStringLiteral("0000000d-0000-4000-8000-000000000004");
  // A sum of 0.99995 against a target of 1 counts as complete, so the comparison allows a small
  // shortfall. For h3, the entry one second later sets the target to 0, and that day yields no
  // record in spite of its sum of 5.
  seed(QStringLiteral("u1"),
       {
           entry(QStringLiteral("1"), 0.99995, 1, t, kHabitText, QStringLiteral("2024-05-01")),  // complete
           entry(QStringLiteral("2"), 0.5, 1, t, h2, QStringLiteral("2024-05-01")),              // incomplete
           entry(QStringLiteral("3"), 5, 1, t, h3, QStringLiteral("2024-05-01")),
           entry(QStringLiteral("4"), 0, 0, t.addingTimeInterval(1), h3,
                 QStringLiteral("2024-05-01")),  // target 0
       });
  // These are completions known from elsewhere. They are matched to the log by exact key text, and
  // the two malformed keys at the end produce no record.
  const std::set<QString> given = {
      h2 + QStringLiteral("|2024-05-01"),            // the log says incomplete: dropped
      h2.toUpper() + QStringLiteral("|2024-05-01"),  // upper case does not match: kept
      h3 + QStringLiteral("|2024-04-30"),            // unknown to the log: kept
      QStringLiteral("garbage"),
      h3 + QStringLiteral("|not-a-day"),
  };
  const auto records = log().completionRecords(given);
  std::vector<QString> keys;
  for (const auto &r : records) {
    keys.push_back(r.habitId + u'|' + platform::Calendar::dayKey(r.timestamp));
    EXPECT_TRUE(r.isVerified);
    // Noon keeps the timestamp well inside its day, so turning it back into a day key gives the
    // same day.
    EXPECT_EQ(platform::Calendar::components(r.timestamp).hour, 12);
  }
  // In plain text order of the keys: capitals sort first.
  EXPECT_EQ(keys, (std::vector<QString>{h2.toUpper() + QStringLiteral("|2024-05-01"),
                                        kHabitText + QStringLiteral("|2024-05-01"),
                                        h3 + QStringLiteral("|2024-04-30")}));
  EXPECT_EQ(records[1].id,
            HabitEntryLog::entryId({"record", "u1", kHabitText, QStringLiteral("2024-05-01")}));
  // The key was given in capitals, but entryId lower-cases its parts, so the record has the same
  // id as one built from h2.
  EXPECT_EQ(records[0].id, HabitEntryLog::entryId({"record", "u1", h2, QStringLiteral("2024-05-01")}));
}

TEST_F(EntryLog, UsersShareOneFileWithoutTouchingEachOther) {
  // B is seeded last and is therefore the loaded user; the completion below goes to B.
  seed(QStringLiteral("A"), {entry(QStringLiteral("a1"), 1)});
  seed(QStringLiteral("B"), {entry(QStringLiteral("b1"), 1)});
  const QJsonValue storedA = readFileObject().value(QLatin1String("A"));

  log().completeDay(kHabit, QStringLiteral("2024-05-02"));
  EXPECT_EQ(readFileObject().value(QLatin1String("A")), storedA);
  const QJsonObject sliceB = readFileObject().value(QLatin1String("B")).toObject();
  EXPECT_EQ(sliceB.value(QLatin1String("entries")).toArray().size(), 2);
  // The seeded entry was not marked unsent, so the one id here belongs to the appended entry.
  EXPECT_EQ(sliceB.value(QLatin1String("unsent")).toArray().size(), 1);

  // Loading the same user again does not re-read the file.
  writeFile("{}");
  log().loadForUser(QStringLiteral("B"));
  // Reading the emptied file would have left no entries.
  EXPECT_EQ(log().entries().size(), 2u);
}

TEST_F(EntryLog, RemovingAUserRewritesTheFileWithoutThem) {
  seed(QStringLiteral("A"), {entry(QStringLiteral("a1"), 1)});
  seed(QStringLiteral("B"), {entry(QStringLiteral("b1"), 1)});
  // A is not the loaded user, so this changes the file and leaves the entries in memory alone.
  log().removeStoredUser(QStringLiteral("A"));
  EXPECT_EQ(readFileObject().keys(), QStringList{"B"});
  EXPECT_EQ(log().entries().size(), 1u);  // B is loaded and stays

  // Removing the loaded user must clear memory as well; entries left there could be written back
  // by a later save. The file remains as an empty object.
  log().removeStoredUser(QStringLiteral("B"));
  EXPECT_TRUE(readFileObject().isEmpty());
  EXPECT_TRUE(QFile::exists(entryFile()));
  EXPECT_TRUE(log().entries().empty());
  // Forgotten, so B's next sign-in reads the file again (and any outbox in it).
  EXPECT_EQ(log().userId(), QString());
}

// One unreadable entry used to empty the whole file for every user, and the
// next save kept only the current user. Now the entry is skipped and every
// other user's slice is written back exactly as it was read.
TEST_F(EntryLog, AnUnreadableEntryIsSkippedAndOtherUsersAreKept) {
  // Entry a1 lacks created_at and b2 has a null habit_id, so neither can be read. One sits in the
  // loaded user's slice and the other in a slice that must pass through untouched.
  const QByteArray stored = R"({
    "A": {"entries": [{"id":"a1","habit_id":"x","day":"2024-05-01","amount":1,"target":1,"device_id":"d"},
                      {"id":"a2","habit_id":"x","day":"2024-05-01","amount":1,"target":1,"device_id":"d",
                       "created_at":"2024-05-01T08:00:00Z"}],
          "unsent": ["a1"]},
    "B": {"entries": [{"id":"b1","habit_id":"x","day":"2024-05-01","amount":1,"target":1,"device_id":"d",
                       "created_at":"2024-05-01T08:00:00Z"},
                      {"id":"b2","habit_id":null,"day":"2024-05-01","amount":1,"target":1,"device_id":"d",
                       "created_at":"2024-05-01T08:00:00Z"}],
          "unsent": []}
  })";
  writeFile(stored);
  log().loadForUser(QStringLiteral("A"));
  ASSERT_EQ(log().entries().size(), 1u);
  EXPECT_EQ(log().entries()[0].id, QStringLiteral("a2"));

  log().completeDay(kHabit, kDay);
  const QJsonObject after = readFileObject();
  // Compared as raw JSON, including the unreadable b2. Writing B's slice back from parsed entries
  // would lose b2.
  EXPECT_EQ(after.value(QLatin1String("B")),
            QJsonDocument::fromJson(stored).object().value(QLatin1String("B")));
  // The two are a2 and the new completion; a1 was skipped on loading and is not written back for
  // the loaded user.
  EXPECT_EQ(after.value(QLatin1String("A")).toObject().value(QLatin1String("entries")).toArray().size(), 2);
}

TEST_F(EntryLog, AnUndecodableFileIsMovedAsideBeforeTheNextSave) {
  struct Row {
    const char *name;
    QByteArray content;
  };
  // Damage at these levels makes the whole file undecodable, unlike a single bad entry. The second
  // row is valid JSON, but a slice must have its "unsent" list.
  const std::vector<Row> rows = {
      {"not JSON", "{\"A\": {\"entries\": ["},
      {"a slice without unsent", R"({"A": {"entries": []}})"},
      {"an array at the top", "[1, 2]"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing the folder for each row keeps the count of files moved aside at one, and the reset
    // after it lets user A be loaded again.
    QDir(platform::Paths::documentsDir()).removeRecursively();
    HabitEntryLog::resetSharedForTesting();
    writeFile(row.content);
    log().loadForUser(QStringLiteral("A"));
    EXPECT_TRUE(log().entries().empty());
    // This save would otherwise overwrite the only copy of the unreadable content.
    log().completeDay(kHabit, kDay);

    const QStringList aside =
        QDir(platform::Paths::documentsDir()).entryList({QStringLiteral("habit_entries.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(platform::Paths::documentsDir() + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The kept file must match byte for byte, so nothing in it is lost to re-encoding.
    EXPECT_EQ(kept.readAll(), row.content);
    EXPECT_EQ(readFileObject().keys(), QStringList{"A"});
  }
}

TEST_F(EntryLog, EntriesKeepTheirFileFormAndObserversHearAppends) {
  log().loadForUser(QStringLiteral("u1"));
  int changes = 0;
  log().subscribe([&changes] { ++changes; });
  log().completeDay(kHabit, kDay);
  // One append gives exactly one notification; loading took place before subscribing and is not
  // counted.
  EXPECT_EQ(changes, 1);

  const QJsonObject stored = readFileObject()
                                 .value(QLatin1String("u1"))
                                 .toObject()
                                 .value(QLatin1String("entries"))
                                 .toArray()[0]
                                 .toObject();
  // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
  // about write order.
  EXPECT_EQ(QStringList(stored.keys()),
            (QStringList{"amount", "created_at", "day", "device_id", "habit_id", "id", "target"}));
  EXPECT_EQ(stored.value(QLatin1String("created_at")).toString(), QStringLiteral("2024-05-01T10:00:00Z"));

  // Backend rows may carry fractions; the file form never does.
  QJsonObject row = stored;
  row.insert(QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00.250Z"));
  // The default date form is strict and rejects the whole entry over the ".250"; backend rows have
  // to ask for the lenient form.
  EXPECT_FALSE(HabitEntry::fromJson(row));
  EXPECT_TRUE(HabitEntry::fromJson(row, platform::json::DateForm::Iso8601Lenient));
}

}  // namespace vantry::habit_entry_log_test
