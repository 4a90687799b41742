// The repository client against the fake code host (a bare repository driven
// by git), on a fixed clock: listings and their caches, the request budget,
// writes, the atomic move, and the faults of the wire.
#include "ShinglesKit/core/GitBlob.h"
#include "ShinglesKit/core/GitHubRequestMetrics.h"
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "CodeHostClientFixture.h"
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "fakes/github/FakeCodeHost.h"
#include "platform/core/Keychain.h"
#include "support/RefusedPort.h"
#include "support/ScriptedKeyring.h"
#include "platform/core/Date.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "Printers.h"


using namespace shingles;
using fake::CodeHostReply;
using fake::FakeCodeHost;
using platform::Date;
using platform::Result;
using Kind = GitHubClientError::Kind;

namespace {

// The expected reset and cooldown times below are written as offsets from this instant, such as
// kStart plus 60 seconds, and tests move the clock by hand. A wait is therefore checked to the
// exact second without sleeping.
const Date kStart = shingles_testing::kCodeHostClientStart;

// Gives the client's own description when the error carries a GitHubClientError and falls back to
// the general text otherwise. The tests use it both to compare exact messages and to explain a
// failed assertion, so it has to yield something for either sort of error.
QString statusOf(const platform::Error &e) {
  const std::optional<GitHubClientError> g = GitHubClientError::of(e);
  return g ? g->description() : e.localizedDescription();
}

// The host, config, log, token storage and the helpers that build a client and run a coroutine are
// inherited. Tests change config, the budget or the scripted replies through those shared members,
// and call newClient again when they need a client that starts with nothing in memory.
class ClientAgainstHost : public shingles_testing::CodeHostClientFixture {
 protected:
  ClientAgainstHost() : CodeHostClientFixture(QStringLiteral("client-test-log.jsonl")) {}

  // Builds an item file whose created and updated times are equal, so the one date passed in
  // decides its place in a listing, newest first. Copies of one id are told apart by passing a
  // description; an empty description turns into "Item " plus the id.
  static QByteArray itemJson(const QString &id, const QString &updatedAt, const QString &description = {}) {
    Shingle s;
    s.id = id;
    s.description = description.isEmpty() ? QStringLiteral("Item ") + id : description;
    s.testInstructions = {QStringLiteral("Open it")};
    s.createdAt = updatedAt;
    s.updatedAt = updatedAt;
    return s.encode();
  }

  // Puts the whole map into one commit on the default repository. Tests that look at commit
  // parents depend on this: whatever the client writes next sits directly on top of a single seed
  // commit.
  void seed(const std::map<QString, QByteArray> &files) {
    fake::FileChanges changes;
    for (const auto &[path, bytes] : files) changes.push_back({path, bytes});
    host.repository().commit(changes, QStringLiteral("Seed"));
  }

  // Keeps the order of the listing, so comparing against a list of ids checks the sorting as well
  // as the membership.
  static QStringList ids(const std::vector<Shingle> &items) {
    QStringList out;
    for (const Shingle &s : items) out << s.id;
    return out;
  }
  // Flushes before reading so that counts still held by the metrics reach the defaults first. The
  // values are running totals, which is why callers compare differences or remove the keys
  // beforehand.
  static qint64 counter(const char *key) {
    GitHubRequestMetrics::flush();
    return platform::UserDefaults::standard().integer(QString::fromLatin1(key));
  }
};

// The worked listing: item directories under the current and older names,
// a media-only directory, a flat file shadowed by a directory.
TEST_F(ClientAgainstHost, ListingReadsEveryFolderPathOnceAndCountsEveryEntry) {
  const QByteArray png("\x89PNG\r\n\x1a\n", 8);
  // The dates give the order a3 (5 January), a1 (3 January), a4 (2 January). The flat copy of a3
  // is dated 9 January and would also sort first, so the order cannot show which copy won; the
  // descriptions do that. Likewise the older copy of a1 has its own description and a date a year
  // back.
  seed({{"shingles/agent/a1/shingle.json", itemJson("a1", "2024-01-03T00:00:00.000Z")},
        {"shingles/agent/a1/shot.png", png},
        {"shingles/agent/a2/readme.md", "notes"},
        {"shingles/agent/a3.json", itemJson("a3", "2024-01-09T00:00:00.000Z", "flat copy")},
        {"shingles/to_test/a1/testable.json", itemJson("a1", "2023-01-01T00:00:00.000Z", "older copy")},
        {"shingles/to_test/a4/testable.json", itemJson("a4", "2024-01-02T00:00:00.000Z")},
        {"testables/agent/a3/shingle.json", itemJson("a3", "2024-01-05T00:00:00.000Z")},
        {"shingles/human/h1/shingle.json", itemJson("h1", "2024-01-01T00:00:00.000Z")}});
  auto client = newClient();
  const Result<FolderListings> listed = run(client->fetchFolders({ShingleFolder::agent}));
  ASSERT_TRUE(listed) << statusOf(listed.error()).toStdString();
  ASSERT_EQ(listed->size(), 1u);
  const FolderListing &agent = listed->at(ShingleFolder::agent);
  // The count is taken over entries rather than decoded items. The two directories named a1 count
  // once, a2 counts although it holds no item file, and the flat a3.json and the directory a3
  // count separately. That gives five entries for three items.
  EXPECT_EQ(agent.rawCount, 5);  // a1, a2, a3.json, a4, a3
  EXPECT_EQ(ids(agent.items), QStringList({"a3", "a1", "a4"}));
  EXPECT_EQ(agent.items[0].description, "Item a3");  // the directory wins over the flat file
  EXPECT_EQ(agent.items[1].description, "Item a1");  // the first item file in tree order
  EXPECT_EQ(agent.items[1].mediaURLs, QStringList{"shingles/agent/a1/shot.png"});
  EXPECT_TRUE(agent.items[2].mediaURLs.isEmpty());
  EXPECT_EQ(host.count("GET", QStringLiteral("git/trees/")), 1);
  // One read for each item that is listed: a1, a3 and a4. The copies that lose, flat or under an
  // older name, cost no request.
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 3);

