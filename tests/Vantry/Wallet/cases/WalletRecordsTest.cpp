// The wallet records' JSON coding in both key strategies.
#include "Wallet/WalletRecords.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

// Feeds JSON text to the wallet records' fromJson and checks both what decodes and what is
// refused, then sends some records back through toJson. The backend coding uses snake_case keys
// and text dates, the local one camelCase keys and numeric dates. Text that does not parse becomes
// an empty object here, so a slip in a literal shows up as a failed decode.
QJsonObject parsed(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// The two dates differ on purpose, one with Z and no fraction, the other with microseconds and an
// offset; the backend coding has to read both.
const char *const kWalletRow = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","user_id":"u1","balance_cents":1500,
  "created_at":"2026-03-01T08:00:00Z","updated_at":"2026-03-02T08:00:00.123456+00:00","sync_version":4})";

TEST(WalletRecordsTest, WalletRowsDecodeFromSnakeCaseAndNeedTheirVersion) {
  const auto w = CarrotWallet::fromJson(parsed(kWalletRow), WalletCoding::backend());
  ASSERT_TRUE(w.ok()) << w.error().description.toStdString();
  EXPECT_EQ(w->balanceCents, 1500);
  EXPECT_EQ(w->syncVersion, 4);
  // Written back: upper-case UUID text, snake_case keys; the local coding
  // round-trips through its own keys and numeric dates.
  const QJsonObject back = w->toJson(WalletCoding::backend());
  EXPECT_EQ(back.value("id").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(back.value("sync_version").toInteger(), 4);
  const QJsonObject local = w->toJson(WalletCoding::local());
  EXPECT_TRUE(local.contains("syncVersion"));
  EXPECT_TRUE(local.value("createdAt").isDouble());
  EXPECT_EQ(CarrotWallet::fromJson(local, WalletCoding::local()).value(), *w);

  // Each bad row is the good one with a single change, so only that change can explain the
  // refusal. A missing version fails the decode instead of defaulting, as balance writes are
  // filtered on it.
  QJsonObject noVersion = parsed(kWalletRow);
  noVersion.remove("sync_version");
  EXPECT_FALSE(CarrotWallet::fromJson(noVersion, WalletCoding::backend()).ok());
  QJsonObject badId = parsed(kWalletRow);
  badId.insert("id", "not-a-uuid");
  EXPECT_FALSE(CarrotWallet::fromJson(badId, WalletCoding::backend()).ok());
}

TEST(WalletRecordsTest, OptionalFieldsAndEnumerations) {
  const char *const txBase = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","userId":"u","amountCents":5,
    "createdAt":10,"type":"%1"})";
  // Raw values match exactly: an unknown word and a known one in another case are both refused.
  const struct {
    const char *type;
    bool decodes;
  } types[] = {{"burn", true}, {"deposit", true}, {"bonus", false}, {"Deposit", false}};
  for (const auto &c : types) {
    const QByteArray json = QString::fromLatin1(txBase).arg(QLatin1String(c.type)).toUtf8();
    const auto t = CarrotTransaction::fromJson(QJsonDocument::fromJson(json).object(), WalletCoding::local());
    EXPECT_EQ(t.ok(), c.decodes) << c.type;
    if (t.ok()) {
      EXPECT_EQ(rawText(t->type), QLatin1String(c.type));
      const QJsonObject back = t->toJson(WalletCoding::local());
      // Empty optionals are left out of the JSON rather than written as null, and a missing key
      // reads back as empty.
      EXPECT_FALSE(back.contains("referenceId"));
      EXPECT_FALSE(back.contains("description"));
      const auto again = CarrotTransaction::fromJson(back, WalletCoding::local());
      ASSERT_TRUE(again.ok());
      EXPECT_FALSE(again->referenceId);
      EXPECT_FALSE(again->description);
    }
  }
  EXPECT_FALSE(habitCommitmentStatus("Active"));
  EXPECT_EQ(habitCommitmentStatus("active"), HabitCommitmentStatus::active);

  // The placeholder follows the last value, so each extra brings its own leading comma and the
  // empty one still gives valid JSON.
  const char *const commitment = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","userId":"u","habitName":"Sleep",
    "carrotsAmountCents":100,"status":"active","daysHit":0,"daysMissed":0,"totalDays":30,"createdAt":0%1})";
  // A missing outcomeMode and an explicit null both mean no outcome. An unknown word fails the
  // whole record, so it cannot pass for an unset one.
  const struct {
    const char *extra;
    std::optional<HabitCommitmentOutcome> outcome;
    bool decodes;
  } outcomes[] = {{"", std::nullopt, true},
                  {R"(,"outcomeMode":null)", std::nullopt, true},
                  {R"(,"outcomeMode":"proportional")", HabitCommitmentOutcome::proportional, true},
                  {R"(,"outcomeMode":"all")", std::nullopt, false}};
  for (const auto &c : outcomes) {
    const QByteArray json = QString::fromLatin1(commitment).arg(QLatin1String(c.extra)).toUtf8();
    const auto m = HabitCommitment::fromJson(QJsonDocument::fromJson(json).object(), WalletCoding::local());
    ASSERT_EQ(m.ok(), c.decodes) << c.extra;
    // Compared only when the record decoded; the refused row's nullopt is just a filler.
    if (m.ok()) EXPECT_EQ(m->outcomeMode, c.outcome) << c.extra;
  }

  const char *const log = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",
    "commitmentId":"0f8fad5b-d9cb-469f-a165-70867728950e","date":0,"createdAt":0,"hit":%1})";
  const auto plain = DailyHabitLog::fromJson(parsed(QString::fromLatin1(log).arg("true").toUtf8()), WalletCoding::local());
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->verifiedVia);
  // The flag must be a JSON boolean: the number 1 is refused, not read as true.
  EXPECT_FALSE(DailyHabitLog::fromJson(parsed(QString::fromLatin1(log).arg("1").toUtf8()), WalletCoding::local()).ok());
}

}  // namespace
}  // namespace vantry::testing
