// The repository client against a code host that answers too much, too
// slowly or with rate-limit values no one should believe, over a real socket.
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "CodeHostClientFixture.h"
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Date.h"
#include "platform/core/Paths.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace shingles;
using fake::CodeHostReply;
using fake::FakeCodeHost;
using platform::Date;
using platform::Result;
using Kind = GitHubClientError::Kind;

namespace hostile {

const Date kHostileStart = shingles_testing::kCodeHostClientStart;
constexpr qint64 kMiB = 1024 * 1024;

class HostileHost : public shingles_testing::CodeHostClientFixture {
 protected:
  HostileHost() : CodeHostClientFixture(QStringLiteral("hostile-test-log.jsonl")) {}

  static QByteArray itemJson(const QString &id) {
    Shingle s;
    s.id = id;
    s.description = QStringLiteral("Item ") + id;
    s.createdAt = s.updatedAt = QStringLiteral("2024-01-01T00:00:00.000Z");
    return s.encode();
  }
  void seed(const std::map<QString, QByteArray> &files) {
    fake::FileChanges changes;
    for (const auto &[path, bytes] : files) changes.push_back({path, bytes});
    host.repository().commit(changes, QStringLiteral("Seed"));
  }
  // A host that gives its tree no entity tag: no tree is kept.
  void untagTrees() {
    host.setAnswerHook([](const fake::CodeHostRequest &r, CodeHostReply &reply) {
      if (r.route.startsWith(QLatin1String("git/trees/")))
        reply.headers.erase(std::remove_if(reply.headers.begin(), reply.headers.end(),
                                           [](const auto &h) { return h.first.compare("ETag", Qt::CaseInsensitive) == 0; }),
                            reply.headers.end());
    });
  }
  static QString text(const platform::Error &e) {
    const std::optional<GitHubClientError> g = GitHubClientError::of(e);
    return g ? g->description() : e.localizedDescription();
  }
};

// Every route has its cap, with or without a declared length: a larger
// answer is abandoned as it arrives and named in the error.
TEST_F(HostileHost, AnAnswerOverItsRoutesCapIsRefusedAndNamed) {
  seed({{"shingles/agent/big/shingle.json", itemJson("big")},
        {"shingles/agent/fine/shingle.json", itemJson("fine")},
        {"shingles/agent/fine/shot.png", "png"}});
  struct Case {
    const char *name;
    QByteArray method;
    QString route;
    qint64 bytes;
    bool declared;
  };
  const Case cases[] = {
      {"tree, undeclared", "GET", QStringLiteral("git/trees/"), 65 * kMiB, false},
      {"tree, declared 512 MB", "GET", QStringLiteral("git/trees/"), 512 * kMiB, true},
      {"item file, undeclared", "GET", QStringLiteral("contents/shingles/agent/big/"), 12 * kMiB, false},
      {"item file, declared 256 MB", "GET", QStringLiteral("contents/shingles/agent/big/"), 256 * kMiB, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
    auto client = newClient();
    host.scriptFailure(c.method, c.route, CodeHostReply::huge("{\"sha\":\"", c.bytes, c.declared));
    const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
    if (c.route.startsWith(QLatin1String("git/trees/"))) {
      ASSERT_FALSE(listed);
      EXPECT_TRUE(text(listed.error()).contains(QLatin1String("git/trees/main"))) << text(listed.error()).toStdString();
      EXPECT_TRUE(text(listed.error()).contains(QLatin1String("larger than 64 MB"))) << text(listed.error()).toStdString();
      // The refusal costs nothing after: the next listing works.
      EXPECT_TRUE(run(client->fetchFolder(ShingleFolder::agent)));
      continue;
    }
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    const Shingle &big = listed->at(0).id == u"big" ? listed->at(0) : listed->at(1);
    EXPECT_TRUE(big.loadFailed);
    EXPECT_TRUE(big.description.contains(QLatin1String("shingles/agent/big/shingle.json"))) << big.description.toStdString();
    EXPECT_TRUE(big.description.contains(QLatin1String("larger than"))) << big.description.toStdString();
  }
}

// An item file holds to its own cap in every answer, and the refusal names
// that cap: base64 without its line breaks carries no more within the
// answer's room, and an answer past that room names the item's 8 MB too.
TEST_F(HostileHost, AnItemFileHoldsToItsOwnCapInEveryAnswer) {
  seed({{"shingles/agent/big/shingle.json", itemJson("big")}});
  CodeHostReply unbroken = CodeHostReply::json(200, {});
  unbroken.body = "{\"type\":\"file\",\"encoding\":\"base64\",\"sha\":\"" + QByteArray(40, 'b') + "\",\"content\":\"" +
                  QByteArray(8 * kMiB + 1, ' ').toBase64() + "\"}";
  struct Case {
    const char *name;
    CodeHostReply reply;
  };
  const Case cases[] = {
      {"base64 without line breaks, one byte past the file's cap", unbroken},
      {"an answer past its own room", CodeHostReply::huge("{\"sha\":\"", 12 * kMiB, false)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
    auto client = newClient();
    host.scriptFailure("GET", QStringLiteral("contents/shingles/agent/big/"), c.reply);
    const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_TRUE(listed->front().loadFailed);
    EXPECT_TRUE(listed->front().description.contains(QLatin1String("is larger than 8 MB"))) << listed->front().description.toStdString();
  }
}

// A picture comes by its blob id straight to a file, capped: an oversized
// one leaves no file behind, and a base64 answer never carries one.
TEST_F(HostileHost, APictureIsCappedAndStreamedToAFile) {
  seed({{"shingles/human/a/shingle.json", itemJson("a")}, {"shingles/human/a/shot.png", "real picture"}});
  auto client = newClient();
  host.scriptFailure("GET", QStringLiteral("git/blobs/"), CodeHostReply::huge("\x89PNG", 21 * kMiB, false));
  EXPECT_FALSE(run(client->localImageURL(QStringLiteral("shingles/human/a/shot.png"))));
  const QDir images(platform::Paths::documentPath(QStringLiteral("ShingleImages")));
  EXPECT_TRUE(images.entryList(QDir::Files).isEmpty()) << images.entryList(QDir::Files).join(u',').toStdString();
  const std::optional<QString> saved = run(client->localImageURL(QStringLiteral("shingles/human/a/shot.png")));
  ASSERT_TRUE(saved);
  QFile f(*saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "real picture");
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 0);

  // A host that gives its tree no entity tag (none kept): the picture comes through the contents API.
  untagTrees();
  QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
  QDir(platform::Paths::documentPath(QStringLiteral("ShingleImages"))).removeRecursively();
  auto untagged = newClient();
  const std::optional<QString> viaContents = run(untagged->localImageURL(QStringLiteral("shingles/human/a/shot.png")));
  ASSERT_TRUE(viaContents);
  QFile g(*viaContents);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), "real picture");
  host.setAnswerHook({});
  // Media read through the contents API (a copy between folders) are capped too.
  host.scriptFailure("GET", QStringLiteral("contents/shingles/human/a/shot.png"),
                     CodeHostReply::huge("{\"content\":\"", 64 * kMiB, false));
  const Result<GitHubShinglesClient::FileContent> read = run(client->fetchFileContent(QStringLiteral("shingles/human/a/shot.png")));
  ASSERT_FALSE(read);
  EXPECT_TRUE(text(read.error()).contains(QLatin1String("shingles/human/a/shot.png")));
}