  // Unchanged: one free conditional request, nothing decoded.
  const qint64 total = counter("ghReqTotal"), billed = counter("ghReqBilled"), reads = host.count("GET", QStringLiteral("contents/"));
  const Result<FolderListings> again = run(client->fetchFolders({ShingleFolder::agent}));
  ASSERT_TRUE(again);
  EXPECT_EQ(ids(again->at(ShingleFolder::agent).items), ids(agent.items));
  EXPECT_EQ(again->at(ShingleFolder::agent).items[1].mediaURLs, agent.items[1].mediaURLs);
  EXPECT_EQ(again->at(ShingleFolder::agent).rawCount, 5);
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), reads);
  // This has to be an assertion that stops the test, because the next line takes the last matching
  // request and describes it as the second tree read.
  ASSERT_EQ(host.count("GET", QStringLiteral("git/trees/")), 2);
  const fake::CodeHostRequest tree = host.requests("GET", QStringLiteral("git/trees/")).back();
  EXPECT_EQ(tree.status, 304);
  EXPECT_FALSE(tree.billed);
  EXPECT_FALSE(tree.header("If-None-Match").isEmpty());
  // A 304 raises the total by one and leaves the billed count where it was, so the two counters
  // together show how much the conditional requests save.
  EXPECT_EQ(counter("ghReqTotal"), total + 1);
  EXPECT_EQ(counter("ghReqBilled"), billed);
  EXPECT_EQ(log->snapshot().back().statusLabel(), "304 free");
  // The listing was asked for without a trigger name, and the log records that as a fixed label
  // instead of an empty string. A caller that passes a name, as the next test does with "sync",
  // finds it here.
  EXPECT_EQ(log->snapshot().back().trigger, "(untagged)");

  // An empty list still reads the tree.
  const Result<FolderListings> none = run(client->fetchFolders({}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(host.count("GET", QStringLiteral("git/trees/")), 3);
}

// Follows one cache directory through several clients. Each step changes one item in the
// repository and then counts content reads, so the running number (3, 3, 4, 5, 5) tells which
// answers came from disk. An added read anywhere shifts every later count.
TEST_F(ClientAgainstHost, SnapshotsAndBlobFilesServeARestartedClient) {
  seed({{"shingles/human/h1/shingle.json", itemJson("h1", "2024-01-01T00:00:00.000Z")},
        {"shingles/human/h2/shingle.json", itemJson("h2", "2024-01-02T00:00:00.000Z")},
        {"shingles/done/d1/shingle.json", itemJson("d1", "2024-01-03T00:00:00.000Z")}});
  {
    // The inner scope ends this client before the next one is built, so what the next one knows
    // about the repository must come from the files left behind.
    auto first = newClient();
    ASSERT_TRUE(run(first->fetchEveryFolder()));
  }
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 3);

  // A new process: the tree request is conditional and every folder is its snapshot.
  auto client = newClient();
  ASSERT_TRUE(client->treeCache());
  const Result<FolderListings> restarted = run(client->fetchEveryFolder(QStringLiteral("sync")));
  ASSERT_TRUE(restarted);
  EXPECT_EQ(ids(restarted->at(ShingleFolder::human).items), QStringList({"h2", "h1"}));
  EXPECT_EQ(host.requests("GET", QStringLiteral("git/trees/")).back().status, 304);
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 3);
  EXPECT_EQ(log->snapshot().back().trigger, "sync");

  // One item changes: only its folder is decoded, the others' blobs come from disk.
  host.repository().commit({{"shingles/human/h2/shingle.json", itemJson("h2", "2024-02-01T00:00:00.000Z", "edited")}});
  // The counters are taken before the listing so that only its own lookups show. In human, h1 is
  // found on disk (one hit) and the edited h2 is not (one miss, one read). The done folder is
  // unchanged and served from its snapshot, so d1 appears in neither count.
  const qint64 hits = counter("ghBlobHit"), misses = counter("ghBlobMiss");
  const Result<FolderListings> changed = run(client->fetchEveryFolder());
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->at(ShingleFolder::human).items[0].description, "edited");
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 4);
  EXPECT_EQ(counter("ghBlobHit"), hits + 1);  // h1 from its blob file
  EXPECT_EQ(counter("ghBlobMiss"), misses + 1);
  EXPECT_EQ(ids(changed->at(ShingleFolder::done).items), QStringList{"d1"});

  // A folder whose items a client never read keeps them in the file it
  // rewrites: the next start serves both folders without a read.
  client->waitForCacheWrites();
  {
    // This client lists human alone and then writes the cache file that covers both folders. If it
    // wrote only what it had listed, done would be lost from the file and the next client would
    // have to look up d1 again.
    auto third = newClient();
    host.repository().commit({{"shingles/human/h1/shingle.json", itemJson("h1", "2024-03-01T00:00:00.000Z", "again")}});
    ASSERT_TRUE(run(third->fetchFolders({ShingleFolder::human})));
  }
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 5);
  const Result<FolderListings> fourth = run(newClient()->fetchEveryFolder());
  ASSERT_TRUE(fourth);
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 5);
  EXPECT_EQ(ids(fourth->at(ShingleFolder::done).items), QStringList{"d1"});
  // The edit dated 1 March puts h1 ahead of h2, whose last edit is dated 1 February. Index 0
  // therefore changed from h2 to h1 since the earlier check.
  EXPECT_EQ(fourth->at(ShingleFolder::human).items[0].description, "again");

  // A damaged tree cache file is set aside; the next client starts without one.
  client->waitForCacheWrites();
  // The wait just before this matters: a cache write still under way could replace the damaged
  // file with a good one. The text written here stops in the middle of a JSON object, as an
  // interrupted write might leave it.
  QFile tree(client->treeCachePath());
  ASSERT_TRUE(tree.open(QIODevice::WriteOnly | QIODevice::Truncate));
  tree.write("{\"etag\":");
  tree.close();
  EXPECT_FALSE(newClient()->treeCache());
}

// A large tree is read as it streams past into the compact table: every node
// comes back as sent, from the answer and from the cache file a new client
// reads, and the table weighs less than the answer it came in.
TEST_F(ClientAgainstHost, ALargeTreeListsEveryNodeAndComesBackFromItsCacheFile) {
  // The same nodes serve twice, as the source of the JSON answer and as the expected table, so a
  // difference after reading can only come from the way the client parses or stores them.
  std::vector<GitTree::Node> nodes;
  QByteArray body = "{\"sha\":\"x\",\"tree\":[";
  // Different divisors mix the special cases: 97 for a path outside ASCII, 101 for another type,
  // 89 for a 12-digit id, 53 for capitals. Node 0 meets all four and gets the type "odd". Node 101
  // is odd and gets "commit". The multiplier spreads the ids so that neighbours differ.
  for (int n = 0; n < 30000; ++n) {
    // Mostly blobs with real ids; now and then another type, an id of
    // another form, and a path outside ASCII.
    GitTree::Node node{QStringLiteral("assets/p%1%2.png").arg(n).arg(n % 97 ? QString() : QStringLiteral("-caf\u00e9")),
                       n % 101 ? QStringLiteral("blob") : n % 2 ? QStringLiteral("commit") : QStringLiteral("odd"),
                       QString::number(quint64(n) * 7919, 16).rightJustified(n % 89 ? 40 : 12, u'0')};
    // Capitals must survive the compact form. For n = 53 the product is 419707, or 6677b in hex,
    // which is sent as 6677B after the zero padding; a table that packed hex digits without noting
    // their case would give back the small letter.
    if (n % 53 == 0) node.sha = node.sha.toUpper();
    body += (n ? "," : "") + QJsonDocument(QJsonObject{{"path", node.path}, {"mode", "100644"}, {"type", node.type},
                                                       {"sha", node.sha}, {"size", n}})
                                 .toJson(QJsonDocument::Compact);
    nodes.push_back(std::move(node));
  }
  body += "],\"truncated\":false}";
  CodeHostReply reply = CodeHostReply::json(200, {});
  reply.body = body;
  reply.withHeader("ETag", "\"large\"");
  // The scripted reply need not be a failure: here a 200 stands in for the host's own tree. It was
  // given an entity tag above because an answer without one is not cached, and the second half of
  // this test reads the cache file.
  host.scriptFailure("GET", QStringLiteral("git/trees/"), reply);

  const GitTree expected(nodes);
  {
    auto client = newClient();
    const Result<GitHubShinglesClient::TreeRead> read = run(client->fetchRepoTreeChecked());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->entries.size(), nodes.size());
    EXPECT_TRUE(read->entries == expected);
    // Looks at one unusual node in full. 101 is the first index after 0 with a type other than
    // blob, so a table that stored every type as blob would fail here with a readable difference.
    EXPECT_EQ(read->entries[101].node(), nodes[101]);
    EXPECT_LT(read->entries.bytes(), size_t(body.size()));
    // The answer was read from a file of its own, gone once read.
    const QFileInfo cache(client->treeCachePath());
    // The hidden-files flag is needed so that a temporary file with a leading dot would be listed
    // too. The pattern is built from the cache file's own name, so other files in the directory do
    // not disturb the check.
    EXPECT_EQ(cache.dir().entryList({cache.fileName() + QStringLiteral(".answer-*")}, QDir::Files | QDir::Hidden),
              QStringList());
  }
  auto restarted = newClient();
  // This client has sent no request yet. Its tree can only have come from the cache file, which
  // must hold the unusual ids, types and paths as exactly as the answer did.
  ASSERT_TRUE(restarted->treeCache());
  EXPECT_EQ(restarted->treeCache()->etag, "\"large\"");
  EXPECT_TRUE(restarted->treeCache()->entries == expected);
}

