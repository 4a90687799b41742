// The local backend program as a person runs it: its options, one server per
// database, and no answered write lost when it is killed at any moment.
#include "BackendHttp.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

namespace {

QString programDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/program test";
}

// The program, started on a free port; its settings read off what it prints.
struct Server {
  QProcess process;
  QString url, anonKey;
  QByteArray output;

  bool start(QStringList extra = {}) {
    process.setProgram(QStringLiteral(LOCAL_BACKEND_PROGRAM));
    process.setArguments(QStringList{"--port", "0", "--data", programDir()} + extra);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
    process.start();
    return vantry_test::runUntil([this] {
             for (const QByteArray &line : output.split('\n')) {
               if (line.startsWith("export VANTRY_BACKEND_URL=")) url = QString::fromUtf8(line.mid(26));
               if (line.startsWith("export VANTRY_BACKEND_ANON_KEY="))
                 anonKey = QString::fromUtf8(line.mid(31));
             }
             return (!url.isEmpty() && !anonKey.isEmpty()) || process.state() == QProcess::NotRunning;
           }) &&
           !anonKey.isEmpty();
  }
  void kill() {
    process.kill();
    process.waitForFinished();
  }
  ~Server() {
    if (process.state() != QProcess::NotRunning) kill();
  }
};

QString demoPassword() {
  QFile f(programDir() + "/demo-password");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

class LocalBackendProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir(programDir()).removeRecursively(); }
  void TearDown() override { QDir(programDir()).removeRecursively(); }
};

