// Saving survives a hard kill: a child keeps saving the habit list, the entry
// log, the completion history and a defaults suite and is killed with SIGKILL
// after a seeded random number of reported writes. After each kill every file
// must read back whole and hold at least what the child reported written.
// VANTRY_KILL_ROUNDS and VANTRY_KILL_SEED set the run (bench/kill_stores.sh
// runs 1,000 kills).
#include "Habits/HabitEntryLog.h"
#include "Habits/LocalHabitStore.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include "support/Waits.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>

namespace vantry::testing {
namespace {

const QString kUser = QStringLiteral("kill-test-user");

// The JSON file as it is on disk; nothing when it is missing; an error when it
// does not parse (a torn or half-written file).
struct FileRead {
  bool exists = false;
  bool whole = false;
  QJsonDocument document;
};
FileRead readRaw(const QString &path) {
  FileRead r;
  const auto bytes = platform::DocumentStore::readBytes(path, platform::store_limits::habitEntries);
  if (!bytes) return r;
  r.exists = true;
  QJsonParseError error;
  r.document = QJsonDocument::fromJson(*bytes, &error);
  r.whole = error.error == QJsonParseError::NoError && r.document.isObject();
  return r;
}

// Highest round per store the child reported finished, and the day key of the
// last history round.
struct Reported {
  std::map<QString, qint64> round;
  QString historyDay;
  int lines = 0;
};

struct Figures {
  int kills = 0;
  int corrupt = 0;
  int lost = 0;
  int temporaries = 0;  // left by a kill, found before the next start
  int remaining = 0;    // still there after it
};

// "<name>.XXXXXX": a save's temporary file.
int temporaryFiles() {
  static const QRegularExpression name(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
  int count = 0;
  for (const QString &dir : {platform::Paths::documentsDir(), platform::Paths::configDir()})
    for (const QString &entry : QDir(dir).entryList(QDir::Files | QDir::Hidden))
      if (name.match(entry).hasMatch()) ++count;
  return count;
}

qint64 envNumber(const char *name, qint64 fallback) {
  bool ok = false;
  const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
  return ok ? v : fallback;
}

TEST(StoresUnderKill, EveryFileReadsBackWholeAndNothingReportedIsLost) {
  const int rounds = int(envNumber("VANTRY_KILL_ROUNDS", 12));
  const quint64 seed = quint64(envNumber("VANTRY_KILL_SEED", qint64(QRandomGenerator::system()->generate())));
  SCOPED_TRACE(::testing::Message() << "VANTRY_KILL_SEED=" << seed);
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> writesBeforeKill(1, 40);

  const QString habitsPath = platform::Paths::documentPath(QString::fromLatin1(LocalHabitStore::kFileName));
  const QString entriesPath = platform::Paths::documentPath(QString::fromLatin1(HabitEntryLog::kFileName));
  const QString historyPath = platform::Paths::documentPath(QStringLiteral("habit_completion_days.json"));
  const QString suitePath = platform::Paths::defaultsFile(QStringLiteral("kill-test"));
  Figures figures;

  for (int round = 0; round < rounds; ++round) {
    // A fresh start now and then keeps the growing entry log small.
    if (round % 25 == 0) {
      QDir(platform::Paths::documentsDir()).removeRecursively();
      QFile::remove(suitePath);
    }
    const int target = writesBeforeKill(random);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Reported reported;
    QByteArray pending;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
      pending += child.readAllStandardOutput();
      qsizetype nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        const QStringList parts = QString::fromUtf8(pending.left(nl)).split(u' ', Qt::SkipEmptyParts);
        pending.remove(0, nl + 1);
        if (parts.size() < 2) continue;
        reported.round[parts[0]] = parts[1].toLongLong();
        if (parts[0] == u"history" && parts.size() > 2) reported.historyDay = parts[2];
        ++reported.lines;
        if (reported.lines == target) ::kill(pid_t(child.processId()), SIGKILL);
      }
    });
    child.start(QStringLiteral(STORE_WRITER), {kUser});
    ASSERT_TRUE(vantry_test::runUntil([&] { return child.state() == QProcess::NotRunning; }, 120000))
        << "round " << round;
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended by itself in round " << round;
    ++figures.kills;

    bool corrupt = false, lost = false;
    // Whole files only: the old version or the new, never a torn one, and
    // nothing moved aside as unreadable.
    for (const QString &path : {habitsPath, entriesPath, historyPath, suitePath}) {
      const FileRead r = readRaw(path);
      if (r.exists && !r.whole) corrupt = true;
    }
    for (const QString &dir : {platform::Paths::documentsDir(), platform::Paths::configDir()})
      if (!QDir(dir).entryList({QStringLiteral("*.unreadable-*")}).isEmpty()) corrupt = true;

    const auto reportedRound = [&](const char *store) {
      const auto it = reported.round.find(QString::fromLatin1(store));
      return it == reported.round.end() ? qint64(0) : it->second;
    };
    const QJsonObject habits = readRaw(habitsPath).document.object();
    const QJsonArray habitList = habits.value(kUser).toArray();
    if (reportedRound("habits") > 0 &&
        (habitList.isEmpty() || habitList.first().toObject().value("streak").toInteger() < reportedRound("habits")))
      lost = true;
    double entryTotal = 0;
    for (const QJsonValue &e : readRaw(entriesPath).document.object().value(kUser).toObject().value("entries").toArray())
      entryTotal += e.toObject().value("amount").toDouble();
    if (entryTotal < double(reportedRound("entries"))) lost = true;
    if (!reported.historyDay.isEmpty()) {
      const QByteArray days = QJsonDocument(readRaw(historyPath).document.object().value(kUser).toArray()).toJson();
      if (!days.contains(reported.historyDay.toUtf8())) lost = true;
    }
    if (platform::UserDefaults(suitePath).integer("counter") < reportedRound("defaults")) lost = true;

    // The next start removes what the kill left mid-save.
    figures.temporaries += temporaryFiles();
    platform::DocumentStore::tidyFolders(platform::Paths::appFolders());
    const int remaining = temporaryFiles();
    figures.remaining += remaining;
    EXPECT_EQ(remaining, 0) << "round " << round << ": a temporary file survived the next start";

    figures.corrupt += corrupt ? 1 : 0;
    figures.lost += lost ? 1 : 0;
    EXPECT_FALSE(corrupt) << "round " << round << ": a file did not read back whole";
    EXPECT_FALSE(lost) << "round " << round << ": a write reported finished is missing";
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("kills %d corrupt %d lost %d temporaries %d left-after-start %d seed %llu\n", figures.kills,
              figures.corrupt, figures.lost, figures.temporaries, figures.remaining,
              static_cast<unsigned long long>(seed));
}

}  // namespace
}  // namespace vantry::testing