// A picture whose answer is cut after its status is no picture: nothing is
// kept under its name, and the next opening fetches it whole.
TEST_F(HostileHost, APictureCutAfterItsStatusIsNotKept) {
  seed({{"shingles/human/a/shingle.json", itemJson("a")}, {"shingles/human/a/shot.png", "the whole picture"}});
  const QString path = QStringLiteral("shingles/human/a/shot.png");
  // Declares more than it sends, then closes.
  const auto cut = [](QByteArray sent) {
    CodeHostReply reply = CodeHostReply::trickled(std::move(sent), 1).trickledBy(64, 1);
    reply.fillBytes = 4096;
    return reply;
  };
  for (const bool viaContents : {false, true}) {
    SCOPED_TRACE(viaContents ? "through the contents API" : "by its blob id");
    QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
    QDir(platform::Paths::documentPath(QStringLiteral("ShingleImages"))).removeRecursively();
    if (viaContents) untagTrees();
    auto client = newClient();
    if (viaContents)
      host.scriptFailure("GET", QStringLiteral("contents/shingles/human/a/shot.png"),
                         cut("{\"type\":\"file\",\"encoding\":\"base64\",\"content\":\"dGhlIHdo\""), 1);
    else
      host.scriptFailure("GET", QStringLiteral("git/blobs/"), cut("the whole"), 1);
    EXPECT_FALSE(run(client->localImageURL(path)));
    const QDir images(platform::Paths::documentPath(QStringLiteral("ShingleImages")));
    EXPECT_TRUE(images.entryList(QDir::Files).isEmpty()) << images.entryList(QDir::Files).join(u',').toStdString();
    const std::optional<QString> saved = run(client->localImageURL(path));
    ASSERT_TRUE(saved);
    QFile f(*saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the whole picture");
    host.setAnswerHook({});
  }
}

// A host that goes down while it sends an answer in chunks: Qt at times
// takes what came for the whole body (it ends a chunked body whose connection
// closed the same way as a whole one), and how often depends on its threads'
// timing. Each answer is cut so a few rounds, and once more ending its chunks
// as a whole body's, which is what Qt hands on then. None of it is taken: a
// picture is not kept, an item and the tree read "cut off".
TEST_F(HostileHost, AChunkedAnswerCutBeforeItsLastChunkIsCutOff) {
  const QString picturePath = QStringLiteral("shingles/agent/a/shot.png");
  seed({{"shingles/agent/a/shingle.json", itemJson("a")}, {picturePath, "\x89PNG" + QByteArray(3000, 'p')}});
  struct Case {
    const char *name;
    QString route;
  };
  const Case cases[] = {
      {"a picture by its blob id", QStringLiteral("git/blobs/")},
      {"an item file", QStringLiteral("contents/shingles/agent/a/")},
      {"the tree", QStringLiteral("git/trees/")},
  };
  const QDir images(platform::Paths::documentPath(QStringLiteral("ShingleImages")));
  for (const Case &c : cases) {
    for (int round = 0; round < 5; ++round) {
      const bool endsWhole = round == 0;
      SCOPED_TRACE(std::string(c.name) + (endsWhole ? ", its chunks ended as a whole body's" : ", closed before its last chunk") +
                   ", round " + std::to_string(round));
      QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
      QDir(images.path()).removeRecursively();
      auto client = newClient();
      host.setAnswerHook([&c, endsWhole](const fake::CodeHostRequest &r, CodeHostReply &reply) {
        if (!r.route.startsWith(c.route)) return;
        reply.chunkedCutAt = reply.body.size() / 2;
        reply.cutChunksEndWhole = endsWhole;
      });
      if (c.route.startsWith(QLatin1String("git/blobs/"))) {
        EXPECT_FALSE(run(client->localImageURL(picturePath)));
        EXPECT_TRUE(images.entryList(QDir::Files).isEmpty()) << images.entryList(QDir::Files).join(u',').toStdString();
        continue;
      }
      const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
      if (c.route.startsWith(QLatin1String("git/trees/"))) {
        ASSERT_FALSE(listed);
        EXPECT_TRUE(text(listed.error()).contains(QLatin1String("cut off"))) << text(listed.error()).toStdString();
        continue;
      }
      ASSERT_TRUE(listed);
      ASSERT_EQ(listed->size(), 1u);
      EXPECT_TRUE(listed->front().loadFailed);
      EXPECT_TRUE(listed->front().description.contains(QLatin1String("cut off"))) << listed->front().description.toStdString();
    }
  }
  // Whole again, all of it reads.
  host.setAnswerHook({});
  auto client = newClient();
  const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_FALSE(listed->front().loadFailed);
  EXPECT_TRUE(run(client->localImageURL(picturePath)));
}

// A tree whose entries come in another order than Git's (a directory's files
// apart, names going back): every item is listed once, with all its media.
TEST_F(HostileHost, ATreeOutOfOrderListsEachItemWithAllItsMedia) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a")},
        {"shingles/agent/a/one.png", "\x89PNG1"},
        {"shingles/agent/a.b/shingle.json", itemJson("a.b")},
        {"shingles/agent/a.b/two.png", "\x89PNG2"},
        {"shingles/agent/c/shingle.json", itemJson("c")},
        {"shingles/agent/c/three.png", "\x89PNG3"}});
  enum class Order { asListed, reversed, apart };
  for (const Order order : {Order::asListed, Order::reversed, Order::apart}) {
    SCOPED_TRACE(order == Order::asListed ? "as the host lists it" : order == Order::reversed ? "reversed" : "a directory's files apart");
    QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
    host.setAnswerHook([order](const fake::CodeHostRequest &r, CodeHostReply &reply) {
      if (order == Order::asListed || reply.status != 200 || !r.route.startsWith(QLatin1String("git/trees/"))) return;
      QJsonObject tree = QJsonDocument::fromJson(reply.body).object();
      QJsonArray entries = tree.value(QLatin1String("tree")).toArray(), reordered;
      if (order == Order::reversed) {
        for (qsizetype i = entries.size() - 1; i >= 0; --i) reordered.append(entries.at(i));
      } else {
        // One of a.b's files goes last, away from the other.
        std::optional<QJsonValue> moved;
        for (const QJsonValue &e : entries) {
          if (!moved && e.toObject().value(QLatin1String("path")).toString().startsWith(QLatin1String("shingles/agent/a.b/")))
            moved = e;
          else
            reordered.append(e);
        }
        reordered.append(moved.value_or(QJsonValue()));
      }
      tree.insert(QLatin1String("tree"), reordered);
      reply.body = QJsonDocument(tree).toJson(QJsonDocument::Compact);
    });
    auto client = newClient();
    const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
    ASSERT_TRUE(listed) << text(listed.error()).toStdString();
    std::map<QString, QStringList> media;
    for (const Shingle &s : *listed) media[s.id] = s.mediaURLs;
    EXPECT_EQ(media, (std::map<QString, QStringList>{{"a", {"shingles/agent/a/one.png"}},
                                                     {"a.b", {"shingles/agent/a.b/two.png"}},
                                                     {"c", {"shingles/agent/c/three.png"}}}));
    EXPECT_EQ(run(client->folderRawCount(ShingleFolder::agent)).valueOr(-1), 3);
    client->waitForCacheWrites();
  }
  host.setAnswerHook({});
}

