// The fake code host checked against git itself: the ids it hands out, the
// trees it lists and the branch moves it makes are read back with `git` run
// here, not through the fake's own repository class.
#include "fakes/github/FakeCodeHost.h"
#include "support/ServedProcess.h"
#include "support/Waits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using fake::CodeHostReply;
using fake::FakeCodeHost;

// One response as it came over the wire, split by call(). The body is kept as raw bytes and parsed
// again on every object() or array() call, so a test can check either the exact bytes or the JSON.
struct Answer {
  int status = 0;  // 0: the connection closed without an answer
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  // Header names match without regard to case, and the first match wins. An absent header and one
  // with an empty value both give an empty array, so a test that needs the header present must
  // check that it is not empty.
  QByteArray header(const QByteArray &name) const {
    for (const auto &[n, v] : headers)
      if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
  }
  // A body that is not JSON, or whose top level is an array, gives an empty object here instead of
  // an error, and array() does the same the other way round. Lookups then yield empty strings,
  // false or zero, which is why tests check the status or a non-empty value as well.
  QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
  QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

// git run here, on the fake's bare repository.
QString git(const QString &dir, const QStringList &args, const QByteArray &input = {}) {
  // System and user configuration are switched off, so settings on the developer's machine cannot
  // change what git prints. A non-zero exit gives a marker text that can never equal an object id,
  // and trimming drops the final newline, so several lines of output compare equal to lines joined
  // with '\n'.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
  env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("git"), QStringList{QStringLiteral("--git-dir=") + dir} + args);
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(-1);
  return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QStringLiteral("<git failed>");
}