// Repository names become paths and requests only as one path component;
// everything else in a path is percent-encoded.
TEST_F(ClientAgainstHost, BadIdsBecomePlaceholdersAndBadMediaNamesAreSkipped) {
  // The id inside the file disagrees with the directory it is stored in. The directory name b1 is
  // a valid component, so the listing can still show the entry under that name while it refuses
  // the id in the JSON.
  Shingle evil;
  evil.id = QStringLiteral("../../escape");
  evil.updatedAt = QStringLiteral("2024-01-01T00:00:00.000Z");
  seed({{"shingles/queue/b1/shingle.json", evil.encode()},
        {"shingles/queue/c1/shingle.json", R"({"description":"no id","updated_at":"2024-01-02T00:00:00.000Z"})"},
        {"shingles/queue/d #1/shingle.json", itemJson("d #1", "2024-01-03T00:00:00.000Z")},
        {"shingles/queue/d #1/a\\b.png", "x"},
        {"shingles/queue/d #1/ok?.png", "y"},
        {"shingles/queue/e1/shingle.json", "not json"}});
  QStringList warnings;
  // The sink writes into a local list by reference, so the old one is put back right after the
  // listing and before the first assertion that could leave the function. Otherwise later log
  // lines would reach a list that no longer exists.
  const platform::LogSink old = platform::setLogSink([&](platform::LogLevel, const QString &line) { warnings << line; });
  auto client = newClient();
  const Result<std::vector<Shingle>> items = run(client->fetchFolder(ShingleFolder::queue));
  platform::setLogSink(old);
  ASSERT_TRUE(items) << statusOf(items.error()).toStdString();
  // Keyed by id because the order does not matter here. Four distinct keys also show that the
  // entry with the bad id was filed under its directory's name and that the unreadable e1 was kept
  // rather than dropped.
  std::map<QString, Shingle> byId;
  for (const Shingle &s : *items) byId[s.id] = s;
  ASSERT_EQ(byId.size(), 4u) << ids(*items).join(u',').toStdString();
  EXPECT_TRUE(byId.at("b1").loadFailed);
  EXPECT_TRUE(byId.at("b1").description.contains(QStringLiteral("not one path component")));
  EXPECT_FALSE(byId.at("c1").loadFailed);  // an item without an id takes its directory's name
  EXPECT_EQ(byId.at("c1").description, "no id");
  EXPECT_EQ(byId.at("d #1").mediaURLs, QStringList{"shingles/queue/d #1/ok?.png"});
  EXPECT_TRUE(byId.at("e1").loadFailed);
  EXPECT_TRUE(byId.at("e1").description.startsWith(QStringLiteral("⚠️ e1 — decode failed (")));
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const QString &l) { return l.contains(QStringLiteral("a\\b.png")); }));

  // The same id reads the same the next time (no new UUID per read).
  const Result<Shingle> c1 = run(client->fetchShingle(QStringLiteral("c1"), ShingleFolder::queue));
  ASSERT_TRUE(c1);
  EXPECT_EQ(c1->id, "c1");
  const Result<Shingle> spaced = run(client->fetchShingle(QStringLiteral("d #1"), ShingleFolder::queue));
  ASSERT_TRUE(spaced) << statusOf(spaced.error()).toStdString();
  EXPECT_EQ(spaced->mediaURLs, QStringList{"shingles/queue/d #1/ok?.png"});
  // This item name holds a space and a number sign. Sent unescaped, the number sign would begin a
  // URL fragment and cut off what follows it, so finding the ref parameter in the route shows that
  // the name was encoded.
  const fake::CodeHostRequest read = host.requests("GET", QStringLiteral("contents/shingles/queue/d #1")).front();
  EXPECT_TRUE(read.route.contains(QStringLiteral("?ref=main")));
  // A placeholder is never written over the item, and a bad id reaches no request.
  const int puts = host.count("PUT");
  // Here the id is a valid component and the refusal comes from the item being a placeholder.
  // Writing it would replace the stored JSON with the warning text. The next two calls are refused
  // for another reason, a name that is not one path component.
  EXPECT_FALSE(run(client->putShingle(byId.at("b1"), ShingleFolder::queue)));
  EXPECT_TRUE(GitHubClientError::is(run(client->putShingle(evil, ShingleFolder::queue)).error(), Kind::invalidURL));
  EXPECT_TRUE(GitHubClientError::is(
      run(client->uploadMedia("x", QStringLiteral("../x.png"), QStringLiteral("c1"), ShingleFolder::queue)).error(), Kind::invalidURL));
  EXPECT_EQ(host.count("PUT"), puts);
  // A path that climbs out of the repository's contents goes nowhere.
  const size_t sent = host.log().size();
  // The count taken before covers the whole request log, reads included. The first call reports
  // invalidURL, while the image lookup returns an optional and so can only answer with no value.
  EXPECT_TRUE(GitHubClientError::is(run(client->fetchFileContent(QStringLiteral("shingles/../../../user"))).error(), Kind::invalidURL));
  EXPECT_FALSE(run(client->localImageURL(QStringLiteral("shingles/queue/../../x/shot.png"))));
  EXPECT_EQ(host.log().size(), sent);
}

// A branch name goes into the query of a contents read and into the ref path that a move updates.
// Both places are exercised, since an encoding that suits one need not suit the other.
TEST_F(ClientAgainstHost, ABranchNameWithASlashIsEncodedInEveryRequest) {
  // The config is changed before the client is built, and this repository has to be created under
  // the same name and branch. The fixture's default repository plays no part in this test.
  config.githubRepo = QStringLiteral("tester/slashed");
  config.githubBranch = QStringLiteral("feature/x+1");
  host.addRepository(config.githubRepo, config.githubBranch)
      .commit({{"shingles/done/z1/shingle.json", itemJson("z1", "2024-01-01T00:00:00.000Z")}});
  auto client = newClient();
  const Result<std::vector<Shingle>> done = run(client->fetchFolder(ShingleFolder::done));
  ASSERT_TRUE(done) << statusOf(done.error()).toStdString();
  EXPECT_EQ(ids(*done), QStringList{"z1"});
  const fake::CodeHostRequest read = host.requests("GET", QStringLiteral("contents/")).front();
  // The slash becomes %2F and the plus sign %2B. A bare plus in a query is commonly read as a
  // space, which would name a different branch.
  EXPECT_TRUE(read.route.endsWith(QStringLiteral("?ref=feature%2Fx%2B1"))) << read.route.toStdString();
  Shingle moved;
  moved.id = QStringLiteral("z1");
  const Result<bool> move = run(client->moveShingle(moved, QStringLiteral("z1"), ShingleFolder::done, ShingleFolder::agent));
  ASSERT_TRUE(move) << statusOf(move.error()).toStdString();
  EXPECT_TRUE(host.repository(config.githubRepo).readFile(QStringLiteral("shingles/agent/z1/shingle.json")));
}

// A cut tree is treated as a failure of the whole listing, because the entries left out would
// otherwise look like deleted items. The first listing succeeds on purpose, so that a cache
// exists, in memory and on disk, for the failure to remove.
TEST_F(ClientAgainstHost, ATruncatedTreeFailsEveryListingAndDropsTheCache) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")},
        {"shingles/agent/b/shingle.json", itemJson("b", "2024-01-01T00:00:00.000Z")}});
  auto client = newClient();
  ASSERT_TRUE(run(client->fetchEveryFolder()));
  client->waitForCacheWrites();
  ASSERT_TRUE(QFile::exists(client->treeCachePath()));
  // The new commit is needed for the limit to show. With the tree unchanged, the conditional
  // request would be answered 304 without a body, and no truncated flag would reach the client.
  host.repository().commit({{"shingles/agent/c/shingle.json", itemJson("c", "2024-01-01T00:00:00.000Z")}});
  host.setTreeEntryLimit(3);
  const Result<FolderListings> cut = run(client->fetchEveryFolder());
  ASSERT_FALSE(cut);
  EXPECT_TRUE(GitHubClientError::is(cut.error(), Kind::serverError));
  EXPECT_FALSE(client->treeCache());
  // Cache file changes may still be under way when the listing returns, so the test waits before
  // looking for the file.
  client->waitForCacheWrites();
  EXPECT_FALSE(QFile::exists(client->treeCachePath()));
  // The next read is unconditional.
  (void)run(client->fetchEveryFolder());
  // The outcome of the call before this does not matter, only the header it sent. A tag kept from
  // the dropped cache could earn a 304 with no stored tree left to use for it.
  EXPECT_TRUE(host.requests("GET", QStringLiteral("git/trees/")).back().header("If-None-Match").isEmpty());
}