// Through the contents API a picture holds to the picture's own cap, not to
// the answer's (which leaves room for base64): one byte more is refused.
TEST_F(HostileHost, APictureThroughTheContentsAnswerHoldsToItsOwnCap) {
  constexpr qint64 kPictureCap = 20 * kMiB;
  host.setContentsSizeLimit(32 * kMiB);
  untagTrees();
  for (const qint64 size : {kPictureCap + 1, kPictureCap}) {
    SCOPED_TRACE(size);
    QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
    QDir(platform::Paths::documentPath(QStringLiteral("ShingleImages"))).removeRecursively();
    seed({{"shingles/human/a/shingle.json", itemJson("a")}, {"shingles/human/a/shot.png", QByteArray(size, 'p')}});
    auto client = newClient();
    const std::optional<QString> saved = run(client->localImageURL(QStringLiteral("shingles/human/a/shot.png")));
    EXPECT_EQ(saved.has_value(), size <= kPictureCap);
    if (saved) EXPECT_EQ(QFileInfo(*saved).size(), size);
    EXPECT_EQ(QDir(platform::Paths::documentPath(QStringLiteral("ShingleImages"))).entryList(QDir::Files).size(), saved ? 1 : 0);
  }
  host.setAnswerHook({});
}

// An answer whose inflation Qt stopped is refused as too large, named by what was asked.
TEST_F(HostileHost, AnAnswerWhoseInflationStoppedIsTooLarge) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a")}});
  auto client = newClient();
  CodeHostReply bomb = CodeHostReply::json(200, {});
  bomb.body = qCompress(QByteArray(32 * kMiB, ' '), 9).mid(4);
  bomb.withHeader("Content-Encoding", "deflate");
  host.scriptFailure("GET", QStringLiteral("git/trees/"), bomb);
  const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
  ASSERT_FALSE(listed);
  EXPECT_TRUE(text(listed.error()).contains(QLatin1String("git/trees/main"))) << text(listed.error()).toStdString();
  EXPECT_TRUE(text(listed.error()).contains(QLatin1String("is larger than"))) << text(listed.error()).toStdString();
  EXPECT_TRUE(run(client->fetchFolder(ShingleFolder::agent)));
}