// Computes the id without a repository and without storing anything, so a test can name the blob
// it expects before the host has it. It also supplies well-formed ids that match nothing, such as
// that of "old" for a stale sha.
QString gitBlobId(const QByteArray &bytes) {
  QProcess p;
  p.start(QStringLiteral("git"), {QStringLiteral("hash-object"), QStringLiteral("--stdin")});
  p.write(bytes);
  // hash-object --stdin reads until end of input, so the channel has to be closed. Without this,
  // git would keep waiting, and the wait below, which has no timeout, would never return.
  p.closeWriteChannel();
  p.waitForFinished(-1);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// GoogleTest builds a new fixture for each test, so each one starts with its own host and its own
// empty repository. Tests that need content call seed() themselves, which leaves the empty state
// open to testing.
class FakeCodeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is frozen before the host starts listening, so time moves only when a test
    // advances it. The rate limit checks depend on this, because they compare reset times to the
    // exact second.
    platform::Clock::setFixed(platform::Date::fromUnixSeconds(1767000000));
    // A fatal failure here skips the test body, so no test talks to a host that has no port.
    ASSERT_TRUE(host.listen());
    dir = host.repository().dir();
  }
  // The clock is shared by the whole process, not owned by the fixture. GoogleTest runs this even
  // after a failed ASSERT in the test body, so a fixed time does not leak into the next test.
  void TearDown() override { platform::Clock::useSystem(); }

  // One request on its own connection, read until the server closes it.
  Answer call(const QByteArray &method, const QString &route, const QJsonObject &body = {}, QList<QPair<QByteArray, QByteArray>> extra = {},
              const QByteArray &token = FakeCodeHost::kDefaultToken, quint16 port = 0) {
    QTcpSocket socket;
    // Port 0 stands for the fixture's own host. A real port sends the same request to another
    // server, as the test of the separate program does.
    socket.connectToHost(QStringLiteral("127.0.0.1"), port ? port : host.port());
    EXPECT_TRUE(vantry_test::runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // An empty object means no body at all: no Content-Type is sent and Content-Length is 0. A
    // literal "{}" therefore cannot be sent through this helper.
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The request is written by hand and the route goes in as given, with no escaping or
    // normalising. That is how "shingles/../x" reaches the host with its dots intact; a route that
    // needs percent-encoding must arrive here already encoded.
    QByteArray head = method + " /repos/" + FakeCodeHost::kDefaultRepo + "/" + route.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    head += "Authorization: Bearer " + token + "\r\nX-GitHub-Api-Version: 2022-11-28\r\n";
    // The default Accept header is left out when the caller brings one, so the blob test can ask
    // for raw bytes without sending two. The name is compared exactly, so callers must spell it
    // "Accept".
    if (std::none_of(extra.begin(), extra.end(), [](const auto &h) { return h.first == "Accept"; }))
      head += "Accept: application/vnd.github+json\r\n";
    for (const auto &[n, v] : extra) head += n + ": " + v + "\r\n";
    if (!payload.isEmpty()) head += "Content-Type: application/json\r\n";
    // Asking the server to close makes the closed connection the end of the answer. The read below
    // then needs no declared length, and the same code handles dropped, undeclared and trickled
    // answers.
    head += "Content-Length: " + QByteArray::number(payload.size()) + "\r\nConnection: close\r\n\r\n";
    socket.write(head + payload);
    QByteArray raw;
    // Bytes are collected on each poll, and the wait ends only when the socket is fully
    // disconnected. An answer that arrives in many pieces is therefore put together whole before
    // it is parsed.
    EXPECT_TRUE(vantry_test::runUntil([&] {
      raw += socket.readAll();
      return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    raw += socket.readAll();
    Answer a;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    // Without a complete header block the answer keeps status 0, even if some bytes came in. Tests
    // of dropped and lost replies rely on that value.
    if (end < 0) return a;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // The status is the second word of the first line: "HTTP/1.1 404 Not Found" gives 404. A line
    // without a second word gives 0 instead of failing.
    a.status = lines[0].split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      // Only the first colon separates name from value, so values may contain colons themselves.
      // Splitting at '\n' leaves a '\r' on each line, which trimming removes, and lines without a
      // name are skipped.
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) a.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // The 4 skips the "\\r\\n\\r\\n" that ends the headers. The rest is taken as it is, with no
    // decoding of any transfer encoding.
    a.body = raw.mid(end + 4);
    return a;
  }

  // Both helpers ask git afresh on each call, so their result depends on when they run. A test
  // that needs the state before a change has to store it first, as many do with `start`.
  QString head() { return git(dir, {QStringLiteral("rev-parse"), QStringLiteral("refs/heads/main")}); }
  QString blobAt(const QString &path) { return git(dir, {QStringLiteral("rev-parse"), QStringLiteral("main:") + path}); }

  void seed() {
    // Four files in nested folders make nine nodes in a recursive listing: four blobs and five
    // trees. The PNG bytes need their explicit length of 10 because the ninth is a NUL; built from
    // the bare literal, the array would stop after 8.
    host.repository().commit(fake::FileChanges{{QStringLiteral("shingles/agent/a1/shingle.json"), R"({"id":"a1"})"},
                                                           {QStringLiteral("shingles/agent/a1/shot.png"), QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10)},
                                                           {QStringLiteral("shingles/human/h1/shingle.json"), R"({"id":"h1"})"},
                                                           {QStringLiteral("README.md"), "items\n"}},
                             QStringLiteral("Seed"));
  }

  FakeCodeHost host;
  QString dir;
};

TEST_F(FakeCodeHostTest, TreeListsWhatGitListsWithAnETagThatAnswers304UntilTheBranchMoves) {
  seed();
  const Answer tree = call("GET", QStringLiteral("git/trees/main?recursive=1"));
  ASSERT_EQ(tree.status, 200);
  EXPECT_FALSE(tree.object().value(QStringLiteral("truncated")).toBool());
  // The top-level sha is the id of the root tree, not of the commit, hence the ^{tree} that peels
  // the commit to its tree.
  EXPECT_EQ(tree.object().value(QStringLiteral("sha")).toString(), git(dir, {QStringLiteral("rev-parse"), QStringLiteral("main^{tree}")}));
  // Every node, in git's order: "<type> <sha>\t<path>".
  QStringList listed;
  for (const QJsonValue &v : tree.object().value(QStringLiteral("tree")).toArray()) {
    const QJsonObject o = v.toObject();
    // Builds the same line that `git ls-tree` prints, mode included, so one comparison covers the
    // mode, type, id, path and order of every node. The -t below makes git list the subtrees too,
    // as the host does.
    listed << o[QStringLiteral("mode")].toString() + QLatin1Char(' ') + o[QStringLiteral("type")].toString() + QLatin1Char(' ') +
                  o[QStringLiteral("sha")].toString() + QLatin1Char('\t') + o[QStringLiteral("path")].toString();
  }
  EXPECT_EQ(listed.join(QLatin1Char('\n')),
            git(dir, {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("main")}));
  EXPECT_EQ(blobAt(QStringLiteral("shingles/agent/a1/shot.png")), gitBlobId(QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10)));

  const QByteArray etag = tree.header("ETag");
  ASSERT_FALSE(etag.isEmpty());
  // Taken after the first, billed request, so any later difference comes from the conditional
  // requests alone. The commit made further down goes straight to the repository and costs
  // nothing, which leaves exactly one unit for the 200 that follows it.
  const int before = host.rateRemaining();
  const Answer again = call("GET", QStringLiteral("git/trees/main?recursive=1"), {}, {{"If-None-Match", etag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.isEmpty());
  EXPECT_EQ(host.rateRemaining(), before) << "a 304 is free";
  EXPECT_EQ(again.header("X-RateLimit-Remaining"), QByteArray::number(before));

  host.repository().commit({{QStringLiteral("shingles/human/h2/shingle.json"), QByteArray(R"({"id":"h2"})")}});
  const Answer moved = call("GET", QStringLiteral("git/trees/main?recursive=1"), {}, {{"If-None-Match", etag}});
  EXPECT_EQ(moved.status, 200);
  EXPECT_NE(moved.header("ETag"), etag);
  EXPECT_EQ(host.rateRemaining(), before - 1);

  // The tree of a commit id is the same answer as the branch's.
  EXPECT_EQ(call("GET", QStringLiteral("git/trees/") + head() + QStringLiteral("?recursive=1")).body, moved.body);
  // Once the repository has commits, an unknown name is a 404. The same route answers 409 while
  // there are none.
  EXPECT_EQ(call("GET", QStringLiteral("git/trees/nosuch?recursive=1")).status, 404);
}

TEST_F(FakeCodeHostTest, ContentsReadsGiveGitsBlobIdsAndBytesAndListDirectories) {
  seed();
  const Answer file = call("GET", QStringLiteral("contents/shingles/agent/a1/shot.png?ref=main"));
  ASSERT_EQ(file.status, 200);
  const QString content = file.object().value(QStringLiteral("content")).toString();
  // Ten bytes encode to only 16 base64 characters, so a line break is expected even when the
  // content fits on one line. Clients have to cope with it; fromBase64 does so by skipping
  // characters outside the alphabet.
  EXPECT_TRUE(content.contains(QLatin1Char('\n'))) << "base64 in lines, as the service sends it";
  EXPECT_EQ(QByteArray::fromBase64(content.toLatin1()), QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10));
  EXPECT_EQ(file.object().value(QStringLiteral("sha")).toString(), blobAt(QStringLiteral("shingles/agent/a1/shot.png")));
  EXPECT_EQ(call("GET", QStringLiteral("contents/shingles/agent/a1/shot.png?ref=main"), {}, {{"If-None-Match", file.header("ETag")}}).status, 304);

  const Answer dir1 = call("GET", QStringLiteral("contents/shingles/agent/a1?ref=main"));
  ASSERT_EQ(dir1.status, 200);
  QStringList items;
  // A directory is answered with an array, in git's order, and blobs have the type "file" here,
  // not "blob". Subfolders likewise appear as "dir", as the next check shows.
  for (const QJsonValue &v : dir1.array())
    items << v[QStringLiteral("type")].toString() + QLatin1Char(' ') + v[QStringLiteral("path")].toString() + QLatin1Char(' ') +
                 v[QStringLiteral("sha")].toString();
  EXPECT_EQ(items, (QStringList{QStringLiteral("file shingles/agent/a1/shingle.json ") + blobAt(QStringLiteral("shingles/agent/a1/shingle.json")),
                                QStringLiteral("file shingles/agent/a1/shot.png ") + blobAt(QStringLiteral("shingles/agent/a1/shot.png"))}));
  const Answer top = call("GET", QStringLiteral("contents/shingles?ref=main"));
  EXPECT_EQ(top.array().at(0)[QStringLiteral("type")].toString(), QStringLiteral("dir"));

  EXPECT_EQ(call("GET", QStringLiteral("contents/shingles/agent/gone/shingle.json?ref=main")).status, 404);
  EXPECT_EQ(call("GET", QStringLiteral("contents/README.md?ref=nosuch")).status, 404);

  // A checkout holds what the contents API serves.
  const QString checkout = QDir::homePath() + QStringLiteral("/checkout");
  ASSERT_TRUE(host.repository().cloneTo(checkout));
  QFile cloned(checkout + QStringLiteral("/shingles/agent/a1/shot.png"));
  ASSERT_TRUE(cloned.open(QIODevice::ReadOnly));
  EXPECT_EQ(cloned.readAll(), QByteArray::fromBase64(content.toLatin1()));

  // Above the size limit the bytes come from the blob API only, raw when asked so.
  host.setContentsSizeLimit(4);
  const Answer large = call("GET", QStringLiteral("contents/shingles/agent/a1/shot.png?ref=main"));
  // This comparison would also pass if the field were missing, since a missing value reads as an
  // empty string. The encoding "none" on the next line is what proves the host gave its answer for
  // large files: 10 bytes against a limit of 4.
  EXPECT_EQ(large.object().value(QStringLiteral("content")).toString(), QString());
  EXPECT_EQ(large.object().value(QStringLiteral("encoding")).toString(), QStringLiteral("none"));
  // The sha is still present when the content is held back, and it is what lets a client go on to
  // the blob route.
  const QString sha = large.object().value(QStringLiteral("sha")).toString();
  const Answer raw = call("GET", QStringLiteral("git/blobs/") + sha, {}, {{"Accept", "application/vnd.github.raw"}});
  EXPECT_EQ(raw.body, QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10));
  EXPECT_EQ(QByteArray::fromBase64(call("GET", QStringLiteral("git/blobs/") + sha).object()[QStringLiteral("content")].toString().toLatin1()), raw.body);
  // A well-formed id of 40 digits that names no stored object, so this tests a missing blob and
  // not a malformed request.
  EXPECT_EQ(call("GET", QStringLiteral("git/blobs/0123456789012345678901234567890123456789")).status, 404);
}

