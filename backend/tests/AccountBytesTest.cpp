// One account's storage is bounded: every row the API writes counts, as JSON
// text, toward its owner's total, and a write past 256 MiB is refused. The
// count follows inserts, changes and deletes to the byte; the backend's own
// writes count but are never refused; another account is untouched.
#include "SharedCluster.h"

#include <QRegularExpression>

namespace account_bytes_test {

const QString kAnn = QStringLiteral("d0000000-0000-4000-8000-000000000001");
const QString kBo = QStringLiteral("d0000000-0000-4000-8000-000000000002");
const QString kHabit = QStringLiteral("d0000000-0000-4000-8000-0000000000a1");

class AccountBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    static int made = 0;
    db = backend_testing::migratedDatabase(QStringLiteral("account_bytes_%1").arg(++made), &error);
    ASSERT_TRUE(db) << error.toStdString();
    ASSERT_EQ(db->exec(QStringLiteral("insert into auth.users (id, email) values ('%1', 'ann@vantry.test'), "
                                      "('%2', 'bo@vantry.test')")
                           .arg(kAnn, kBo)),
              std::nullopt);
    ASSERT_EQ(db->exec(QStringLiteral(
                  "create function pg_temp.attempt(statement text) returns text language plpgsql as $$ "
                  "begin execute statement; return ''; exception when others then return sqlstate; end $$")),
              std::nullopt);
  }
  // The statement as the user through the API, committed; the error's SQLSTATE, or "" when taken.
  QString asUser(const QString &who, const QString &statement) {
    const QString answer = db->value(
        QStringLiteral("begin; select set_config('request.jwt.claims', '{\"sub\": \"%1\", \"role\": \"authenticated\"}', "
                       "true), set_config('role', 'authenticated', true); select pg_temp.attempt(%2);")
            .arg(who, u'\'' + QString(statement).replace(u'\'', QStringLiteral("''")) + u'\''));
    db->exec(QStringLiteral("commit"));
    return answer;
  }
  qint64 held(const QString &who) {
    return db->value(QStringLiteral("select coalesce((select bytes from private.account_bytes where user_id = '%1'), 0)")
                         .arg(who))
        .toLongLong();
  }
  qint64 habitBytes() {
    return db->value(QStringLiteral("select octet_length(to_jsonb(h)::text) from public.habits h where id = '%1'").arg(kHabit))
        .toLongLong();
  }
  std::unique_ptr<backend_testing::PgConnection> db;
};

TEST_F(AccountBytes, TheCountFollowsEachWriteToTheByte) {
  const qint64 start = held(kAnn), other = held(kBo);
  ASSERT_EQ(asUser(kAnn, QStringLiteral("insert into public.habits (id, user_id, template_name) values ('%1', '%2', 'Run')")
                             .arg(kHabit, kAnn)),
            "");
  const qint64 one = habitBytes();
  EXPECT_EQ(held(kAnn), start + one);
  ASSERT_EQ(asUser(kAnn, QStringLiteral("update public.habits set template_name = repeat('r', 900) where id = '%1'").arg(kHabit)), "");
  EXPECT_EQ(held(kAnn), start + habitBytes());
  EXPECT_GT(habitBytes(), one + 800);
  ASSERT_EQ(asUser(kAnn, QStringLiteral("delete from public.habits where id = '%1'").arg(kHabit)), "");
  EXPECT_EQ(held(kAnn), start);
  EXPECT_EQ(held(kBo), other);
}

TEST_F(AccountBytes, AWritePastTheTotalIsRefusedAndDeletingFreesRoom) {
  ASSERT_EQ(asUser(kAnn, QStringLiteral("insert into public.habits (id, user_id, template_name) values ('%1', '%2', repeat('r', 900))")
                             .arg(kHabit, kAnn)),
            "");
  // Just under the total, as years of rows would leave it.
  ASSERT_EQ(db->exec(QStringLiteral("update private.account_bytes set bytes = 268435456 - 100 where user_id = '%1'").arg(kAnn)),
            std::nullopt);
  const QString another = QStringLiteral("insert into public.habits (user_id, template_name) values ('%1', 'Read')").arg(kAnn);
  EXPECT_EQ(asUser(kAnn, another), "23514");
  EXPECT_EQ(asUser(kAnn, QStringLiteral("update public.habits set template_name = repeat('r', 1500) where id = '%1'").arg(kHabit)),
            "23514")
      << "a row grown past it";
  EXPECT_EQ(asUser(kAnn, QStringLiteral("delete from public.habits where id = '%1'").arg(kHabit)), "");
  EXPECT_EQ(asUser(kAnn, another), "") << "what the deleted row freed";
  EXPECT_EQ(asUser(kBo, QStringLiteral("insert into public.habits (user_id, template_name) values ('%1', 'Read')").arg(kBo)), "")
      << "another account";
  // The backend's own write counts, and is never refused.
  const qint64 before = held(kAnn);
  EXPECT_EQ(db->exec(QStringLiteral("insert into public.habits (user_id, template_name) values ('%1', repeat('b', 500))").arg(kAnn)),
            std::nullopt);
  EXPECT_GT(held(kAnn), before + 500);
}

}  // namespace account_bytes_test