// A compressed tree declared past its cap is refused at its headers (Qt
// hides a compressed answer's length), though the host holds back every
// byte of it with the connection open.
TEST_F(HostileHost, ACompressedTreeDeclaredPastItsCapIsRefusedAtItsHeaders) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a")}});
  auto client = newClient();
  // Held past the request's deadline (a minute): only the declared length ends it sooner.
  CodeHostReply held = CodeHostReply::trickled(QByteArray(65 * kMiB, '\0'), 10 * 60 * 1000);
  held.withHeader("Content-Encoding", "gzip");
  host.scriptFailure("GET", QStringLiteral("git/trees/"), held);
  const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
  ASSERT_FALSE(listed);
  EXPECT_TRUE(text(listed.error()).contains(QLatin1String("git/trees/main is larger than 64 MB"))) << text(listed.error()).toStdString();
  host.clearScriptedFailures();
  EXPECT_TRUE(run(client->fetchFolder(ShingleFolder::agent)));
}

// A host that trickles one byte at a time is ended at the request's
// deadline, and the next request goes out as usual.
TEST_F(HostileHost, ATrickledAnswerEndsAtTheDeadline) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a")}});
  auto client = newClient();
  client->requestDeadlineMs = 1500;
  host.scriptFailure("GET", QStringLiteral("git/trees/"), CodeHostReply::trickled(QByteArray(4096, ' ') + "{}", 100));
  const Result<std::vector<Shingle>> hung = run(client->fetchFolder(ShingleFolder::agent));
  ASSERT_FALSE(hung);
  EXPECT_TRUE(GitHubClientError::is(hung.error(), Kind::networkError)) << text(hung.error()).toStdString();
  EXPECT_TRUE(text(hung.error()).contains(QLatin1String("timed out"))) << text(hung.error()).toStdString();
  const Result<std::vector<Shingle>> next = run(client->fetchFolder(ShingleFolder::agent));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->size(), 1u);
}