TEST_F(FakeCodeHostTest, ContentsWritesCommitOnceAndAnswer409Or422FromTheRepository) {
  seed();
  const QString item = QStringLiteral("shingles/agent/a1/shingle.json");
  const QString current = blobAt(item);
  const auto put = [&](const QString &path, const QByteArray &bytes, const QString &sha) {
    QJsonObject body{{QStringLiteral("message"), QStringLiteral("Update ") + path},
                     {QStringLiteral("content"), QString::fromLatin1(bytes.toBase64())},
                     {QStringLiteral("branch"), QStringLiteral("main")}};
    // The field is left out when there is no sha, because a create sends none and an update must
    // name the blob it replaces. The delete helper below differs: it sends the field in every
    // case, even when empty.
    if (!sha.isEmpty()) body.insert(QStringLiteral("sha"), sha);
    return call("PUT", QStringLiteral("contents/") + path, body);
  };
  const auto del = [&](const QString &path, const QString &sha) {
    return call("DELETE", QStringLiteral("contents/") + path,
                {{QStringLiteral("message"), QStringLiteral("Delete ") + path}, {QStringLiteral("sha"), sha}, {QStringLiteral("branch"), QStringLiteral("main")}});
  };
  // Refusals leave the branch where it was.
  struct Refused {
    const char *what;
    Answer answer;
    int status;
  };
  // Must be read before the array below is built. Its initialisers send the requests, in the order
  // written, so by the time the loop starts all of them have already reached the host.
  const QString start = head();
  // A stale sha is refused with 422 on a write but with 409 on a delete, and a path that collides
  // with an existing file or folder gives 409. `current` is a real blob id, used here for paths it
  // does not belong to.
  const Refused refused[] = {
      {"an existing file without sha", put(item, "{}", {}), 422},
      {"a stale sha", put(item, "{}", gitBlobId("old")), 422},
      {"a sha for a file that is not there", put(QStringLiteral("shingles/agent/new/shingle.json"), "{}", current), 422},
      {"a directory's path", put(QStringLiteral("shingles/agent/a1"), "{}", {}), 409},
      {"a path under a file", put(QStringLiteral("README.md/x"), "{}", {}), 409},
      {"a malformed path", put(QStringLiteral("shingles/../x"), "{}", {}), 422},
      {"a delete with a stale sha", del(item, gitBlobId("old")), 409},
      {"a delete without sha", del(item, {}), 422},
      {"a delete of a missing file", del(QStringLiteral("shingles/agent/zz/shingle.json"), current), 404},
  };
  for (const Refused &r : refused) {
    EXPECT_EQ(r.answer.status, r.status) << r.what << ": " << r.answer.body.constData();
    EXPECT_FALSE(r.answer.object().value(QStringLiteral("message")).toString().isEmpty()) << r.what;
  }
  EXPECT_EQ(head(), start);

  const Answer created = put(QStringLiteral("shingles/human/h9/shingle.json"), R"({"id":"h9"})", {});
  EXPECT_EQ(created.status, 201);
  EXPECT_EQ(created.object()[QStringLiteral("content")][QStringLiteral("sha")].toString(), gitBlobId(R"({"id":"h9"})"));
  EXPECT_EQ(blobAt(QStringLiteral("shingles/human/h9/shingle.json")), gitBlobId(R"({"id":"h9"})"));
  EXPECT_EQ(git(dir, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}), QStringLiteral("Update shingles/human/h9/shingle.json"));
  // The parent of the new tip is the old tip, so the write added neither a second commit nor
  // rewrote history.
  EXPECT_EQ(git(dir, {QStringLiteral("rev-parse"), QStringLiteral("main~1")}), start) << "one commit per write";

  // `current` was read before the previous write and is still accepted, because the sha is checked
  // against the blob at this path and not against the branch tip. A commit to another file does
  // not make it stale.
  const Answer updated = put(item, R"({"id":"a1","description":"x"})", current);
  EXPECT_EQ(updated.status, 200);
  EXPECT_EQ(blobAt(item), gitBlobId(R"({"id":"a1","description":"x"})"));
  EXPECT_EQ(updated.object()[QStringLiteral("commit")][QStringLiteral("sha")].toString(), head());

  // The id is read again because the update above replaced the blob; passing `current` here would
  // be refused as stale.
  EXPECT_EQ(del(item, blobAt(item)).status, 200);
  EXPECT_EQ(git(dir, {QStringLiteral("ls-tree"), QStringLiteral("--name-only"), QStringLiteral("main"), QStringLiteral("shingles/agent/a1/")}),
            QStringLiteral("shingles/agent/a1/shot.png"));
}

