// The database judges names by tables a migration fills; the local backend
// by ICU itself. The two hold the same data (a newer ICU, or a hand edit of
// the migration, shows here), and judge a set of names alike to the letter:
// refused or not, the key, an "@" in it.
#include "SharedCluster.h"

#include "backend/local/NameKeys.h"

#include <QStringList>

namespace name_data_test {

namespace names = localbackend::names;

// Doubles each single quote, so O'Neil becomes 'O''Neil' and stays one SQL literal. A null QString
// comes out as '', the empty text, not as SQL null.
QString sqlText(const QString &s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// A failure here is recorded but does not end the test, so each caller must check the pointer
// before using it.
std::unique_ptr<backend_testing::PgConnection> database(const char *name) {
  QString error;
  auto db = backend_testing::migratedDatabase(QLatin1String(name), &error);
  EXPECT_TRUE(db) << error.toStdString();
  return db;
}

// One string per row in the query's own order, cells joined by "|", as in "65|90|Latn|t". An SQL
// null reads as "null", which keeps it apart from an empty cell.
QStringList rows(backend_testing::PgConnection &db, const QString &query) {
  QStringList out;
  for (const auto &row : db.query(query)) {
    QStringList cells;
    for (const auto &cell : row) cells << cell.value_or(QStringLiteral("null"));
    out << cells.join(u'|');
  }
  return out;
}

TEST(NameData, TheDatabaseHoldsTheDataTheLocalBackendReads) {
  auto db = database("name_data");
  ASSERT_TRUE(db);
  QStringList chars, scripts, prototypes;
  // The casts make arg() write a code point as a decimal number, U+0041 as 65, the way the integer
  // columns read back.
  for (const names::CharRange &r : names::charRanges())
    chars << QStringLiteral("%1|%2|%3").arg(r.kind).arg(uint(r.low)).arg(uint(r.high));
  for (const names::ScriptRange &r : names::scriptRanges())
    scripts << QStringLiteral("%1|%2|%3|%4").arg(uint(r.low)).arg(uint(r.high)).arg(r.script,
                                                                                    r.recommended ? "t" : "f");
  // The skeleton is filled in last, so a percent sign in it cannot be taken for a place marker.
  for (const names::Prototype &p : names::prototypes())
    prototypes << QStringLiteral("%1|%2").arg(uint(p.codePoint)).arg(p.skeleton);
  // Both lists are sorted here as text, by one rule, so neither the table's row order nor the
  // database's collation matters. Duplicates still count.
  QStringList stored = rows(*db, QStringLiteral("select kind, low, high from private.name_chars"));
  stored.sort();
  chars.sort();
  EXPECT_EQ(stored, chars);
  // Compared in order, unlike the characters: the local ranges must already ascend by their low
  // end, and the prototypes below by code point.
  EXPECT_EQ(rows(*db, QStringLiteral("select low, high, script, recommended from private.name_scripts order by low")),
            scripts);
  EXPECT_EQ(rows(*db, QStringLiteral("select code_point, skeleton from private.name_prototypes order by code_point")),
            prototypes);
}

TEST(NameData, BothBackendsJudgeEachNameAlike) {
  auto db = database("name_judgements");
  ASSERT_TRUE(db);
  // The last sample is a null string, which both sides must judge as an empty name.
  const QStringList samples{
      QStringLiteral("Vantry"), QString::fromUtf8("ꓦantry"), QString::fromUtf8("ꓦꓮꓠꓔꓣꓬ"),
      QString::fromUtf8("Vⲁntry"), QString::fromUtf8("🅥antry"), QStringLiteral("Vantry\u0307"),
      QStringLiteral("Van\u034ftry"), QStringLiteral("Vantry\ufe0f"), QStringLiteral("\u202eyrtnaV"),
      QString::fromUtf8("boⓐx.test"), QString::fromUtf8("bo＠x.test"), QString::fromUtf8("Аня"),
      QString::fromUtf8("Ελένη"), QString::fromUtf8("José Müller"), QStringLiteral("Ana \u2764\ufe0f"),
      QString::fromUtf8("👨\u200d👩\u200d👧"), QString::fromUtf8("🏴\U000e0067\U000e0062\U000e0065\U000e006e\U000e0067\U000e007f"),
      QStringLiteral("\u200d"), QString::fromUtf8("山田 Kenji"), QString::fromUtf8("Dmitrіy"),
      QStringLiteral("ann@x.test"), QString()};
  for (const QString &name : samples) {
    SCOPED_TRACE(name.toStdString());
    const names::NameVerdict local = names::judgeName(name);
    const QStringList postgres =
        rows(*db, QStringLiteral("select refused, key, has_at from private.judge_name(%1)").arg(sqlText(name)));
    ASSERT_EQ(postgres.size(), 1);
    // A null key from the database would read "null" and fail against an empty local key.
    EXPECT_EQ(postgres.first().toStdString(), QStringLiteral("%1|%2|%3")
                                                  .arg(local.refused ? "t" : "f", local.key, local.hasAt ? "t" : "f")
                                                  .toStdString());
    // The key is also compared through its own function, for refused names too.
    EXPECT_EQ(db->value(QStringLiteral("select private.name_key(%1)").arg(sqlText(name))).toStdString(),
              names::nameKey(name).toStdString());
  }
}

}  // namespace name_data_test
