// What the database's triggers write, which the access cases' row counts do
// not show, done alike by the local backend over HTTP: a change of a
// contract's lines takes back the signer's hold, a new wallet is the
// backend's version 1, and an old request between friends leaves one friendship.
#include "BackendHttp.h"

#include "fakes/backend/FakeBackend.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Every test starts with its own backend, two users and one friends row. Writes under test go over
// HTTP as one of the users, while the checks often read the tables directly and so see rows
// whatever that user may read.
class RowTriggers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(backend.listen());
    ann = backend.addUser(QStringLiteral("ann@vantry.test"), "pw").id;
    bo = backend.addUser(QStringLiteral("bo@vantry.test"), "pw").id;
    // Inserted past HTTP, as a single row from ann to bo. The friendship test counts on it being
    // there already.
    backend.tables().insert(
        QStringLiteral("friends"),
        QJsonObject{{"id", "f0000000-0000-4000-8000-000000000001"}, {"user_id", ann}, {"friend_id", bo}});
  }

  // Sends one request with the user's own token. An object or array body becomes JSON and the
  // default null sends no bytes. Asking for the representation makes a write answer with the rows
  // it touched, which is what the tests count. Without an answer the test is marked failed but
  // goes on with an empty Answer.
  fake_test::Answer as(const QString &user, const QByteArray &method, const QString &path,
                       const QJsonValue &body = {}) {
    fake_test::BackendHttp http(backend.url(), backend.anonKey());
    http.token = backend.accessTokenFor(user);
    const QByteArray bytes = body.isObject()  ? QJsonDocument(body.toObject()).toJson()
                             : body.isArray() ? QJsonDocument(body.toArray()).toJson()
                                              : QByteArray();
    const auto answer = http.call(method, path, bytes, "return=representation");
    EXPECT_TRUE(answer);
    return answer.value_or(fake_test::Answer{});
  }
  // Gives Undefined when the user has no signature on the contract. Undefined is not null to
  // isNull(), so a lost row cannot pass for a hold taken back.
  QJsonValue signatureOf(const QString &user, const char *column) {
    for (const QJsonObject &s : backend.tables().rows(QStringLiteral("friend_contract_signatures")))
      if (s.value("contract_id").toString() == kContract && s.value("user_id").toString() == user)
        return s.value(column);
    return QJsonValue::Undefined;
  }

  static constexpr const char *kContract = "c0000000-0000-4000-8000-000000000001";
  fake::FakeBackend backend;
  QString ann, bo;
};

TEST_F(RowTriggers, AChangeOfLinesTakesBackTheSignersHoldUntilBothHold) {
  ASSERT_EQ(as(ann, "POST", "/rest/v1/friend_contracts",
               QJsonObject{{"id", kContract}, {"proposer_id", ann}, {"signer_id", bo}})
                .status,
            201);
  const QString now = QStringLiteral("2026-03-05T10:00:00Z");
  // Bo's signature carries held_at from the start and Ann's does not, so one side holds and the
  // lines may still change.
  const QJsonObject boHolds{
      {"contract_id", kContract}, {"user_id", bo}, {"signed_at", now}, {"held_at", now}};
  ASSERT_EQ(as(bo, "POST", "/rest/v1/friend_contract_signatures", boHolds).status, 201);
  const QJsonObject annSigns{{"contract_id", kContract}, {"user_id", ann}, {"signed_at", now}};
  ASSERT_EQ(as(ann, "POST", "/rest/v1/friend_contract_signatures", annSigns).status, 201);

  // Bo held while Ann still wrote: every change of lines asks Bo again.
  const QJsonObject line{{"contract_id", kContract},
                         {"user_id", bo},
                         {"habit_name", "Read"},
                         {"rate_cents", qint64(5000)}};
  ASSERT_EQ(as(ann, "POST", "/rest/v1/friend_contract_lines", line).status, 201);
  EXPECT_TRUE(signatureOf(bo, "held_at").isNull()) << "a line added takes the hold back";
  const QString boSignature =
      QStringLiteral("/rest/v1/friend_contract_signatures?contract_id=eq.%1&user_id=eq.%2")
          .arg(kContract, bo);
  // Bo holds again first, so the null seen after the delete comes from the delete and not from the
  // earlier insert.
  ASSERT_EQ(as(bo, "PATCH", boSignature, QJsonObject{{"held_at", now}}).json().array().size(), 1);
  const QString contractLines = QStringLiteral("/rest/v1/friend_contract_lines?contract_id=eq.") + kContract;
  ASSERT_EQ(as(ann, "DELETE", contractLines).json().array().size(), 1);
  EXPECT_TRUE(signatureOf(bo, "held_at").isNull()) << "and so does a line taken away";

  // Once both hold it, the same writes change nothing.
  ASSERT_EQ(as(bo, "PATCH", boSignature, QJsonObject{{"held_at", now}}).json().array().size(), 1);
  const QString annSignature =
      QStringLiteral("/rest/v1/friend_contract_signatures?contract_id=eq.%1&user_id=eq.%2")
          .arg(kContract, ann);
  // Ann's first hold; from here on both signatures have held_at.
  ASSERT_EQ(as(ann, "PATCH", annSignature, QJsonObject{{"held_at", now}}).json().array().size(), 1);
  // Refusal shows in two ways: the insert gets 403, while the PATCH and DELETE below touch no row
  // and answer with an empty array.
  EXPECT_EQ(as(ann, "POST", "/rest/v1/friend_contract_lines", line).status, 403);
  EXPECT_EQ(as(bo, "PATCH", boSignature, QJsonObject{{"held_at", QJsonValue::Null}}).json().array().size(),
            0);
  EXPECT_EQ(
      as(ann, "DELETE", QStringLiteral("/rest/v1/friend_contracts?id=eq.") + kContract).json().array().size(),
      0);
  EXPECT_EQ(signatureOf(bo, "held_at").toString(), now);
}

TEST_F(RowTriggers, ANewWalletIsVersionOneAndStays) {
  // The client asks for version 99 and must get 1 back, so the number sent is not the one stored.
  const auto made = as(ann, "POST", "/rest/v1/wallets",
                       QJsonObject{{"user_id", ann}, {"balance_cents", 0}, {"sync_version", 99}});
  ASSERT_EQ(made.status, 201);
  EXPECT_EQ(made.json().array().at(0).toObject().value("sync_version").toInteger(), 1);
  EXPECT_EQ(as(ann, "DELETE", QStringLiteral("/rest/v1/wallets?user_id=eq.") + ann).json().array().size(), 0);
  // Counted in the table itself, since an empty answer to the delete alone would not prove that
  // the wallet is still there.
  EXPECT_EQ(backend.tables().rows(QStringLiteral("wallets")).size(), 1u);
}

TEST_F(RowTriggers, AnOldRequestBetweenFriendsLeavesOneFriendship) {
  // The request runs from bo to ann, against the direction of the existing friends row, so
  // accepting it could add a mirrored second one.
  backend.tables().insert(
      QStringLiteral("friend_requests"),
      QJsonObject{{"id", "e0000000-0000-4000-8000-000000000001"}, {"from_user", bo}, {"to_user", ann}});
  const auto accepted = as(ann, "POST", "/rest/v1/rpc/accept_friend_request",
                           QJsonObject{{"request_id", "e0000000-0000-4000-8000-000000000001"}});
  EXPECT_EQ(accepted.status, 204) << accepted.body.toStdString();
  EXPECT_EQ(backend.tables().rows(QStringLiteral("friends")).size(), 1u);
  EXPECT_TRUE(backend.tables().rows(QStringLiteral("friend_requests")).empty());
}

}  // namespace
