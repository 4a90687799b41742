// The completion history: one record per habit day per user, kept in its file,
// rebuilt from the evidence, withdrawn when the evidence is gone, and mirrored
// to the backend's verification rows in coalesced pushes.
#include "HabitControllerTestSupport.h"

#include "Social/SharingService.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Hash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantry::testing {
namespace {

// Two accounts; the first one's ids sort first, as the file's keys do.
const QString kHistoryUser = QStringLiteral("a4000000-0000-4000-8000-000000000001");
const QString kOtherHistoryUser = QStringLiteral("a4000000-0000-4000-8000-000000000002");

// The helpers look at the history from three sides: the days in memory, the file on disk, and the
// requests the fake server counted.
class CompletionHistoryTest : public ControllerTest {
 protected:
  static platform::Date now() { return platform::Date::now(); }
  // A file that can't be read gives an empty object, so a test fails at its own comparison instead
  // of at a null value.
  static QJsonObject storedFile() {
    const auto bytes = platform::DocumentStore::readBytes(HabitCompletionHistory::storeFilePath(), platform::store_limits::completionDays);
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject{};
  }
  // Builds a verified recording of the habit. Without seconds the end time stays unset, which
  // stands for a recording of unknown length.
  static VerificationJob job(const UserHabit &h, platform::Date start, std::optional<double> seconds) {
    VerificationJob j;
    j.status = VerificationJob::Status::verified;
    j.verdict = VerificationJob::Verdict{h.id, QStringLiteral("Reading"), QStringLiteral("ok")};
    j.recordedAt = start;
    if (seconds) j.endedAt = start.addingTimeInterval(*seconds);
    return j;
  }
  // This counts requests, not rows: a batch of several days is one upload.
  int uploads() const { return server.count("POST", QStringLiteral("/rest/v1/verification_records")); }
  // The backend holds the user's habit (checked by hand): a verification row names a habit it holds.
  void storeHabit(const QString &user, const QUuid &id) {
    server.tables().insert(QStringLiteral("habits"), QJsonObject{{"id", id.toString(QUuid::WithoutBraces).toLower()},
                                                                {"user_id", user},
                                                                {"verification_method_type", "manual"}});
  }
  int fetches() const { return server.count("GET", QStringLiteral("/rest/v1/verification_records")); }
};

// A day is identified by habit and date. Forgetting removes the day and leaves its key behind, and
// recording the day again takes that key away.
TEST_F(CompletionHistoryTest, RecordingADayTwiceKeepsTheFirstAndForgettingIsRemembered) {
  history().loadForUser(kHistoryUser);
  const QUuid id = QUuid::createUuid();
  history().recordCompletion(id, now());
  history().forgetCompletion(id, now());
  EXPECT_TRUE(history().days.get().empty());
  EXPECT_EQ(history().forgottenKeys().size(), 1u);

  history().recordCompletion(id, now());
  EXPECT_TRUE(history().forgottenKeys().empty());
  // Kept for comparison with the file after the second recording, which must leave the stored
  // bytes' content as it was.
  const QJsonObject before = storedFile();
  history().recordCompletion(id, now().addingTimeInterval(60));
  ASSERT_EQ(history().days.get().size(), 1u);
  // The second call came with a time one minute later, so the earlier timestamp shows that the
  // first record was kept.
  EXPECT_EQ(history().days.get()[0].timestamp, now());
  EXPECT_EQ(storedFile(), before);
  // uuidText writes upper case, while the history stores ids in lower case so that keys from
  // different sources compare equal.
  EXPECT_EQ(history().days.get()[0].habitId, platform::json::uuidText(id).toLower());
}

TEST_F(CompletionHistoryTest, UsersKeepTheirOwnDaysAndSwitchingClearsForgottenKeys) {
  const QUuid id = QUuid::createUuid();
  history().loadForUser(kHistoryUser);
  history().recordCompletion(id, now());
  // This id was never recorded, yet forgetting it still leaves a key. The switch of user below has
  // to clear it.
  history().forgetCompletion(QUuid::createUuid(), now());
  history().loadForUser(kOtherHistoryUser);
  EXPECT_TRUE(history().days.get().empty());
  EXPECT_TRUE(history().forgottenKeys().empty());
  // The same habit but yesterday, so that the day read back for the first user can't be mistaken
  // for this one.
  history().recordCompletion(id, now().addingTimeInterval(-86400));
  // Both users are in the file: saving for the second one kept the entry of the first. QJsonObject
  // returns its keys sorted, which fixes the order compared here.
  EXPECT_EQ(storedFile().keys(), (QStringList{kHistoryUser, kOtherHistoryUser}));

  history().loadForUser(kHistoryUser);
  ASSERT_EQ(history().days.get().size(), 1u);
  EXPECT_EQ(history().days.get()[0].day, dayKeyString(now()));

  // With no user loaded, save() must not write at all. An unchanged modification time shows that,
  // where equal contents would not.
  const QDateTime modified = QFileInfo(HabitCompletionHistory::storeFilePath()).lastModified();
  history().loadForUser(QString());
  EXPECT_TRUE(history().days.get().empty());
  history().save();
  EXPECT_EQ(QFileInfo(HabitCompletionHistory::storeFilePath()).lastModified(), modified);
}

TEST_F(CompletionHistoryTest, UnreadableFileAndRecordsAreNeverSilentlyLost) {
  const QString path = HabitCompletionHistory::storeFilePath();
  // This record has no timestamp, so it can't be loaded as a day. The one after it is complete.
  QJsonObject bad{{QStringLiteral("habitId"), QStringLiteral("x")}, {QStringLiteral("day"), QStringLiteral("2024-03-01")}};
  QJsonObject good = HabitCompletionDay{QStringLiteral("h"), QStringLiteral("2024-03-02"), now()}.toJson();
  platform::DocumentStore::writeJson(path, QJsonDocument(QJsonObject{{kHistoryUser, QJsonArray{bad, good}}}));
  history().loadForUser(kHistoryUser);
  ASSERT_EQ(history().days.get().size(), 1u);
  history().recordCompletion(QUuid::createUuid(), now());
  // Three entries: the unreadable record carried over as it was, the good one, and the new one.
  // Memory alone held only the last two.
  EXPECT_EQ(storedFile().value(kHistoryUser).toArray().size(), 3);

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Not valid JSON, so here the whole file is unreadable rather than one record in it.
  f.write("[[[");
  f.close();
  history().loadForUser(kHistoryUser);
  EXPECT_TRUE(history().days.get().empty());
  history().recordCompletion(QUuid::createUuid(), now());
  // The damaged file was set aside under a name of its own before the new record took its place,
  // and that happened once, not on both the load and the save.
  EXPECT_EQ(QDir(platform::Paths::documentsDir())
                .entryList({QStringLiteral("habit_completion_days.json.unreadable-*")}, QDir::Files)
                .size(),
            1);
}

TEST_F(CompletionHistoryTest, RecordingsCreditADayWhenTheyReachTheGoal) {
  // Recordings start an hour apart from 08:00, so those of one row fall on the same day and their
  // lengths add up.
  const platform::Date morning = at(2024, 3, 4, 8, 0);
  struct Row {
    const char *name;
    std::optional<qint64> goalMinutes;
    QString config;
    std::vector<std::optional<double>> recordings;  // seconds, none = no end time
    bool credited;
  };
  // Lengths are summed per day against the goal in seconds: 240 + 360 = 600 reaches 10 minutes,
  // 240 + 300 = 540 does not. A recording without an end time credits the day by itself. The goal
  // field goes before the text, so a goal of 0 needs only some recording although the text says 10
  // minutes. Without any minutes, or for sleep, recordings credit nothing.
  const std::vector<Row> rows{
      {"4 + 6 of 10 minutes", 10, QStringLiteral("10 min"), {240, 360}, true},
      {"4 + 5 of 10 minutes", 10, QStringLiteral("10 min"), {240, 300}, false},
      {"one without an end time", 10, QStringLiteral("10 min"), {std::nullopt}, true},
      {"a goal of 0 minutes", 0, QStringLiteral("10 min"), {5}, true},
      {"minutes from the goal text", std::nullopt, QStringLiteral("1 min"), {61}, true},
      {"no minutes goal at all", std::nullopt, QStringLiteral("Log every meal"), {600}, false},
      {"the sleep habit", std::nullopt, QStringLiteral("22:30-07:00"), {600}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The dash in the time window marks the sleep row, which also needs its own name and
    // verification type.
    const bool sleep = row.config.contains(u'-');
    UserHabit h = makeHabit(sleep ? QStringLiteral("Sleep") : QStringLiteral("Reading"),
                            sleep ? VerificationType::activity : VerificationType::video, row.config);
    h.meditationMinutes = row.goalMinutes;
    std::vector<VerificationJob> jobs;
    for (size_t i = 0; i < row.recordings.size(); ++i)
      jobs.push_back(job(h, morning.addingTimeInterval(3600.0 * double(i)), row.recordings[i]));
    const auto credited = HabitCompletionHistory::recordingCreditedDays({h}, jobs);
    ASSERT_EQ(credited.size(), row.credited ? 1u : 0u);
    // The credited moment is the start of the day's first recording, not of the one that reached
    // the goal: in the first row that would be 09:00.
    if (row.credited) EXPECT_EQ(credited[0].second, morning);
  }
}

// Rebuilding works both ways: it adds days the recordings prove and takes away days that no
// evidence supports any more.
TEST_F(CompletionHistoryTest, RebuildingAddsImpliedDaysAndWithdrawsUnsupportedOnes) {
  history().loadForUser(kHistoryUser);
  const platform::Date monday = at(2024, 3, 4, 8, 0);
  UserHabit h = makeHabit(QStringLiteral("Reading"));
  h.meditationMinutes = 10;
  const std::vector<VerificationJob> jobs{job(h, monday, 600)};
  // The return value counts the days newly added, so the same evidence gives 1 and then 0.
  EXPECT_EQ(history().recordCompletedDays({h}, jobs), 1);
  EXPECT_EQ(history().recordCompletedDays({h}, jobs), 0);

  // The goal rose above what was recorded: the day goes, unless other evidence holds it.
  h.meditationMinutes = 20;
  // Copied after the goal was raised, so both versions want 20 minutes and differ only in the
  // successful attempt.
  UserHabit withAttempt = h;
  VerificationAttempt a;
  a.date = monday;
  a.success = true;
  withAttempt.verificationAttempts = std::vector<VerificationAttempt>{a};
  // 600 recorded seconds no longer reach 1200, but the successful attempt on the same day holds
  // the record. The 0 means nothing was added, not that something was removed.
  EXPECT_EQ(history().recordCompletedDays({withAttempt}, jobs), 0);
  EXPECT_EQ(history().days.get().size(), 1u);
  history().recordCompletedDays({h}, jobs);
  EXPECT_TRUE(history().days.get().empty());
  // A withdrawn day is remembered like one forgotten by hand, so that a server record can't bring
  // it back.
  EXPECT_EQ(history().forgottenKeys().size(), 1u);
}

TEST_F(CompletionHistoryTest, CompletionKeysMergeServerRecordsAndLeaveForgottenOnesOut) {
  history().loadForUser(kHistoryUser);
  const QUuid local = QUuid::createUuid();
  history().recordCompletion(local, now());
  const QUuid forgotten = QUuid::createUuid();
  history().forgetCompletion(forgotten, now());
  // The server's id is in upper case and the forgotten key in lower case. The record is left out
  // only if case is evened out before the comparison.
  FriendVerificationRecord upper{QStringLiteral("r1"), platform::json::uuidText(forgotten), now(), true};
  FriendVerificationRecord other{QStringLiteral("r2"), QStringLiteral("ABC"), now(), true};
  FriendVerificationRecord unverified{QStringLiteral("r3"), QStringLiteral("DEF"), now(), false};
  const auto keys = history().completionKeys({upper, other, unverified});
  const QString today = dayKeyString(now());
  // What remains is the local day and r2 with its id in lower case. r1 was forgotten and r3 is not
  // verified.
  EXPECT_EQ(keys, (std::set<QString>{platform::json::uuidText(local).toLower() + u'|' + today,
                                     QStringLiteral("abc|") + today}));
  // The last and the first minute of a day both belong to its own date, and month and day are
  // padded to two digits.
  EXPECT_EQ(dayKeyString(at(2024, 3, 5, 23, 59)), QStringLiteral("2024-03-05"));
  EXPECT_EQ(dayKeyString(at(2023, 12, 31, 0, 0)), QStringLiteral("2023-12-31"));
}

// The id is computed from user, habit and day, so two devices that record the same day arrive at
// one row. The timestamp is not part of it, since it can differ between them.
TEST_F(CompletionHistoryTest, RowIdsAreTheSameOnEveryDevice) {
  const HabitCompletionDay day{QStringLiteral("abc"), QStringLiteral("2024-03-05"), now()};
  const QUuid id = HabitCompletionHistory::completionRowId(QStringLiteral("User-1"), day);
  EXPECT_EQ(id, HabitCompletionHistory::completionRowId(QStringLiteral("user-1"), day));
  // Case is ignored in the user id only; a habit id in another case gives another row, so the
  // stored lower-case form matters.
  EXPECT_NE(id, HabitCompletionHistory::completionRowId(QStringLiteral("user-1"),
                                                        HabitCompletionDay{QStringLiteral("ABC"), day.day, now()}));
  const QString text = platform::json::uuidText(id);
  EXPECT_EQ(text, text.toUpper());
  EXPECT_EQ(text.at(14), u'4');  // version 4
  // Position 19 opens the fourth group, where the standard variant allows just these four digits.
  EXPECT_TRUE(QStringLiteral("89AB").contains(text.at(19)));
  // SHA-256 of the identifying text, as every device computes it.
  const QByteArray digest = platform::Hash::sha256("vantry.completion|user-1|abc|2024-03-05");
  // The first 4 digest bytes are the first 8 digits. The version and variant bits sit further
  // back, so this part shows the hash unchanged.
  EXPECT_EQ(text.left(8), QString::fromLatin1(digest.left(4).toHex().toUpper()));
}

// Each push first fetches the rows the server has and then uploads the difference, so the fetch
// and upload counts tell which step ran.
TEST_F(CompletionHistoryTest, PushSendsOnlyTheDaysTheServerLacks) {
  const fake::FakeUser &user = signInAndSync();
  history().loadForUser(user.id);
  server.clearLog();
  await(history().pushToServer());
  EXPECT_EQ(fetches(), 0);  // no days: no request at all

  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  for (const QUuid &habit : {a, b}) storeHabit(user.id, habit);
  // Recording starts a push by itself, so the test waits for the upload and for the run to end
  // before it looks at the table.
  history().recordCompletion(a, now());
  ASSERT_TRUE(server.waitUntil([this] { return uploads() == 1 && !history().isPushing(); }));
  ASSERT_EQ(server.tables().rows(QStringLiteral("verification_records")).size(), 1u);
  const QJsonObject row = server.tables().rows(QStringLiteral("verification_records"))[0];
  EXPECT_EQ(row.value(QStringLiteral("id")).toString(),
            platform::json::uuidText(HabitCompletionHistory::completionRowId(user.id, history().days.get()[0])));
  EXPECT_TRUE(row.value(QStringLiteral("is_verified")).toBool());

  // Every day already there: fetch, upload nothing.
  server.clearLog();
  await(history().pushToServer());
  EXPECT_EQ(fetches(), 1);
  EXPECT_EQ(uploads(), 0);

  // A row that is not verified does not count.
  server.tables().rows(QStringLiteral("verification_records"))[0].insert(QStringLiteral("is_verified"), false);
  // Both days now count as missing: the first because its row lost its verified mark, the second
  // because it is new. They go out together in one request.
  history().recordCompletion(b, now());
  ASSERT_TRUE(server.waitUntil([this] { return uploads() == 1 && !history().isPushing(); }));
  const QJsonArray sent = QJsonDocument::fromJson(server.requests("POST", QStringLiteral("/rest/v1/verification_records"))[0].request.body).array();
  EXPECT_EQ(sent.size(), 2);
}

// A day the backend refuses (a recorded habit's day it holds no grade for)
// keeps none of the others from it: they are stored, it stays on this
// computer, and the user is told in the app's words.
TEST_F(CompletionHistoryTest, ADayTheBackendRefusesKeepsNoOtherFromIt) {
  const fake::FakeUser &user = signInAndSync();
  history().loadForUser(user.id);
  const QString refused = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  // The rule turns away rows of this habit only. A batch that contains one is not stored as a
  // whole, so the other days depend on being sent again one by one.
  server.tables().find(QStringLiteral("verification_records"))->rules.insert =
      [refused](const QJsonObject &row, const QString &) { return row.value(QStringLiteral("habit_id")).toString() != refused; };
  const platform::Date at = platform::Date::fromUnixSeconds(1772701200);  // 2026-03-05 09:00 UTC
  std::vector<HabitCompletionDay> days;
  // The refused habit stands in the middle, so the push also has to carry on after the refusal to
  // store the third day.
  for (const QString &habit : {QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), refused,
                               QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()})
    days.push_back({habit, dayKeyString(at), at});
  // Set directly instead of through recordCompletion, which would start a push before the log is
  // cleared. save() then writes the file that is checked below.
  history().days.set(days);
  history().save();
  // Cleared first, so that the message found afterwards comes from this push.
  SharingService::shared().errorMessage = std::nullopt;
  server.clearLog();
  await(history().pushToServer());

  const auto &stored = server.tables().rows(QStringLiteral("verification_records"));
  ASSERT_EQ(stored.size(), 2u);
  for (const QJsonObject &row : stored) EXPECT_NE(row.value(QStringLiteral("habit_id")).toString(), refused);
  EXPECT_EQ(uploads(), 4) << "the batch, then each day alone";
  EXPECT_EQ(history().days.get().size(), 3u);
  EXPECT_EQ(storedFile().value(user.id).toArray().size(), 3);
  EXPECT_EQ(SharingService::shared().errorMessage.get().value_or(QString()),
            QStringLiteral("Your friends won't see Mar 5, 2026 as done yet: the backend takes a day only of a habit it "
                           "holds, and of a recorded habit only with a grade of its recording. It stays done on this "
                           "computer."));

  // The next push sends the refused day alone again; nothing else.
  server.clearLog();
  await(history().pushToServer());
  // The two stored days are found by the fetch and left out. A batch of one that is refused is not
  // tried a second time, hence one upload.
  ASSERT_EQ(uploads(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(server.requests("POST", QStringLiteral("/rest/v1/verification_records"))[0].request.body)
                .array()
                .size(),
            1);
}

// A push asked for during a run starts no run of its own; it only makes the current one repeat
// once it ends.
TEST_F(CompletionHistoryTest, PushesDuringARunCoalesceIntoOneMoreRun) {
  const fake::FakeUser &user = signInAndSync();
  history().loadForUser(user.id);
  history().recordCompletion(QUuid::createUuid(), now());
  // The recording above started its own push. That one has to end first, or its requests would be
  // counted too.
  ASSERT_TRUE(server.waitUntil([this] { return !history().isPushing(); }));
  server.clearLog();
  // The delay holds the first run open while the ten further calls arrive.
  server.delayPath(QStringLiteral("/rest/v1/verification_records"), 300);
  platform::detach(history().pushToServer());
  // The push marks itself as running before its first wait, so this is already true when detach
  // returns.
  ASSERT_TRUE(history().isPushing());
  for (int i = 0; i < 10; ++i) platform::detach(history().pushToServer());
  ASSERT_TRUE(server.waitUntil([this] { return !history().isPushing(); }));
  // A run makes one fetch, so 2 means the first run plus a single further one for all ten calls.
  EXPECT_EQ(fetches(), 2);
}

TEST_F(CompletionHistoryTest, WithdrawnDayDeletesItsRowAndPrunesTheCache) {
  const fake::FakeUser &user = signInAndSync();
  history().loadForUser(user.id);
  const QUuid id = QUuid::createUuid();
  storeHabit(user.id, id);
  history().recordCompletion(id, now());
  ASSERT_TRUE(server.waitUntil([this] { return uploads() == 1 && !history().isPushing(); }));
  // Without this fetch the cache would hold nothing to prune, and the last check would prove
  // nothing.
  await(sharing().fetchVerificationRecords(user.id));  // fills the cache
  ASSERT_EQ(server.tables().rows(QStringLiteral("verification_records")).size(), 1u);

  history().forgetCompletion(id, now());
  // Waits for the answer and not just the request, because the table is read on the next line.
  ASSERT_TRUE(server.waitForAnswers("DELETE", QStringLiteral("/rest/v1/verification_records"), 1));
  EXPECT_TRUE(server.tables().rows(QStringLiteral("verification_records")).empty());
  const QString userId = user.id;
  EXPECT_TRUE(server.waitUntil([&userId] {
    // An absent entry does not pass: the cached list must still be there, with the withdrawn row
    // taken out.
    const auto cached = RemoteDataCache::shared().readValue(QStringLiteral("verification_records"), userId);
    return cached && cached->toArray().isEmpty();
  }));
}

}  // namespace
}  // namespace vantry::testing