// Item files that trickle are read side by side under the listing's one
// deadline: up to four at a time, and those whose turn comes after it are not
// asked for at all, so six such items hold a listing up one deadline, not six.
TEST_F(HostileHost, TricklingItemsShareTheListingsOneDeadline) {
  std::map<QString, QByteArray> files;
  for (int i = 0; i < 6; ++i) files["shingles/agent/t" + QString::number(i) + "/shingle.json"] = itemJson("t" + QString::number(i));
  seed(files);
  auto client = newClient();
  client->requestDeadlineMs = 1500;
  host.scriptFailure("GET", QStringLiteral("contents/shingles/agent/"), CodeHostReply::trickled(QByteArray(4096, ' ') + "{}", 100), 6);
  const Result<std::vector<Shingle>> listed = run(client->fetchFolder(ShingleFolder::agent));
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 6u);
  for (const Shingle &s : *listed) EXPECT_TRUE(s.description.contains(QLatin1String("timed out"))) << s.description.toStdString();
  // Side by side (one after another, one deadline would let one through), never all six.
  EXPECT_GE(host.count("GET", QStringLiteral("contents/")), 2);
  EXPECT_LE(host.count("GET", QStringLiteral("contents/")), 4);
  host.clearScriptedFailures();
  const Result<std::vector<Shingle>> next = run(client->fetchFolder(ShingleFolder::agent));
  ASSERT_TRUE(next);
  for (const Shingle &s : *next) EXPECT_FALSE(s.loadFailed) << s.id.toStdString();
}