TEST_F(FakeCodeHostTest, GitDataMoveLandsInOneCommitAndARefUpdateThatIsNoFastForwardIsRefused) {
  seed();
  const QString start = head();
  const Answer ref = call("GET", QStringLiteral("git/ref/heads/main"));
  EXPECT_EQ(ref.object()[QStringLiteral("object")][QStringLiteral("sha")].toString(), start);
  const Answer commit = call("GET", QStringLiteral("git/commits/") + start);
  const QString baseTree = commit.object()[QStringLiteral("tree")][QStringLiteral("sha")].toString();
  EXPECT_EQ(baseTree, git(dir, {QStringLiteral("rev-parse"), start + QStringLiteral("^{tree}")}));

  const QString shot = blobAt(QStringLiteral("shingles/agent/a1/shot.png"));
  // Git has no move operation, so moving two files takes four entries: two that add the new paths
  // and two whose null sha removes the old ones. The JSON file is given as inline content, while
  // the image reuses its existing blob id, so its bytes are never sent again.
  const QJsonArray entries{
      QJsonObject{{QStringLiteral("path"), QStringLiteral("shingles/done/a1/shingle.json")}, {QStringLiteral("mode"), QStringLiteral("100644")},
                  {QStringLiteral("type"), QStringLiteral("blob")}, {QStringLiteral("content"), QStringLiteral(R"({"id":"a1"})")}},
      QJsonObject{{QStringLiteral("path"), QStringLiteral("shingles/done/a1/shot.png")}, {QStringLiteral("mode"), QStringLiteral("100644")},
                  {QStringLiteral("type"), QStringLiteral("blob")}, {QStringLiteral("sha"), shot}},
      QJsonObject{{QStringLiteral("path"), QStringLiteral("shingles/agent/a1/shingle.json")}, {QStringLiteral("mode"), QStringLiteral("100644")},
                  {QStringLiteral("type"), QStringLiteral("blob")}, {QStringLiteral("sha"), QJsonValue::Null}},
      QJsonObject{{QStringLiteral("path"), QStringLiteral("shingles/agent/a1/shot.png")}, {QStringLiteral("mode"), QStringLiteral("100644")},
                  {QStringLiteral("type"), QStringLiteral("blob")}, {QStringLiteral("sha"), QJsonValue::Null}}};
  // Paths not named in the entries are carried over from base_tree. That is why h1 is still in the
  // listing below, while agent/ is gone: git keeps no empty folders.
  const Answer tree = call("POST", QStringLiteral("git/trees"), {{QStringLiteral("base_tree"), baseTree}, {QStringLiteral("tree"), entries}});
  ASSERT_EQ(tree.status, 201) << tree.body.constData();
  const QString newTree = tree.object()[QStringLiteral("sha")].toString();
  EXPECT_EQ(git(dir, {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"), newTree, QStringLiteral("shingles")}),
            QStringLiteral("shingles/done/a1/shingle.json\nshingles/done/a1/shot.png\nshingles/human/h1/shingle.json"));
  EXPECT_EQ(git(dir, {QStringLiteral("rev-parse"), newTree + QStringLiteral(":shingles/done/a1/shot.png")}), shot);

  const QString message = QStringLiteral("Move a1: agent/ → done/");
  const Answer made = call("POST", QStringLiteral("git/commits"),
                           {{QStringLiteral("message"), message}, {QStringLiteral("tree"), newTree}, {QStringLiteral("parents"), QJsonArray{start}}});
  ASSERT_EQ(made.status, 201);
  const QString moveCommit = made.object()[QStringLiteral("sha")].toString();
  // Prints the parents, the tree and the subject, so one comparison shows a single parent, the
  // right tree and a message whose non-ASCII arrow survived the trip.
  EXPECT_EQ(git(dir, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%P %T %s"), moveCommit}),
            start + QLatin1Char(' ') + newTree + QLatin1Char(' ') + message);
  EXPECT_EQ(head(), start) << "nothing on the branch before the ref moves";
  const QJsonObject shown = call("GET", QStringLiteral("git/commits/") + moveCommit).object();
  EXPECT_EQ(shown[QStringLiteral("message")].toString(), message);
  EXPECT_EQ(shown[QStringLiteral("parents")].toArray().at(0)[QStringLiteral("sha")].toString(), start);
  EXPECT_EQ(shown[QStringLiteral("tree")][QStringLiteral("sha")].toString(), newTree);

  // Someone pushes meanwhile: the move is no fast-forward any more.
  const QString theirs = host.repository().commit({{QStringLiteral("shingles/queue/q1/shingle.json"), QByteArray(R"({"id":"q1"})")}});
  // The move commit and the pushed commit both have `start` as parent, so neither descends from
  // the other. Moving the branch without force would drop the pushed commit.
  const QJsonObject patch{{QStringLiteral("sha"), moveCommit}, {QStringLiteral("force"), false}};
  const Answer refused = call("PATCH", QStringLiteral("git/refs/heads/main"), patch);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.object()[QStringLiteral("message")].toString(), QStringLiteral("Update is not a fast forward"));
  EXPECT_EQ(head(), theirs);

  // Rebuilt on the new head, it lands.
  const QString theirTree = call("GET", QStringLiteral("git/commits/") + theirs).object()[QStringLiteral("tree")][QStringLiteral("sha")].toString();
  // The same entries are applied to the tree of the new head. Built on the old base tree instead,
  // the result would lack q1 and silently undo the other push, even with the right parent.
  const QString rebuiltTree =
      call("POST", QStringLiteral("git/trees"), {{QStringLiteral("base_tree"), theirTree}, {QStringLiteral("tree"), entries}}).object()[QStringLiteral("sha")].toString();
  const QString rebuilt = call("POST", QStringLiteral("git/commits"),
                               {{QStringLiteral("message"), message}, {QStringLiteral("tree"), rebuiltTree}, {QStringLiteral("parents"), QJsonArray{theirs}}})
                              .object()[QStringLiteral("sha")]
                              .toString();
  EXPECT_EQ(call("PATCH", QStringLiteral("git/refs/heads/main"), {{QStringLiteral("sha"), rebuilt}, {QStringLiteral("force"), false}}).status, 200);
  EXPECT_EQ(head(), rebuilt);
  // merge-base --is-ancestor prints nothing and answers through its exit code. An empty string
  // therefore means yes, and a no would show up as the helper's failure marker.
  EXPECT_EQ(git(dir, {QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), theirs, QStringLiteral("main")}), QString());
  EXPECT_EQ(blobAt(QStringLiteral("shingles/queue/q1/shingle.json")), gitBlobId(R"({"id":"q1"})"));

  // Back to the older commit only with force.
  EXPECT_EQ(call("PATCH", QStringLiteral("git/refs/heads/main"), {{QStringLiteral("sha"), start}, {QStringLiteral("force"), false}}).status, 422);
  // `start` is an ancestor of the current head, so this takes the branch backwards. The same
  // request was refused just above with force set to false.
  EXPECT_EQ(call("PATCH", QStringLiteral("git/refs/heads/main"), {{QStringLiteral("sha"), start}, {QStringLiteral("force"), true}}).status, 200);
  EXPECT_EQ(head(), start);
  // A well-formed id that names no object in this repository is refused even though the branch
  // exists.
  EXPECT_EQ(call("PATCH", QStringLiteral("git/refs/heads/main"), {{QStringLiteral("sha"), gitBlobId("nothing")}}).status, 422);
  EXPECT_EQ(call("GET", QStringLiteral("git/ref/heads/nosuch")).status, 404);
}

TEST_F(FakeCodeHostTest, AnEmptyRepositoryAnswers409UntilItsFirstFile) {
  EXPECT_EQ(call("GET", QStringLiteral("git/trees/main?recursive=1")).status, 409);
  EXPECT_EQ(call("GET", QStringLiteral("git/ref/heads/main")).status, 409);
  // The body names no branch, so the file goes to the default one, and this write creates that
  // branch. The check below reads it back from main.
  EXPECT_EQ(call("PUT", QStringLiteral("contents/a.txt"),
                 {{QStringLiteral("message"), QStringLiteral("first")}, {QStringLiteral("content"), QStringLiteral("aGk=")}})
                .status,
            201);
  EXPECT_EQ(blobAt(QStringLiteral("a.txt")), gitBlobId("hi"));
  EXPECT_EQ(call("GET", QStringLiteral("git/trees/main?recursive=1")).status, 200);
}

TEST_F(FakeCodeHostTest, TreesAboveTheEntryLimitAreTruncated) {
  seed();
  // The seeded listing has nine nodes, so a limit of 3 cuts it and the later limit of 100 does
  // not.
  host.setTreeEntryLimit(3);
  const Answer cut = call("GET", QStringLiteral("git/trees/main?recursive=1"));
  EXPECT_TRUE(cut.object()[QStringLiteral("truncated")].toBool());
  EXPECT_EQ(cut.object()[QStringLiteral("tree")].toArray().size(), 3);
  host.setTreeEntryLimit(100);
  // The branch has not moved between the two requests; only the limit has. If the tag depended on
  // the tree id alone, this would answer 304 and the client would keep the cut listing as if it
  // were complete.
  const Answer whole = call("GET", QStringLiteral("git/trees/main?recursive=1"), {}, {{"If-None-Match", cut.header("ETag")}});
  EXPECT_EQ(whole.status, 200) << "a cut tree's tag is not the whole tree's";
  EXPECT_FALSE(whole.object()[QStringLiteral("truncated")].toBool());
}

TEST_F(FakeCodeHostTest, TheRateBudgetIsSpentByBilledAnswersAndRefusedWith403UntilItsReset) {
  seed();
  const platform::Date reset = platform::Clock::now().addingTimeInterval(600);
  // A limit of 60 with 2 requests left: the first answer reports 1, the 404 after it reports 0,
  // and the third request is refused. That refusal is not billed and repeats the same reset time.
  host.setRateBudget(60, 2, reset);
  const QByteArray resetText = QByteArray::number(qint64(reset.timeIntervalSince1970()));

  const Answer first = call("GET", QStringLiteral("git/ref/heads/main"));
  EXPECT_EQ(first.header("X-RateLimit-Limit"), "60");
  EXPECT_EQ(first.header("X-RateLimit-Remaining"), "1");
  EXPECT_EQ(first.header("X-RateLimit-Reset"), resetText);
  EXPECT_EQ(call("GET", QStringLiteral("git/ref/heads/nosuch")).header("X-RateLimit-Remaining"), "0") << "a 404 is billed";

  const Answer spent = call("GET", QStringLiteral("git/ref/heads/main"));
  EXPECT_EQ(spent.status, 403);
  EXPECT_EQ(spent.header("X-RateLimit-Remaining"), "0");
  EXPECT_EQ(spent.header("X-RateLimit-Reset"), resetText);
  EXPECT_TRUE(spent.object()[QStringLiteral("message")].toString().startsWith(QStringLiteral("API rate limit exceeded")));
  EXPECT_FALSE(host.log().back().billed);

  // Moves the clock exactly onto the reset time, which already counts as reached. The budget goes
  // back to 60 and this request takes one, leaving 59; the next reset is 3600 seconds after the
  // old one, not after the request.
  platform::Clock::advance(600);
  const Answer renewed = call("GET", QStringLiteral("git/ref/heads/main"));
  EXPECT_EQ(renewed.status, 200);
  EXPECT_EQ(renewed.header("X-RateLimit-Remaining"), "59");
  EXPECT_EQ(renewed.header("X-RateLimit-Reset"), QByteArray::number(qint64(reset.timeIntervalSince1970()) + 3600));

  const Answer wrongToken = call("GET", QStringLiteral("git/ref/heads/main"), {}, {}, "ghp_someoneElse");
  EXPECT_EQ(wrongToken.status, 401);
  EXPECT_EQ(wrongToken.object()[QStringLiteral("message")].toString(), QStringLiteral("Bad credentials"));
  EXPECT_EQ(host.rateRemaining(), 59) << "a 401 is not billed";
  // Sends an Authorization header with the scheme but no token after it.
  EXPECT_EQ(call("GET", QStringLiteral("git/ref/heads/main"), {}, {}, "").status, 401);
}

TEST_F(FakeCodeHostTest, ScriptedFailuresDropCutOrFailAndACommitLandsBehindTheClientsBack) {
  seed();
  const QString start = head();
  // The route is given as a prefix, so it matches the full request with its query. A scripted
  // failure is used up by the first match, yet it is billed like any other answer.
  host.scriptFailure("GET", QStringLiteral("git/trees/"), CodeHostReply::error(502, QStringLiteral("Server Error")));
  EXPECT_EQ(call("GET", QStringLiteral("git/trees/main?recursive=1")).status, 502);
  EXPECT_TRUE(host.log().back().billed);
  EXPECT_EQ(call("GET", QStringLiteral("git/trees/main?recursive=1")).status, 200) << "once only";
  // A scripted reply's own rate headers stand; the others are added.
  host.scriptFailure("GET", QStringLiteral("git/ref/"),
                     CodeHostReply::error(403, QStringLiteral("Forbidden")).withHeader("X-RateLimit-Remaining", "7"));
  const Answer forbidden = call("GET", QStringLiteral("git/ref/heads/main"));
  EXPECT_EQ(forbidden.status, 403);
  EXPECT_EQ(forbidden.header("X-RateLimit-Remaining"), "7");
  EXPECT_EQ(forbidden.header("X-RateLimit-Limit"), "5000");

  // Dropped: nothing happens. Lost: the write lands, the answer never comes.
  const QJsonObject write{{QStringLiteral("message"), QStringLiteral("Update x")}, {QStringLiteral("content"), QStringLiteral("eA==")}};
  // To the client the two cases look the same, both with status 0. Only the repository tells them
  // apart: after the drop the head is unchanged, after the lost reply the blob is there.
  host.scriptFailure("PUT", QStringLiteral("contents/"), CodeHostReply::dropped());
  EXPECT_EQ(call("PUT", QStringLiteral("contents/x.txt"), write).status, 0);
  EXPECT_EQ(head(), start);
  host.scriptFailure("PUT", QStringLiteral("contents/"), CodeHostReply::replyLost());
  EXPECT_EQ(call("PUT", QStringLiteral("contents/x.txt"), write).status, 0);
  EXPECT_EQ(blobAt(QStringLiteral("x.txt")), gitBlobId("x"));
  // The log marks a lost reply as answered although its status is 0.
  EXPECT_TRUE(host.log().back().answered);
  EXPECT_EQ(host.log().back().status, 0);
  // Sent again without the sha, as a client that never saw the answer would.
  EXPECT_EQ(call("PUT", QStringLiteral("contents/x.txt"), write).status, 422);

  const QString item = QStringLiteral("shingles/human/h1/shingle.json");
  // Has to be read before the request. The scripted commit lands when the matching PUT arrives, so
  // the id is correct when the client reads it and stale by the time the host compares it.
  const QString known = blobAt(item);
  host.scriptCommitBehindBack("PUT", QStringLiteral("contents/") + item, {{item, QByteArray(R"({"id":"h1","by":"agent"})")}});
  const Answer stale = call("PUT", QStringLiteral("contents/") + item,
                            {{QStringLiteral("message"), QStringLiteral("Update")}, {QStringLiteral("content"), QStringLiteral("e30=")}, {QStringLiteral("sha"), known}});
  EXPECT_EQ(stale.status, 422);
  EXPECT_EQ(blobAt(item), gitBlobId(R"({"id":"h1","by":"agent"})"));
  const Answer read = call("GET", QStringLiteral("contents/") + item);
  EXPECT_EQ(QByteArray::fromBase64(read.object()[QStringLiteral("content")].toString().toLatin1()), R"({"id":"h1","by":"agent"})");

  // The log has every request, headers as sent.
  const auto puts = host.requests("PUT", QStringLiteral("contents/x.txt"));
  // The dropped, the lost and the repeated PUT are all recorded, so a request counts even when its
  // answer never arrived. The check is fatal because the lines below index into the list.
  ASSERT_EQ(puts.size(), 3u);
  EXPECT_EQ(puts[0].header("Authorization"), QByteArray("Bearer ") + FakeCodeHost::kDefaultToken);
  EXPECT_EQ(puts[0].header("X-GitHub-Api-Version"), "2022-11-28");
  EXPECT_EQ(puts[0].json()[QStringLiteral("content")].toString(), QStringLiteral("eA=="));
  EXPECT_EQ(host.requests("GET", QStringLiteral("git/trees/main?recursive=1")).size(), 2u);
}

// Hostile answers go out whole over the socket: a large body (with or without
// a declared length, ending with the connection) and one trickled byte by byte.
TEST_F(FakeCodeHostTest, HostileAnswersAreHugeUndeclaredOrTrickled) {
  seed();
  // The size covers the whole body including the given prefix, 3145735 bytes in all, as the checks
  // on body.size() show.
  const qint64 size = 3 * 1024 * 1024 + 7;
  host.scriptFailure("GET", QStringLiteral("git/trees/"), CodeHostReply::huge("{\"sha\":\"", size, false));
  Answer undeclared = call("GET", QStringLiteral("git/trees/main?recursive=1"));
  EXPECT_EQ(undeclared.status, 200);
  // With no length declared, only the closing connection marks the end. A client that trusts
  // Content-Length alone could not tell how much to expect.
  EXPECT_TRUE(undeclared.header("Content-Length").isEmpty());
  EXPECT_EQ(undeclared.body.size(), size);
  EXPECT_TRUE(undeclared.body.startsWith("{\"sha\":\""));
  host.scriptFailure("GET", QStringLiteral("git/trees/"), CodeHostReply::huge("[", size, true));
  Answer declared = call("GET", QStringLiteral("git/trees/main?recursive=1"));
  EXPECT_EQ(declared.header("Content-Length"), QByteArray::number(size));
  EXPECT_EQ(declared.body.size(), size);
  host.scriptFailure("GET", QStringLiteral("git/trees/"), CodeHostReply::trickled("{\"ok\":1}", 5));
  Answer trickled = call("GET", QStringLiteral("git/trees/main?recursive=1"));
  EXPECT_EQ(trickled.header("Content-Length"), "8");
  EXPECT_EQ(trickled.body, "{\"ok\":1}");
}

TEST_F(FakeCodeHostTest, TheAnswerHookChangesWhatTheRepositoryAnswered) {
  seed();
  // The hook gets the finished reply by reference, after the repository has done its work, so it
  // can change what the client is told but not what was stored. Other methods return early and
  // pass through untouched.
  host.setAnswerHook([](const fake::CodeHostRequest &request, CodeHostReply &reply) {
    if (request.request.method != "PUT") return;
    QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    QJsonObject content = body[QStringLiteral("content")].toObject();
    content[QStringLiteral("sha")] = QStringLiteral("0000000000000000000000000000000000000000");
    // toObject() returned a copy, so the changed object must be put back into the body; without
    // this line the reply would keep its real sha.
    body[QStringLiteral("content")] = content;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  });
  const Answer put = call("PUT", QStringLiteral("contents/y.txt"),
                          {{QStringLiteral("message"), QStringLiteral("Update y")}, {QStringLiteral("content"), QStringLiteral("eQ==")}});
  EXPECT_EQ(put.status, 201);
  EXPECT_EQ(put.object()[QStringLiteral("content")][QStringLiteral("sha")].toString(), QStringLiteral("0000000000000000000000000000000000000000"));
  EXPECT_EQ(blobAt(QStringLiteral("y.txt")), gitBlobId("y")) << "the write itself landed as sent";
}

TEST_F(FakeCodeHostTest, TheProgramServesExampleItemsAndRemovesItsRepositoryWhenStopped) {
  vantry_test::ServedProcess program;
  // The program runs as a separate process, and its path comes from a macro that must expand to a
  // string literal. It is given the default repository name because call() builds its routes with
  // that name.
  ASSERT_TRUE(program.start(QStringLiteral(FAKE_CODE_HOST_PROGRAM),
                            {QStringLiteral("--example"), QStringLiteral("--quiet"), QStringLiteral("--repo"), QString::fromLatin1(FakeCodeHost::kDefaultRepo)}));
  ASSERT_TRUE(program.firstLine.startsWith(QStringLiteral("url: "))) << qPrintable(program.firstLine);
  // Skips the 5 characters of "url: " and keeps only the port, since call() always connects to
  // 127.0.0.1.
  const quint16 port = quint16(QUrl(program.firstLine.mid(5)).port());
  QString storage;
  // Output may arrive in pieces, so only complete lines are read and the wait goes on until the
  // storage line appears. The path is needed now, because after the program stops nothing is left
  // to ask.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    while (program.process.canReadLine()) {
      const QString line = QString::fromUtf8(program.process.readLine()).trimmed();
      if (line.startsWith(QStringLiteral("storage: "))) storage = line.mid(9);
    }
    return !storage.isEmpty();
  }));
  const Answer human = call("GET", QStringLiteral("contents/shingles/human?ref=main"), {}, {}, FakeCodeHost::kDefaultToken, port);
  ASSERT_EQ(human.status, 200);
  EXPECT_EQ(human.array().size(), 2);
  EXPECT_EQ(call("GET", QStringLiteral("contents/shingles/human/h-201/shingle.json?ref=main"), {}, {}, FakeCodeHost::kDefaultToken, port).status, 200);

  // On Unix this sends SIGTERM, which by default kills a process without any cleanup. Exit code 0
  // and a vanished folder therefore show that the program handles the signal and shuts down in
  // order.
  program.process.terminate();
  ASSERT_TRUE(program.process.waitForFinished(vantry_test::kWaitTimeoutMs));
  EXPECT_EQ(program.process.exitCode(), 0);
  EXPECT_FALSE(QDir(storage).exists());
}

}  // namespace