// An answer without an entity tag is used but not cached; base64 broken by
// CR LF pairs reads like the unbroken text.
TEST_F(ClientAgainstHost, AnswersWithoutAnETagAreUsedButNotCached) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")}});
  auto client = newClient();
  ASSERT_TRUE(run(client->fetchEveryFolder()));
  // Taken while the host still sends tags. It serves twice below: the cache must keep it after an
  // untagged answer, and the next request must still carry it.
  const QString oldTag = client->treeCache()->etag;
  host.repository().commit({{"shingles/agent/b/shingle.json", itemJson("b", "2024-01-02T00:00:00.000Z")}});
  host.setAnswerHook([](const fake::CodeHostRequest &request, CodeHostReply &reply) {
    // Goes from the last header to the first because removing one shifts those behind it. A
    // forward loop would skip the header that follows each removal.
    for (qsizetype i = reply.headers.size() - 1; i >= 0; --i)
      if (reply.headers[i].first.compare("ETag", Qt::CaseInsensitive) == 0) reply.headers.removeAt(i);
    if (request.route.startsWith(QStringLiteral("contents/"))) {
      QJsonObject body = QJsonDocument::fromJson(reply.body).object();
      // The line feeds the host put in are taken out first, then one CR LF pair goes in after four
      // characters, which is the length of one base64 group. The decoder must skip both characters
      // to arrive at the original bytes.
      body.insert("content", body.value("content").toString().remove(u'\n').insert(4, QStringLiteral("\r\n")));
      reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
  });
  const Result<FolderListings> fresh = run(client->fetchEveryFolder());
  ASSERT_TRUE(fresh) << statusOf(fresh.error()).toStdString();
  EXPECT_EQ(ids(fresh->at(ShingleFolder::agent).items), QStringList({"b", "a"}));
  // The untagged tree was used for the listing but did not replace the stored one. Replacing the
  // entries while keeping the old tag would join a tag to a tree it does not describe.
  EXPECT_EQ(client->treeCache()->etag, oldTag);
  (void)run(client->fetchEveryFolder());
  EXPECT_EQ(QString::fromUtf8(host.requests("GET", QStringLiteral("git/trees/")).back().header("If-None-Match")), oldTag);
  EXPECT_EQ(host.requests("GET", QStringLiteral("contents/shingles/agent/b")).size(), 1u);  // b's bytes come from memory
}

// A row without a reply lets the fake host answer by itself from the token or branch given; a row
// with one scripts that status for the tree request. Access failures and the 422 quote their
// number, and the 204, having no message to pass on, ends in "unknown".
TEST_F(ClientAgainstHost, StatusesMapToTheirErrors) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")}});
  const struct {
    const char *name;
    std::optional<CodeHostReply> reply;
    const char *token;
    const char *branch;
    const char *description;
    bool hostBilled;  // every HTTP answer but a 304 counts here; the host spends none on a 401
  } rows[] = {
      {"wrong token", std::nullopt, "ghp_wrong", "main", "GitHub API error 401: Access denied.", false},
      {"forbidden", CodeHostReply::error(403, QStringLiteral("no")), nullptr, "main", "GitHub API error 403: Access denied.", true},
      {"unknown branch", std::nullopt, nullptr, "nope", "File not found on GitHub.", true},
      {"server", CodeHostReply::error(502, QStringLiteral("bad gateway")), nullptr, "main", "GitHub server error.", true},
      {"unprocessable", CodeHostReply::error(422, QStringLiteral("Validation Failed")), nullptr, "main",
       "GitHub API error 422: Validation Failed", true},
      {"no content", CodeHostReply::json(204, {}), nullptr, "main", "GitHub API error 204: unknown", true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Token and branch are set anew in each row, with a null token meaning the host's default one.
    // Without that the wrong token of the first row would make the following rows fail as 401.
    storeToken(QString::fromLatin1(row.token ? row.token : FakeCodeHost::kDefaultToken));
    config.githubBranch = QString::fromLatin1(row.branch);
    if (row.reply) host.scriptFailure("GET", QStringLiteral("git/trees/"), *row.reply);
    auto client = newClient();
    const int before = host.billedCount();
    const Result<FolderListings> listed = run(client->fetchEveryFolder());
    ASSERT_FALSE(listed);
    EXPECT_EQ(statusOf(listed.error()), QString::fromUtf8(row.description));
    // The client books every row as billed, the 401 too, although the host spends nothing on that
    // one. Its own count can therefore run ahead of the host's, and the difference is checked on
    // the next line.
    EXPECT_TRUE(log->snapshot().back().billed);
    EXPECT_EQ(host.billedCount() - before, row.hostBilled ? 1 : 0);
  }
  storeToken(QString());
  // The last row already uses this branch, but setting it here leaves the missing token as the
  // only thing wrong. The log size is then compared to show that the refusal happens before a
  // request is made.
  config.githubBranch = QStringLiteral("main");
  const int requests = int(host.log().size());
  EXPECT_EQ(statusOf(run(newClient()->fetchEveryFolder()).error()), "No GitHub PAT configured.");
  EXPECT_EQ(int(host.log().size()), requests);
}

// Only an absent token is "no token": a keyring that cannot answer says so,
// and nothing goes out.
TEST_F(ClientAgainstHost, AKeyringThatCannotAnswerSaysSoAndSendsNothing) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")}});
  // A keyring holding the token that answers every call with `answer`.
  const auto install = [&](platform::SecretStatus answer) {
    // The stored item and the scripted answer are set through the keyring before it is moved into
    // the Keychain. The item is present in every case, so the refusals below depend on the answer
    // alone. The shared secrets are reset at the end so that an earlier lookup cannot serve the
    // new keyring.
    auto keyring = std::make_unique<vantry_test::ScriptedKeyring>();
    (*keyring->items)[QString::fromLatin1(ShinglesSecrets::kKeychainService) + u'/' + config.patKey] = FakeCodeHost::kDefaultToken;
    *keyring->answer = answer;
    platform::Keychain::resetMemoryBackend();
    platform::Keychain::installPersistentStore(std::move(keyring));
    ShinglesSecrets::resetSharedForTesting();
  };
  const struct {
    platform::SecretStatus answer;
    const char *description;
  } rows[] = {{platform::SecretStatus::Locked, "The keyring is locked. Unlock it so the GitHub token can be read."},
              {platform::SecretStatus::Failed, "The keyring could not be read."}};
  for (const auto &row : rows) {
    install(row.answer);
    const Result<FolderListings> refused = run(newClient()->fetchEveryFolder());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().localizedDescription(), QString::fromUtf8(row.description));
  }
  EXPECT_TRUE(host.log().empty());
  // The same keyring contents now give a working token. This shows that the two refusals came from
  // the keyring's answer and not from an item stored under the wrong key.
  install(platform::SecretStatus::Found);
  EXPECT_TRUE(run(newClient()->fetchEveryFolder()));
  ShinglesSecrets::resetSharedForTesting();
  // The Keychain and the shared secrets are process-wide, so the scripted keyring would outlive
  // this test. Going back to the memory backend keeps it away from the tests that run afterwards.
  platform::Keychain::useMemoryBackend();
}

