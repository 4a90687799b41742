// A hard kill while a large item comes from the code host: the fake host
// trickles the item's file (or its picture) and the child is killed with
// SIGKILL a megabyte into the answer, while an item it filed is not pushed yet. A new child on the same home then pulls again: the
// large item arrives whole, its picture is the repository's bytes (no half
// file taken for the whole), the state file reads back, and the item filed
// before the kill reaches the repository.
#include "SyncChild.h"

#include "ShinglesKit/core/SyncState.h"

#include "fakes/github/FakeCodeHost.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace shingles;

const QString kItemFile = QStringLiteral("shingles/human/big/shingle.json");
const QString kPicture = QStringLiteral("shingles/human/big/shot.png");

QByteArray largeItem() {
  QJsonObject o{{QStringLiteral("id"), QStringLiteral("big")},
                {QStringLiteral("description"), QString(3 * 1024 * 1024, u'x') + QStringLiteral(" and its end")},
                {QStringLiteral("createdAt"), QStringLiteral("2026-01-05T10:00:00Z")},
                {QStringLiteral("updatedAt"), QStringLiteral("2026-01-05T10:00:00Z")}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray largePicture() {
  QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
  for (int i = 0; bytes.size() < 6 * 1024 * 1024; ++i) bytes += QByteArray::number(i * 7919) + ' ';
  return bytes;
}

struct Case {
  const char *name;
  QString route;   // the answer trickled, by the start of its route
  QString filed;   // the item filed and not pushed when the answer comes
};

TEST(ShinglesLargePullUnderKill, TheItemComesAgainWholeAndTheChangeFiledBeforeIsPushed) {
  const QByteArray item = largeItem(), picture = largePicture();
  for (const Case &c : {Case{"item file", QStringLiteral("contents/") + kItemFile, QStringLiteral("kept")},
                        Case{"picture", QString(), QStringLiteral("later")}}) {
    SCOPED_TRACE(c.name);
    fake::FakeCodeHost host;
    ASSERT_TRUE(host.listen());
    host.addRepository();
    host.setContentsSizeLimit(16 * 1024 * 1024);  // a host that serves the item file by the contents API
    host.repository().commit({{kItemFile, item}, {kPicture, picture}}, QStringLiteral("A large item"));
    const QString pictureSha = host.repository().blobSha(kPicture);
    // The picture by its blob id from the tree.
    const QString route = c.route.isEmpty() ? QStringLiteral("git/blobs/") + pictureSha : c.route;
    // Every such answer comes slowly: 64 KiB every 5 ms, a second or so for the whole.
    host.setAnswerHook([route](const fake::CodeHostRequest &r, fake::CodeHostReply &reply) {
      if (r.route.startsWith(route) && reply.status == 200) reply.trickledBy(64 * 1024, 5);
    });
    qputenv("VANTRY_GITHUB_API_URL", host.url().toUtf8());
    QTemporaryDir home;
    const QString statePath = home.filePath(QStringLiteral("shingles-state-pull.json"));
    const QString mediaRoot = home.filePath(QStringLiteral("ShingleMedia"));

    SyncChild first;
    first.start({QStringLiteral("pull"), statePath, mediaRoot}, home.path());
    bool killed = false;
    ASSERT_TRUE(vantry_test::runUntil([&] {
      if (!killed && first.lines.contains(QStringLiteral("applied upsert ") + c.filed)) {
        for (const fake::CodeHostRequest &r : host.log()) {
          if (!r.route.startsWith(route) || r.bodyBytesSent == 0) continue;
          // Half way through the answer.
          if (r.bodyBytesSent < 1024 * 1024) break;
          ::kill(pid_t(first.process.processId()), SIGKILL);
          killed = true;
          break;
        }
      }
      return !first.running();
    }, 120000));
    ASSERT_TRUE(killed) << "the first child ended before the answer came: " << first.lines.join(u' ').toStdString();
    ASSERT_EQ(first.process.exitStatus(), QProcess::CrashExit);
    // The item filed last is pending in the state file.
    const SyncStateFile before = SyncStateStore(statePath).load();
    ASSERT_TRUE(before.records.count(c.filed));
    EXPECT_TRUE(before.records.at(c.filed).dirty);

    const int answersBefore = host.count("GET", route);
    SyncChild again;
    again.start({QStringLiteral("pull"), statePath, mediaRoot}, home.path());
    ASSERT_TRUE(vantry_test::runUntil([&] { return !again.running(); }, 120000));
    ASSERT_EQ(again.process.exitCode(), 0) << again.lines.join(u' ').toStdString();
    ASSERT_TRUE(again.lines.contains(QStringLiteral("synced")));
    // What was cut off is asked for again, not taken from a half-written copy.
    EXPECT_GT(host.count("GET", route), answersBefore);

    const SyncStateFile after = SyncStateStore(statePath).load();
    // Read back as it stands, never set aside as unreadable.
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("*.unreadable-*")}).isEmpty());
    ASSERT_TRUE(after.records.count(QStringLiteral("big")));
    EXPECT_EQ(after.records.at(QStringLiteral("big")).shingle.description.size(), 3 * 1024 * 1024 + 12);
    EXPECT_TRUE(after.records.at(QStringLiteral("big")).shingle.description.endsWith(QStringLiteral(" and its end")));
    for (const auto &[id, r] : after.records) EXPECT_FALSE(r.dirty) << id.toStdString() << " still pending";
    for (const QString &id : {QStringLiteral("kept"), QStringLiteral("later")}) {
      EXPECT_TRUE(host.repository().readFile(QStringLiteral("shingles/human/") + id + QStringLiteral("/shingle.json")).has_value()) << id.toStdString();
      EXPECT_TRUE(host.repository().readFile(QStringLiteral("shingles/human/") + id + QStringLiteral("/k.png")).has_value()) << id.toStdString();
    }

    QString local;
    for (const QString &l : again.lines)
      if (l.startsWith(QStringLiteral("picture ") + kPicture + u' ')) local = l.section(u' ', 2);
    ASSERT_FALSE(local.isEmpty()) << again.lines.join(u' ').toStdString();
    QFile shown(local);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shown.readAll() == picture) << "the picture on disk is not the repository's";
    EXPECT_FALSE(QFile::exists(local + QStringLiteral(".part")));
    qunsetenv("VANTRY_GITHUB_API_URL");
  }
}

}  // namespace