// A reset years ahead, or one that is no finite number, holds the client
// back an hour at most.
TEST_F(HostileHost, ARateLimitResetIsBelievedForAnHourAtMost) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a")}});
  for (const QByteArray reset : {QByteArray("2082758400"), QByteArray("nan"), QByteArray("inf"), QByteArray("1e300")}) {
    SCOPED_TRACE(reset.toStdString());
    platform::Clock::setFixed(kHostileStart);
    auto client = newClient();
    host.scriptFailure("GET", QStringLiteral("git/trees/"),
                       CodeHostReply::error(500).withHeader("X-RateLimit-Remaining", "3").withHeader("X-RateLimit-Reset", reset));
    ASSERT_FALSE(run(client->fetchFolder(ShingleFolder::agent)));
    ASSERT_TRUE(client->rateLimitReset());
    EXPECT_LE(client->rateLimitReset()->timeIntervalSince(kHostileStart), 3600.5);
    const int sent = host.count();
    const Result<std::vector<Shingle>> refused = run(client->fetchFolder(ShingleFolder::agent));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(GitHubClientError::is(refused.error(), Kind::rateLimited));
    EXPECT_EQ(host.count(), sent);
    platform::Clock::setFixed(kHostileStart.addingTimeInterval(3601));
    EXPECT_TRUE(run(client->fetchFolder(ShingleFolder::agent)));
  }
}

// A short dip of the budget under the reserve leaves stand-ins for the items
// it could not read; they never enter the snapshot, so once the budget is
// back (and after a restart) the items are read.
TEST_F(HostileHost, ItemsThatFailedInABudgetDipAreReadOnceTheBudgetIsBack) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a")}, {"shingles/agent/b/shingle.json", itemJson("b")}});
  {
    auto client = newClient();
    host.setRateBudget(5000, 101, kHostileStart.addingTimeInterval(600));
    const Result<std::vector<Shingle>> dipped = run(client->fetchFolder(ShingleFolder::agent));
    ASSERT_TRUE(dipped);
    ASSERT_EQ(dipped->size(), 2u);
    EXPECT_TRUE(dipped->at(0).loadFailed && dipped->at(1).loadFailed);
    client->waitForCacheWrites();
  }
  platform::Clock::setFixed(kHostileStart.addingTimeInterval(601));
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    auto client = newClient();
    const Result<std::vector<Shingle>> back = run(client->fetchFolder(ShingleFolder::agent));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_FALSE(back->at(0).loadFailed);
    EXPECT_FALSE(back->at(1).loadFailed);
    client->waitForCacheWrites();
  }
}

// Every request names the media type and the API version it speaks.
TEST_F(HostileHost, EveryRequestCarriesTheMediaTypeAndApiVersion) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a")}, {"shingles/agent/a/shot.png", "png"}});
  auto client = newClient();
  ASSERT_TRUE(run(client->fetchFolder(ShingleFolder::agent)));
  ASSERT_TRUE(run(client->fetchShingle(QStringLiteral("a"), ShingleFolder::agent)));
  ASSERT_TRUE(run(client->localImageURL(QStringLiteral("shingles/agent/a/shot.png"))));
  ASSERT_GE(host.log().size(), 4u);
  for (const fake::CodeHostRequest &r : host.log()) {
    SCOPED_TRACE(r.route.toStdString());
    const QByteArray accept = r.route.startsWith(QLatin1String("git/blobs/")) ? "application/vnd.github.raw"
                                                                               : "application/vnd.github+json";
    EXPECT_EQ(r.header("Accept"), accept);
    EXPECT_EQ(r.header("X-GitHub-Api-Version"), "2022-11-28");
  }
}

}  // namespace hostile