// The client holds back the last hundred requests of the host's budget. Starting at 102, the tree
// read leaves 101, the file read leaves 100, and the third request is refused locally until the
// reset time the host gave.
TEST_F(ClientAgainstHost, TheReserveRefusesAtOneHundredUntilTheReset) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")}});
  const Date reset = kStart.addingTimeInterval(600);
  host.setRateBudget(5000, 102, reset);
  auto client = newClient();
  const QString file = QStringLiteral("shingles/agent/a/shingle.json");
  ASSERT_TRUE(run(client->folderRawCount(ShingleFolder::agent)));
  EXPECT_EQ(client->rateLimitRemaining(), 101);  // 101 still passes
  ASSERT_TRUE(run(client->fetchFileContent(file)));
  EXPECT_EQ(client->rateLimitRemaining(), 100);
  const size_t sent = host.log().size();
  const Result<GitHubShinglesClient::FileContent> refused = run(client->fetchFileContent(file));
  ASSERT_FALSE(refused);
  const std::optional<GitHubClientError> e = GitHubClientError::of(refused.error());
  ASSERT_TRUE(e && e->kind == Kind::rateLimited);
  EXPECT_EQ(e->until, reset);
  // An unchanged log size is what separates this refusal from a 403 sent by the host. The refusal
  // still leaves a record in the client's own log, with status -1 and dashes for the path and
  // method because no request was made.
  EXPECT_EQ(host.log().size(), sent);
  const GitHubRequestRecord record = log->snapshot().back();
  EXPECT_EQ(record.status, -1);
  EXPECT_EQ(record.path, "-");
  EXPECT_EQ(record.method, "-");
  EXPECT_EQ(record.rateRemaining, 100);
  // Once the reset has passed, the stale count refuses nothing.
  platform::Clock::advance(601);
  // The reset is 600 seconds after the start and the clock is now at 601. The client still
  // remembers 100 remaining, so this passes only if it drops a count whose window has ended.
  ASSERT_TRUE(run(client->fetchFileContent(file)));
  EXPECT_EQ(host.log().size(), sent + 1);
}

// A new client knows no budget yet, so its first request goes out even though the host has nothing
// left. It learns the limit and the reset time from the 403 and holds back by itself from then on.
TEST_F(ClientAgainstHost, ASpentBudgetIsRateLimitedUntilTheHostsReset) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")}});
  const Date reset = kStart.addingTimeInterval(300);
  host.setRateBudget(5000, 0, reset);
  auto client = newClient();
  const Result<FolderListings> spent = run(client->fetchEveryFolder());
  ASSERT_FALSE(spent);
  EXPECT_EQ(GitHubClientError::of(spent.error())->until, reset);
  EXPECT_EQ(host.log().back().status, 403);
  // Until the reset nothing goes out; after it the host's new window answers.
  const size_t sent = host.log().size();
  EXPECT_FALSE(run(client->fetchEveryFolder()));
  EXPECT_EQ(host.log().size(), sent);
  platform::Clock::advance(301);
  const Result<FolderListings> after = run(client->fetchEveryFolder());
  ASSERT_TRUE(after) << statusOf(after.error()).toStdString();
  EXPECT_EQ(ids(after->at(ShingleFolder::agent).items), QStringList{"a"});
  // A 403 with budget left is plain access denied.
  host.scriptFailure("GET", QStringLiteral("git/trees/"), CodeHostReply::error(403, QStringLiteral("Resource not accessible")));
  // The same status now has another meaning. The host's window was renewed and the last count the
  // client saw is above zero, so the 403 is reported as denied access and not as a rate limit with
  // a time to wait for.
  EXPECT_EQ(statusOf(run(client->fetchEveryFolder()).error()), "GitHub API error 403: Access denied.");
}

// Five requests without an HTTP answer start a minute's cooldown in which
// nothing goes out; one answer, even an error, ends the streak.
TEST_F(ClientAgainstHost, TheBreakerCoolsDownAfterTransportFailuresAndCapsTheHour) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")}});
  vantry_test::RefusedPort refused;
  ASSERT_TRUE(refused.isValid());
  // The base address is put in the environment, and further down it is pointed back at the host
  // while the same client lives on. The client must take up the change, because the streak of
  // failures being tested belongs to that one object.
  qputenv(GitHubShinglesClient::kApiBaseSetting, QByteArray("http://127.0.0.1:") + QByteArray::number(refused.port()));
  auto client = newClient();
  for (int i = 0; i < 5; ++i) {
    const Result<FolderListings> failed = run(client->fetchEveryFolder());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(GitHubClientError::is(failed.error(), Kind::networkError)) << statusOf(failed.error()).toStdString();
    EXPECT_EQ(log->snapshot().back().statusLabel(), "NETERR");
  }
  qputenv(GitHubShinglesClient::kApiBaseSetting, host.url().toUtf8());
  // At 59 seconds the cooldown has one second left. The host can be reached again by now, so the
  // empty host log shows that the client held the request back itself. One second later, at
  // exactly 60, the request is let through.
  platform::Clock::advance(59);
  const Result<FolderListings> cooling = run(client->fetchEveryFolder());
  ASSERT_FALSE(cooling);
  EXPECT_EQ(GitHubClientError::of(cooling.error())->until, kStart.addingTimeInterval(60));
  EXPECT_EQ(log->snapshot().back().statusLabel(), "REFUSED");
  EXPECT_TRUE(host.log().empty());
  platform::Clock::advance(1);
  host.scriptFailure("GET", QStringLiteral("git/trees/"), CodeHostReply::error(500));
  EXPECT_FALSE(run(client->fetchEveryFolder()));
  // A 500 is still an HTTP answer, so it clears both the streak and the cooldown. The breaker
  // counts failures to reach the host, not bad news from it.
  EXPECT_EQ(client->breaker().consecutiveTransportFailures, 0);
  EXPECT_FALSE(client->breaker().cooldownUntil);

  // The local hourly ceiling: billed requests only, over a sliding hour.
  client->breaker().hourlyCeiling = 3;  // the 500 above was the first billed request
  // The tree: one more; the item read the listing names passes the ceiling.
  const Result<FolderListings> listed = run(client->fetchEveryFolder());
  ASSERT_TRUE(listed) << statusOf(listed.error()).toStdString();
  platform::Clock::advance(10);
  ASSERT_TRUE(run(client->fetchEveryFolder()));  // a free 304 enters no window
  // The two entries are the 500 and the tree read, both booked at second 60. Neither the item read
  // nor the 304 was added.
  EXPECT_EQ(client->breaker().billedTimes.size(), 2u);
  Shingle b;
  b.id = QStringLiteral("b");
  ASSERT_TRUE(run(client->putShingle(b, ShingleFolder::human)));
  const Result<FolderListings> capped = run(client->fetchEveryFolder());
  ASSERT_FALSE(capped);
  // The PUT at second 70 is the third entry and fills the ceiling. Room returns when the oldest
  // entry, booked at second 60, is an hour old, which gives 60 + 3600 and not a full hour from the
  // refusal.
  EXPECT_EQ(GitHubClientError::of(capped.error())->until, kStart.addingTimeInterval(60 + 3600));
}

