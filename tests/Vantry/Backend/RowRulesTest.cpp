// The backend's row rules as the table API applies them to another user's
// rows, through the backend layer's own REST calls.
#include "BackendTestSupport.h"

namespace vantry::testing {
namespace {

// SetUp leaves one habit row of the owner and a session of somebody else. The tests then write
// through the REST calls and look at the stored row directly, because a successful reply alone
// does not say whether anything changed.
class RowRulesTest : public BackendTest {
 protected:
  QString ownerId, rowId;

  // A habit row of another user, then signed in as someone who is not their friend.
  void SetUp() override {
    // The base fixture is set up first, since the next line already uses the server.
    BackendTest::SetUp();
    ownerId = server.addUser(QStringLiteral("owner@vantry.test"), QStringLiteral("secret-1")).id;
    rowId = newUuid();
    // Goes straight into the table, past the row rules, as nobody is signed in yet. The tests
    // compare with these values, streak 3 and "Reading".
    server.tables().insert(QStringLiteral("habits"),
                           QJsonObject{{"id", rowId}, {"user_id", ownerId}, {"template_name", "Reading"}, {"streak", 3}});
    signIn(QStringLiteral("stranger@vantry.test"));
  }
  // Looks into the table and not through the API, so it finds the row whoever is signed in. An
  // empty object means that the row is gone.
  QJsonObject storedRow() {
    for (const QJsonObject &row : server.tables().rows(QStringLiteral("habits")))
      if (row.value("id") == rowId) return row;
    return {};
  }
  QueryItems byId() const { return {{QStringLiteral("id"), QStringLiteral("eq.") + rowId}}; }
};

// All three calls succeed and none has an effect, so each write is followed by a look at the
// stored row.
TEST_F(RowRulesTest, AnotherUsersRowIsNeitherSeenNorChangedNorDeleted) {
  const auto read = await(sharing().get(QStringLiteral("habits"), byId()));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), "[]");

  // As the real backend answers: the filter matches no row the caller may
  // change, which is no error, and the row stays as it was.
  ASSERT_TRUE(await(sharing().patch(QStringLiteral("habits"), byId(), R"({"streak":0})")).ok());
  EXPECT_EQ(storedRow().value("streak").toInt(), 3);
  ASSERT_TRUE(await(sharing().remove(QStringLiteral("habits"), byId())).ok());
  EXPECT_FALSE(storedRow().isEmpty());
  // The PATCH did reach the server, so the unchanged streak is the server's decision.
  EXPECT_EQ(server.requests("PATCH", QStringLiteral("/rest/v1/habits")).size(), 1u);
}

// A POST has no filter that could match nothing, so here the refusal must come back as an error.
TEST_F(RowRulesTest, WritingARowInAnotherUsersNameIsRefused) {
  struct Row {
    const char *name;
    QByteArray method;
    QByteArray body;
    std::optional<QString> prefer;
  };
  const QString myId = server.userByEmail(QStringLiteral("stranger@vantry.test"))->id;
  // A new id under the owner's user id: the row itself names the wrong user.
  const QByteArray theirs = QStringLiteral(R"({"id":"%1","user_id":"%2","template_name":"Run"})")
                                .arg(newUuid(), ownerId)
                                .toUtf8();
  // The reverse case: the body names the caller, which would be fine for a new row, but the id is
  // that of the owner's stored row, and merging would take it over.
  const QByteArray takeOver = QStringLiteral(R"({"id":"%1","user_id":"%2","template_name":"Mine now"})")
                                  .arg(rowId, myId)
                                  .toUtf8();
  const std::vector<Row> rows = {
      {"insert for another user", "POST", theirs, std::nullopt},
      {"upsert over another user's row", "POST", takeOver, QStringLiteral("resolution=merge-duplicates")},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The row count shows a row added, and the name check below shows one overwritten, "Mine now"
    // in place of "Reading". Either could happen without the other.
    const size_t before = server.tables().rows(QStringLiteral("habits")).size();
    const auto written = await(sharing().post(QStringLiteral("habits"), row.body, row.prefer));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().description, QStringLiteral("The server doesn't let this account do that."));
    EXPECT_EQ(server.tables().rows(QStringLiteral("habits")).size(), before);
    EXPECT_EQ(storedRow().value("template_name").toString(), "Reading");
  }
  const auto refused = server.requests("POST", QStringLiteral("/rest/v1/habits"));
  // One request for each case, so a refusal is not sent again.
  ASSERT_EQ(refused.size(), 2u);
}

// The new sign-in replaces the stranger's session from SetUp.
TEST_F(RowRulesTest, TheOwnerMayChangeTheirRowButNotGiveItAway) {
  signIn(QStringLiteral("owner@vantry.test"));
  ASSERT_TRUE(await(sharing().patch(QStringLiteral("habits"), byId(), R"({"streak":4})")).ok());
  EXPECT_EQ(storedRow().value("streak").toInt(), 4);

  // The filter matches this time, but the changed row would belong to another user. That is an
  // error, unlike a patch that matches no row.
  const QString other = server.userByEmail(QStringLiteral("stranger@vantry.test"))->id;
  const auto handedOver =
      await(sharing().patch(QStringLiteral("habits"), byId(), QStringLiteral(R"({"user_id":"%1"})").arg(other).toUtf8()));
  ASSERT_FALSE(handedOver.ok());
  EXPECT_EQ(storedRow().value("user_id").toString(), ownerId);

  ASSERT_TRUE(await(sharing().remove(QStringLiteral("habits"), byId())).ok());
  EXPECT_TRUE(storedRow().isEmpty());
}

}  // namespace
}  // namespace vantry::testing