TEST_F(LocalBackendProgramTest, HelpSecondInstanceAndTheDemoAccount) {
  QProcess help;
  help.start(QStringLiteral(LOCAL_BACKEND_PROGRAM), {"--help"});
  ASSERT_TRUE(help.waitForFinished());
  EXPECT_EQ(help.exitCode(), 0);
  const QString usage = QString::fromUtf8(help.readAllStandardOutput());
  EXPECT_TRUE(usage.startsWith("Usage: vantry-local-backend")) << usage.toStdString();
  EXPECT_FALSE(QFileInfo::exists(programDir())) << "--help starts nothing";

  Server first;
  ASSERT_TRUE(first.start()) << first.output.toStdString();
  // The password is shown once, kept in a file only its owner reads, and opens the account.
  const QString password = demoPassword();
  ASSERT_EQ(password.size(), 19);
  EXPECT_TRUE(first.output.contains(password.toUtf8()));
  EXPECT_EQ(QFile(programDir() + "/demo-password").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(QFile(programDir() + "/token-signing.key").permissions() & (QFile::ReadGroup | QFile::ReadOther),
            0);
  fake_test::BackendHttp http(first.url, first.anonKey);
  const auto signedIn =
      http.call("POST", "/auth/v1/token?grant_type=password",
                QJsonDocument(QJsonObject{{"email", "demo@vantry.test"}, {"password", password}}).toJson());
  ASSERT_EQ(signedIn->status, 200);

  // A magic link goes to the mail file only, never to the log.
  const auto otp = http.call("POST", "/auth/v1/otp", R"({"email": "demo@vantry.test"})");
  ASSERT_EQ(otp->status, 200);
  ASSERT_TRUE(
      vantry_test::runUntil([&] { return first.output.contains("Mail for demo@vantry.test written to"); }));
  QFile mail(programDir() + "/mail.txt");
  ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
  const QByteArray mailed = mail.readAll();
  const QByteArray code = mailed.mid(mailed.indexOf("code ") + 5, 6);
  EXPECT_FALSE(first.output.contains(code));
  EXPECT_EQ(mail.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  Server second;
  EXPECT_FALSE(second.start());
  EXPECT_EQ(second.process.exitCode(), 3);
  const QString refusal = QString::fromUtf8(second.output);
  EXPECT_TRUE(refusal.contains(QStringLiteral("pid %1, at %2").arg(first.process.processId()).arg(first.url)))
      << refusal.toStdString();

  // A restart keeps the account and its password, and says where the password is.
  first.kill();
  Server again;
  ASSERT_TRUE(again.start({"--developer"}));
  EXPECT_FALSE(again.output.contains(password.toUtf8()));
  EXPECT_TRUE(again.output.contains("demo-password"));
  fake_test::BackendHttp http2(again.url, again.anonKey);
  const auto again2 =
      http2.call("POST", "/auth/v1/token?grant_type=password",
                 QJsonDocument(QJsonObject{{"email", "demo@vantry.test"}, {"password", password}}).toJson());
  ASSERT_EQ(again2->status, 200);
  http2.token = again2->json().object().value("access_token").toString();
  const auto profile = http2.call("GET", "/rest/v1/profiles?select=is_dev");
  EXPECT_EQ(profile->json().array().first().toObject().value("is_dev"), true);
}

// Writes keep coming while the server is killed at a seeded moment, 300 times:
// after each restart every write whose answer was read is there, whole.
TEST_F(LocalBackendProgramTest, KillNineAtAnyMomentLosesNoAnsweredWrite) {
  const quint32 seed = 20261228;
  QRandomGenerator random(seed);
  SCOPED_TRACE(seed);
  QString token, userId;
  std::set<QString> answered;
  int sent = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Server server;
    ASSERT_TRUE(server.start()) << server.output.toStdString();
    fake_test::BackendHttp http(server.url, server.anonKey);
    if (token.isEmpty()) {
      const auto a = http.call(
          "POST", "/auth/v1/token?grant_type=password",
          QJsonDocument(QJsonObject{{"email", "demo@vantry.test"}, {"password", demoPassword()}}).toJson());
      ASSERT_EQ(a->status, 200);
      token = a->json().object().value("access_token").toString();
      userId = a->json().object().value("user").toObject().value("id").toString();
    }
    http.token = token;
    // What the last server answered is all there.
    const auto stored = http.call("GET", "/rest/v1/habit_entries?select=id,amount");
    ASSERT_TRUE(stored && stored->status == 200);
    std::set<QString> present;
    for (const QJsonValue &row : stored->json().array()) {
      const QString id = row.toObject().value("id").toString();
      EXPECT_EQ(row.toObject().value("amount").toInt(), id.section('-', -1).toInt())
          << "a row is half-written";
      present.insert(id);
    }
    for (const QString &id : answered)
      ASSERT_TRUE(present.count(id)) << id.toStdString() << " was answered, then lost";

    // One write after another on a kept-alive connection until the kill. The
    // kill is armed after a seeded number of answers, then lands a seeded few
    // milliseconds later: how many writes a round answers never rests on how
    // fast a loaded machine serves them.
    bool dead = false;
    bool armed = false;
    const int answersBeforeKill = int(random.bounded(4));
    const int killDelayMs = int(random.bounded(12));
    int answeredThisRound = 0;
    const auto arm = [&] {
      armed = true;
      QTimer::singleShot(killDelayMs, [&] {
        server.process.kill();
        dead = true;
      });
    };
    std::function<void()> next = [&] {
      // A UUID, as the table's id column takes; `sent` counts on over the rounds.
      const QString id = QStringLiteral("b6000000-0000-4000-8000-%1").arg(++sent, 12, 10, QLatin1Char('0'));
      const QJsonObject row{{"id", id}, {"user_id", userId}, {"amount", sent}, {"day", "2026-12-28"}};
      http.send("POST", "/rest/v1/habit_entries", QJsonDocument(row).toJson(QJsonDocument::Compact),
                [&, id](std::optional<fake_test::Answer> a) {
                  if (a && a->status == 201) {
                    answered.insert(id);
                    ++answeredThisRound;
                  }
                  if (a && !dead) next();
                  if (!armed && answeredThisRound >= answersBeforeKill) arm();
                });
    };
    next();
    if (answersBeforeKill == 0) arm();
    ASSERT_TRUE(
        vantry_test::runUntil([&] { return dead && server.process.state() == QProcess::NotRunning; }));
  }
  // Most kills cut a write that was under way.
  EXPECT_GT(answered.size(), 100u);
  EXPECT_GT(sent - int(answered.size()), 200);

  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(programDir() + "/backend.sqlite3").constData(), &db), SQLITE_OK);
  sqlite3_stmt *check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

}  // namespace