// A first listing of more items than the local hourly ceiling reads them all
// and leaves the window to the tree, so the polls after it go out; GitHub's
// own budget, with its reserve, still stops it.
TEST_F(ClientAgainstHost, AFirstListingOfMoreItemsThanTheCeilingCompletesWithinGitHubsBudget) {
  // Three times the ceiling of 8 set below, so a client that counted item reads against the
  // ceiling would stop well before the end. The number is also above the ten reads that the second
  // case's budget allows.
  constexpr int kItems = 24;
  std::map<QString, QByteArray> files;
  for (int i = 0; i < kItems; ++i) {
    const QString id = QStringLiteral("i%1").arg(i, 2, 10, QLatin1Char('0'));
    files[QStringLiteral("shingles/agent/%1/shingle.json").arg(id)] = itemJson(id, "2024-01-01T00:00:00.000Z");
  }
  seed(files);
  const struct {
    int budget;  // GitHub's remaining requests before the listing
    int loaded;  // items read before the reserve of 100 refuses
  } cases[] = {{5000, kItems}, {GitHubShinglesClient::kRateLimitReserve + 11, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.budget);
    // The cases share one cache directory. Left in place, the first case's blobs and tree would
    // serve the second one from disk, and its small budget would never come into play.
    QDir(platform::Paths::documentPath(QStringLiteral("Cache"))).removeRecursively();
    host.setRateBudget(5000, c.budget, kStart.addingTimeInterval(3600));
    auto client = newClient();
    client->breaker().hourlyCeiling = 8;
    const Result<FolderListings> first = run(client->fetchEveryFolder());
    ASSERT_TRUE(first) << statusOf(first.error()).toStdString();
    const std::vector<Shingle> &items = first->at(ShingleFolder::agent).items;
    ASSERT_EQ(items.size(), size_t(kItems));
    // Items that could not be read stay in the listing as placeholders, so the size is 24 in both
    // cases and only this count shows how many were really loaded.
    const auto loaded = std::count_if(items.begin(), items.end(), [](const Shingle &s) { return !s.loadFailed; });
    if (c.loaded == kItems) {
      EXPECT_EQ(loaded, kItems);
    } else {
      // Four reads are out at once and answers may come back in any order, so
      // the client counts a read still out as unbilled even when the host has
      // billed it: it may stop up to three reads early, never late.
      EXPECT_LE(loaded, c.loaded);
      EXPECT_GE(loaded, c.loaded - 3);
      EXPECT_GE(host.rateRemaining(), GitHubShinglesClient::kRateLimitReserve);
    }
    // One entry after up to 24 item reads: the tree. That leaves seven of the eight places for
    // later polls.
    EXPECT_EQ(client->breaker().billedTimes.size(), 1u);
    if (c.loaded < kItems) continue;
    const size_t sent = host.log().size();
    const Result<FolderListings> again = run(client->fetchEveryFolder());
    ASSERT_TRUE(again) << statusOf(again.error()).toStdString();
    EXPECT_EQ(host.log().size(), sent + 1);
    EXPECT_EQ(host.log().back().status, 304);
  }
}

TEST_F(ClientAgainstHost, CountersBookEveryAnswerByCategory) {
  seed({{"shingles/agent/a/shingle.json", itemJson("a", "2024-01-01T00:00:00.000Z")}});
  // Flushed before the keys are removed, so that counts held over from earlier work are not added
  // after the removal. From here on the counters can be compared with absolute numbers.
  GitHubRequestMetrics::flush();
  platform::UserDefaults &d = platform::UserDefaults::standard();
  for (const char *k : {"ghReqTotal", "ghReqBilled", "ghTreeBilled", "ghReadBilled", "ghWriteBilled", "ghRateRemaining", "ghRateLimit", "ghRateReset"})
    d.remove(QString::fromLatin1(k));
  host.setRateBudget(5000, 4000, kStart.addingTimeInterval(900));
  auto client = newClient();
  ASSERT_TRUE(run(client->fetchEveryFolder()));  // tree 200, one contents read
  ASSERT_TRUE(run(client->fetchEveryFolder()));  // tree 304
  Shingle b;
  b.id = QStringLiteral("b");
  ASSERT_TRUE(run(client->putShingle(b, ShingleFolder::human)));
  // The four requests are a full tree, one item read, a tree answered 304 and one PUT. Three of
  // them are billed, one in each category, which also takes the host's budget from 4000 to 3997.
  EXPECT_EQ(counter("ghReqTotal"), 4);
  EXPECT_EQ(counter("ghReqBilled"), 3);
  EXPECT_EQ(counter("ghTreeBilled"), 1);
  EXPECT_EQ(counter("ghReadBilled"), 1);
  EXPECT_EQ(counter("ghWriteBilled"), 1);
  EXPECT_EQ(counter("ghRateRemaining"), 3997);
  EXPECT_EQ(counter("ghRateLimit"), 5000);
  // The reset time is read from the defaults directly because it is stored as a floating-point
  // number of seconds since 1970, and the helper reads integers. The flush the helper would do is
  // therefore done here.
  GitHubRequestMetrics::flush();
  EXPECT_EQ(d.doubleValue(QStringLiteral("ghRateReset")), kStart.addingTimeInterval(900).timeIntervalSince1970());
  QStringList callers;
  for (const GitHubRequestRecord &r : log->snapshot()) callers << r.caller;
  // The names come in the order the requests were made. They belong to the methods that sent them,
  // not to the public calls in this test: fetchEveryFolder and putShingle do not appear.
  EXPECT_EQ(callers, QStringList({"fetchRepoTreeChecked()", "fetchFileContent(_:)", "fetchRepoTreeChecked()",
                                  "putRawFile(_:data:sha:recoverFromStaleSha:)"}));
  EXPECT_EQ(log->snapshot().front().path, "git/trees/main?recursive=1");
}

// A write to an existing file must name the blob it replaces. The client tries with the sha it
// knows, or none, and after a 422 reads the current one and tries once more. A second refusal goes
// to the caller, since someone else is changing the file.
TEST_F(ClientAgainstHost, AStaleShaIsRecoveredOnceAndAConflictIsReported) {
  seed({{"shingles/human/x/shingle.json", itemJson("x", "2024-01-01T00:00:00.000Z")},
        {"shingles/human/x/shot.png", "old"}});
  auto client = newClient();
  Shingle x = Shingle::decode(itemJson("x", "2024-03-01T00:00:00.000Z", "new text")).value();
  // No tree cached: the PUT carries no sha, the host answers 422, one read and one PUT follow.
  ASSERT_TRUE(run(client->putShingle(x, ShingleFolder::human)));
  const std::vector<fake::CodeHostRequest> puts = host.requests("PUT");
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].status, 422);
  EXPECT_FALSE(puts[0].json().contains("sha"));
  // The second PUT names the blob that was stored before, not the one being written. It must be
  // the content read back after the refusal, which here is still the seeded file.
  EXPECT_EQ(puts[1].json().value("sha").toString(), GitBlob::sha(itemJson("x", "2024-01-01T00:00:00.000Z")));
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 1);
  EXPECT_EQ(host.repository().readFile(QStringLiteral("shingles/human/x/shingle.json")), x.encode());
  EXPECT_EQ(puts[1].json().value("message").toString(), "Update shingles/human/x/shingle.json");

  // Someone else changes the file between the read and the write: the second
  // 422 is reported, with no third attempt.
  for (const char *theirs : {"theirs", "theirs again"})
    host.scriptCommitBehindBack("PUT", QStringLiteral("contents/shingles/human/x/shot.png"),
                                {{QStringLiteral("shingles/human/x/shot.png"), QByteArray(theirs)}});
  // One scripted commit lands ahead of the first PUT and the other ahead of the retry. The sha
  // read in between belongs to "theirs", but the file already holds "theirs again" when it is
  // used.
  const Result<void> stale = run(client->uploadMedia("mine", QStringLiteral("shot.png"), QStringLiteral("x"), ShingleFolder::human));
  ASSERT_FALSE(stale);
  const std::optional<GitHubClientError> e = GitHubClientError::of(stale.error());
  ASSERT_TRUE(e && e->kind == Kind::httpError);
  EXPECT_EQ(e->status, 422);
  EXPECT_EQ(host.count("PUT", QStringLiteral("contents/shingles/human/x/shot.png")), 2);

  // A delete with a sha that is not the file's is a conflict; a file already gone is deleted.
  EXPECT_TRUE(GitHubClientError::is(run(client->deleteFile(QStringLiteral("shingles/human/x/shot.png"), GitBlob::sha("old"))).error(),
                                    Kind::conflict));
  // A delete aims at the file being absent, so a path with no file counts as done whatever sha is
  // passed. The sha matters only while a file is there, where a mismatch means it holds something
  // the caller has not seen.
  EXPECT_TRUE(run(client->deleteFile(QStringLiteral("shingles/human/nothing.png"), GitBlob::sha("old"))));
  const fake::CodeHostRequest del = host.requests("DELETE").front();
  EXPECT_EQ(del.json().value("message").toString(), "Delete shingles/human/x/shot.png");
  EXPECT_EQ(del.json().value("branch").toString(), "main");
}

