// The resolver file between a crash and the restart that follows it: what the
// network holds there decides what the filter puts back when it stops.
#include "NamespaceDaemon.h"

#include "SievegateCleanup.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>

namespace sievegate_test {
namespace {

// The cleanup of a killed run kept the filter's file for the restart; in the
// wait someone removes the file, or cuts it empty. Neither is a network's
// settings: the original kept stays the one to restore, and the stop after
// the restart puts it back, byte for byte. A real file written in the wait
// is the network's newer one, and that is what stays.
TEST_F(NamespaceDaemon, AResolverFileRemovedOrEmptiedInTheRestartWaitIsNotTakenForTheOriginal) {
  const QByteArray original = "nameserver 192.0.2.53\nsearch corp.example\n";
  const QByteArray newer = "nameserver 192.0.2.54\nsearch lab.example\n";
  const struct {
    const char *name;
    std::optional<QByteArray> inTheWait;  // none: removed
    QByteArray restored;
  } rows[] = {
      {"removed", std::nullopt, original},
      {"emptied", QByteArray(), original},
      {"a new network's", newer, newer},
  };
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  const QStringList resolver = {QStringLiteral("--resolver"), QStringLiteral("resolvconf"), QStringLiteral("--resolv-conf"),
                                resolvConf};
  writeBlockSet({QStringLiteral("blocked.example")});
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    writeFile(resolvConf, original);
    auto daemon = startDaemon(resolver);
    ASSERT_TRUE(readFile(resolvConf).contains("nameserver 10.13.37.1\n"));
    daemon->signal(SIGKILL);
    ASSERT_TRUE(daemon->waitExit());
    QString out;
    ASSERT_EQ(runInside(QStringList{QStringLiteral("env"), QStringLiteral("SERVICE_RESULT=signal"),
                                    QStringLiteral(SIEVEGATE_BINARY)} +
                            daemonArguments() + resolver + QStringList{QStringLiteral("--cleanup")},
                        &out),
              0)
        << out.toStdString();
    ASSERT_TRUE(readFile(resolvConf).contains("nameserver 10.13.37.1\n")) << "kept for the restart";

    if (row.inTheWait) writeFile(resolvConf, *row.inTheWait);
    else ASSERT_TRUE(QFile::remove(resolvConf));

    daemon = startDaemon(resolver);
    EXPECT_EQ(rcodeFor("blocked.example"), 3);
    stopCleanly(*daemon);
    EXPECT_EQ(readFile(resolvConf), row.restored);
    EXPECT_TRUE(QDir(state_).entryList({QStringLiteral("resolv.conf.saved*")}).isEmpty());
  }
}

// The package removed while the unit waits to restart a killed run: no run
// sees the removal's note, so the removal's own cleanup records the stop as
// the removal, once, and puts the original back.
TEST_F(NamespaceDaemon, ARemovalInTheRestartWaitIsRecordedByItsCleanup) {
  const QByteArray original = "nameserver 192.0.2.53\n";
  const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
  writeFile(resolvConf, original);
  const QStringList resolver = {QStringLiteral("--resolver"), QStringLiteral("resolvconf"), QStringLiteral("--resolv-conf"),
                                resolvConf};
  const QStringList cleanup = QStringList{QStringLiteral(SIEVEGATE_BINARY)} + daemonArguments() + resolver +
                              QStringList{QStringLiteral("--cleanup")};
  auto daemon = startDaemon(resolver);
  daemon->signal(SIGKILL);
  ASSERT_TRUE(daemon->waitExit());
  QString out;
  ASSERT_EQ(runInside(QStringList{QStringLiteral("env"), QStringLiteral("SERVICE_RESULT=signal")} + cleanup, &out), 0)
      << out.toStdString();
  writeFile(dir_.filePath(QStringLiteral("removing")), QByteArray());
  for (int run = 0; run < 2; ++run) ASSERT_EQ(runInside(cleanup, &out), 0) << out.toStdString();
  EXPECT_EQ(readFile(resolvConf), original);
  const QList<QByteArray> rows = readFile(state_ + QStringLiteral("/uptime_events.jsonl")).trimmed().split('\n');
  EXPECT_TRUE(rows.back().contains("\"stopReason\":\"configurationRemoved\"")) << rows.back().toStdString();
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const QByteArray &row) { return row.contains("configurationRemoved"); }), 1);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const QByteArray &row) { return row.contains("providerFailed"); }), 1);
}

}  // namespace
}  // namespace sievegate_test

namespace {

// Whether the cleanup after an exit keeps the resolver for a start that
// follows. A start the unit's condition skipped ends the unit, whatever job
// asked for it: kept, the machine would be left naming a filter that never
// comes back.
TEST(CleanupAfterAnExit, KeepsTheResolverOnlyForAStartThatFollows) {
  const struct {
    const char *result;
    std::optional<QString> job;
    bool follows;
  } rows[] = {
      {"exec-condition", QStringLiteral("restart"), false},
      {"exec-condition", std::nullopt, false},
      {"success", QStringLiteral("restart"), true},
      {"signal", std::nullopt, true},
      {"exit-code", std::nullopt, true},
      {"core-dump", std::nullopt, true},
      {"watchdog", std::nullopt, true},
      {"timeout", std::nullopt, true},
      {"signal", QStringLiteral("stop"), false},
      {"success", std::nullopt, false},
  };
  for (const auto &row : rows)
    EXPECT_EQ(vantry::restartFollows(row.result, row.job), row.follows)
        << row.result << " " << row.job.value_or(QStringLiteral("(no job)")).toStdString();
}

}  // namespace