// The client works out the blob id of the bytes it sent and compares it with the one in the
// answer. The hook changes that id in PUT replies while the status stays 201, so the message shows
// a success status beside a failed check.
TEST_F(ClientAgainstHost, AnUploadIsVerifiedAgainstTheStoredBlobId) {
  seed({{"README.md", "repo"}});
  auto client = newClient();
  const QString wrong = GitBlob::sha("something else");
  host.setAnswerHook([&](const fake::CodeHostRequest &request, CodeHostReply &reply) {
    if (request.request.method != "PUT") return;
    QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    QJsonObject content = body.value("content").toObject();
    content.insert("sha", wrong);
    body.insert("content", content);
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  });
  const QByteArray bytes("\x89PNG....", 8);
  const Result<void> put = run(client->uploadMedia(bytes, QStringLiteral("a.png"), QStringLiteral("i1"), ShingleFolder::agent));
  ASSERT_FALSE(put);
  EXPECT_EQ(statusOf(put.error()), QStringLiteral("GitHub API error 201: upload verification failed for shingles/agent/i1/a.png: "
                                                  "stored blob %1 ≠ expected %2")
                                       .arg(wrong, GitBlob::sha(bytes)));
  // With the hook gone the same bytes are accepted. A second file name is used because the first
  // upload was stored; only its answer had been altered.
  host.setAnswerHook({});
  EXPECT_TRUE(run(client->uploadMedia(bytes, QStringLiteral("b.png"), QStringLiteral("i1"), ShingleFolder::agent)));
}

// The write lands but its answer is lost: the retry finds the same bytes
// stored and sends nothing more, so the item is committed once.
TEST_F(ClientAgainstHost, AReplyLostMidUploadPostsOnce) {
  seed({{"README.md", "repo"}});
  // Kept so that the end of the test can count commits: if the head's single parent is still this
  // one, exactly one commit was made however many PUTs were sent.
  const QString seeded = host.repository().head();
  auto client = newClient();
  Shingle item = Shingle::decode(itemJson("n1", "2024-05-01T00:00:00.000Z")).value();
  // The network layer resends a request whose connection closed unanswered: each is cut.
  host.scriptFailure("PUT", QStringLiteral("contents/"), CodeHostReply::replyLost(), FakeCodeHost::kDropTimes);
  const Result<void> lost = run(client->putShingle(item, ShingleFolder::queue));
  ASSERT_FALSE(lost);
  EXPECT_TRUE(GitHubClientError::is(lost.error(), Kind::networkError)) << statusOf(lost.error()).toStdString();
  // Takes away any cuts that were not used up, so that the second attempt gets real answers. The
  // item itself is already in the repository at this point, although the first call reported a
  // network error.
  host.clearScriptedFailures();
  ASSERT_TRUE(run(client->putShingle(item, ShingleFolder::queue)));
  EXPECT_EQ(host.repository().parents(host.repository().head()), QStringList{seeded});
  EXPECT_EQ(host.repository().readFile(QStringLiteral("shingles/queue/n1/shingle.json")), item.encode());
  const std::vector<fake::CodeHostRequest> puts = host.requests("PUT");
  ASSERT_GE(puts.size(), 2u);
  EXPECT_EQ(puts.back().status, 422);  // the retry learned the file was there
  for (const fake::CodeHostRequest &p : puts) EXPECT_FALSE(p.json().contains("sha"));
}

TEST_F(ClientAgainstHost, AMoveIsOneCommitAndIsRebuiltOnceWhenTheBranchMoves) {
  // Explicit lengths keep the zero bytes that open the audio data, which a plain C string would
  // end at. Its literal is split because the f of ftyp is a hex digit and would be read as part of
  // the escape before it.
  const QByteArray png("\x89PNG1", 5), audio = QByteArray("\0\0\0\x18" "ftypM4A ", 12);
  seed({{"shingles/human/m1/shingle.json", itemJson("m1", "2024-01-01T00:00:00.000Z")},
        {"shingles/human/m1/shot.png", png},
        {"shingles/human/m1/voice.m4a", audio},
        {"shingles/human/m1/sub/keep.txt", "stays"}});
  auto client = newClient();
  ASSERT_TRUE(run(client->fetchFileContent(QStringLiteral("shingles/human/m1/shot.png"))));
  Shingle item = Shingle::decode(itemJson("m1", "2024-06-01T00:00:00.000Z", "passed")).value();
  // The other commit lands just before the branch is updated, so the client's new commit no longer
  // builds on the head and the PATCH is refused. Forcing the update would drop that commit; the
  // move has to be built again on top of it.
  host.scriptCommitBehindBack("PATCH", QStringLiteral("git/refs/heads/"),
                              {{QStringLiteral("shingles/agent/other/shingle.json"), itemJson("other", "2024-06-02T00:00:00.000Z")}});
  const int before = int(host.log().size());
  const Result<bool> moved = run(client->moveShingle(item, QStringLiteral("m1"), ShingleFolder::human, ShingleFolder::done));
  ASSERT_TRUE(moved) << statusOf(moved.error()).toStdString();
  EXPECT_TRUE(*moved);
  int gitData = 0;
  for (size_t i = size_t(before); i < host.log().size(); ++i)
    if (host.log()[i].route.startsWith(QStringLiteral("git/"))) ++gitData;
  // Counts both rounds together, the refused one and the rebuilt one. A third round or an extra
  // lookup would raise the number, so this also limits what a move may cost.
  EXPECT_EQ(gitData, 10);
  EXPECT_EQ(host.requests("PATCH").front().status, 422);

  const std::vector<fake::CodeHostRequest> trees = host.requests("POST", QStringLiteral("git/trees"));
  ASSERT_EQ(trees.size(), 2u);
  const QJsonArray entries = trees.front().json().value("tree").toArray();
  // Three files are created under done and three removed from human in the same tree. The item's
  // new JSON is sent inline, the media are named by their existing blob ids and so need no upload,
  // and a null sha removes the old path. The file in the sub directory is in neither half and
  // stays.
  ASSERT_EQ(entries.size(), 6);
  EXPECT_EQ(entries[0].toObject().value("path").toString(), "shingles/done/m1/shingle.json");
  EXPECT_EQ(entries[0].toObject().value("content").toString(), QString::fromUtf8(item.encode()));
  EXPECT_EQ(entries[1].toObject().value("sha").toString(), GitBlob::sha(png));
  EXPECT_TRUE(entries[3].toObject().value("sha").isNull());
  EXPECT_EQ(entries[3].toObject().value("path").toString(), "shingles/human/m1/shingle.json");

  fake::GitRepository &repo = host.repository();
  EXPECT_EQ(repo.commitMessage(repo.head()), QStringLiteral("Move m1: human/ → done/"));
  EXPECT_EQ(repo.readFile(QStringLiteral("shingles/done/m1/shingle.json")), item.encode());
  EXPECT_EQ(repo.readFile(QStringLiteral("shingles/done/m1/voice.m4a")), audio);
  EXPECT_FALSE(repo.readFile(QStringLiteral("shingles/human/m1/shingle.json")));
  EXPECT_FALSE(repo.readFile(QStringLiteral("shingles/human/m1/shot.png")));
  EXPECT_EQ(repo.readFile(QStringLiteral("shingles/human/m1/sub/keep.txt")), "stays");
  EXPECT_TRUE(repo.readFile(QStringLiteral("shingles/agent/other/shingle.json")));  // the other commit is kept

  // The file and directory caches were emptied: the next read is unconditional.
  (void)run(client->fetchFileContent(QStringLiteral("shingles/done/m1/shot.png")));
  EXPECT_TRUE(host.requests("GET", QStringLiteral("contents/")).back().header("If-None-Match").isEmpty());

  // Nothing to move, and a branch that moves twice.
  EXPECT_FALSE(*run(client->moveShingle(item, QStringLiteral("m1"), ShingleFolder::done, ShingleFolder::done)));
  // Both calls succeed with the value false, which means nothing was moved; it is not an error.
  // The first names one folder as source and target, the second an id that has no files.
  EXPECT_FALSE(*run(client->moveShingle(item, QStringLiteral("gone"), ShingleFolder::human, ShingleFolder::done)));
  host.scriptCommitBehindBack("PATCH", QStringLiteral("git/refs/heads/"),
                              {{QStringLiteral("elsewhere.txt"), QByteArray("1")}}, QStringLiteral("one"), 2);
  const Result<bool> twice = run(client->moveShingle(item, QStringLiteral("m1"), ShingleFolder::done, ShingleFolder::agent));
  ASSERT_FALSE(twice);
  // Nothing is visible on the branch until its ref is updated, so a move that is refused twice
  // leaves the item whole in its old folder.
  EXPECT_TRUE(repo.readFile(QStringLiteral("shingles/done/m1/shingle.json")));
}

TEST_F(ClientAgainstHost, DeletingAnItemTriesEveryFileAndReportsAFailure) {
  seed({{"shingles/human/d/a.png", "a"}, {"shingles/human/d/b.png", "b"}, {"shingles/human/d/shingle.json", "{}"}});
  auto client = newClient();
  // By name the failing file stands between the other two, so the checks below tell a client that
  // goes on after a failure from one that stops there.
  host.scriptFailure("DELETE", QStringLiteral("contents/shingles/human/d/b.png"), CodeHostReply::error(500));
  const Result<void> partial = run(client->deleteShingle(QStringLiteral("d"), ShingleFolder::human));
  ASSERT_FALSE(partial);
  EXPECT_TRUE(GitHubClientError::is(partial.error(), Kind::serverError));
  EXPECT_EQ(host.count("DELETE"), 3);
  EXPECT_FALSE(host.repository().readFile(QStringLiteral("shingles/human/d/a.png")));
  EXPECT_TRUE(host.repository().readFile(QStringLiteral("shingles/human/d/b.png")));
  EXPECT_FALSE(host.repository().readFile(QStringLiteral("shingles/human/d/shingle.json")));
  // The next push deletes what is left; an item already gone is no error.
  ASSERT_TRUE(run(client->deleteShingle(QStringLiteral("d"), ShingleFolder::human)));
  EXPECT_TRUE(run(client->deleteShingle(QStringLiteral("d"), ShingleFolder::human)));
  // Three deletes from the first call plus one for the remaining b.png. The last call found no
  // files and sent none, which makes repeating a delete harmless.
  EXPECT_EQ(host.count("DELETE"), 4);
}

TEST_F(ClientAgainstHost, CopyCreateAndSingleItemReads) {
  seed({{"shingles/human/c/shingle.json", itemJson("c", "2024-01-01T00:00:00.000Z")},
        {"shingles/human/c/shot.png", "png"},
        {"shingles/human/c/voice.wav", "RIFF"},
        {"shingles/done/c/voice.wav", "RIFF"},
        {"shingles/queue/flat.json", itemJson("flat", "2024-01-01T00:00:00.000Z")},
        {"shingles/queue/bad/shingle.json", "{"},
        {"shingles/queue/bad/testable.json", itemJson("bad", "2024-01-01T00:00:00.000Z")}});
  auto client = newClient();
  ASSERT_TRUE(run(client->fetchEveryFolder()));
  // Copies go by what the target already holds. The voice file exists in both folders and is
  // skipped, so one PUT remains, for the picture. An id without files, tried below, has nothing to
  // copy and succeeds.
  ASSERT_TRUE(run(client->copyMedia(QStringLiteral("c"), ShingleFolder::human, ShingleFolder::done)));
  EXPECT_EQ(host.count("PUT"), 1);  // voice.wav was there already, the item file is not media
  EXPECT_EQ(host.repository().readFile(QStringLiteral("shingles/done/c/shot.png")), "png");
  EXPECT_TRUE(run(client->copyMedia(QStringLiteral("none"), ShingleFolder::human, ShingleFolder::done)));

  Shingle c = Shingle::decode(itemJson("c", "2024-01-01T00:00:00.000Z")).value();
  const int puts = host.count("PUT");
  // The queue holds no c, yet the answer is false because c exists in human. Absence is judged
  // over the other folders too, so an item that has moved on is not created a second time.
  EXPECT_FALSE(*run(client->createShingleIfAbsent(c, ShingleFolder::queue)));
  EXPECT_EQ(host.count("PUT"), puts);
  Shingle fresh = Shingle::decode(itemJson("fresh", "2024-01-01T00:00:00.000Z")).value();
  EXPECT_TRUE(*run(client->createShingleIfAbsent(fresh, ShingleFolder::queue)));

  const Result<Shingle> read = run(client->fetchShingle(QStringLiteral("c"), ShingleFolder::human));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->mediaURLs, QStringList({"shingles/human/c/shot.png", "shingles/human/c/voice.wav"}));
  const Result<Shingle> flat = run(client->fetchShingle(QStringLiteral("flat"), ShingleFolder::queue));
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->mediaURLs.isEmpty());
  const int reads = host.count("GET", QStringLiteral("contents/"));
  // This directory also holds a readable file under the older name. The broken current file still
  // decides the result, because falling back would show outdated content as if it were the item.
  // The read count below confirms that one file was fetched.
  EXPECT_TRUE(GitHubClientError::is(run(client->fetchShingle(QStringLiteral("bad"), ShingleFolder::queue)).error(), Kind::decodingError));
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), reads + 1);  // the older name is not tried
  EXPECT_TRUE(GitHubClientError::is(run(client->fetchShingle(QStringLiteral("nobody"), ShingleFolder::queue)).error(), Kind::fileNotFound));

  // Conditional file reads: a 304 gives the cached bytes.
  ASSERT_TRUE(run(client->fetchFileContent(QStringLiteral("shingles/human/c/shot.png"))));
  // The caller cannot tell this answer from a fresh one: the data is complete although the 304 had
  // no body.
  const Result<GitHubShinglesClient::FileContent> cached = run(client->fetchFileContent(QStringLiteral("shingles/human/c/shot.png")));
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->data, "png");
  EXPECT_EQ(host.requests("GET", QStringLiteral("contents/")).back().status, 304);
}

TEST_F(ClientAgainstHost, ImagesGetOneLocalCopyPerRepositoryPath) {
  seed({{"shingles/human/a/shot.png", "first image"}, {"shingles/human/b/shot.png", "second image, larger than the limit"}});
  host.setContentsSizeLimit(20);  // the second comes through the blob API
  auto client = newClient();
  const std::optional<QString> a = run(client->localImageURL(QStringLiteral("shingles/human/a/shot.png")));
  const std::optional<QString> b = run(client->localImageURL(QStringLiteral("shingles/human/b/shot.png")));
  ASSERT_TRUE(a && b);
  // The two pictures share the file name shot.png, so the local name has to depend on the whole
  // repository path. Otherwise one item would show the other's picture.
  EXPECT_NE(*a, *b);
  QFile fa(*a), fb(*b);
  ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
  EXPECT_EQ(fa.readAll(), "first image");
  EXPECT_EQ(fb.readAll(), "second image, larger than the limit");
  // Pictures come as raw bytes by their blob id, never as base64 in memory.
  EXPECT_EQ(host.count("GET", QStringLiteral("git/blobs/")), 2);
  EXPECT_EQ(host.count("GET", QStringLiteral("contents/")), 0);
  EXPECT_EQ(QDir(QFileInfo(*a).path()).entryList(QDir::Files).size(), 2);  // no temporary files left
  const size_t sent = host.log().size();
  // The second request for a picture returns the same path from disk, and the unchanged log size
  // on the next line shows that the host was not even asked whether it had changed.
  EXPECT_EQ(run(client->localImageURL(QStringLiteral("shingles/human/a/shot.png"))), a);
  EXPECT_EQ(host.log().size(), sent);
  EXPECT_FALSE(run(client->localImageURL(QStringLiteral("shingles/human/missing.png"))));
  // The last component is a parent reference, which could not serve as a file name. As with the
  // missing picture above, the caller gets an empty optional and no reason.
  EXPECT_FALSE(run(client->localImageURL(QStringLiteral("shingles/human/.."))));
}

}  // namespace
