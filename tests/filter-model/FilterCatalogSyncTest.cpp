/*
 * Runs the catalogue sync against a fake HTTP server and checks both the requests it sends and
 * what ends up in FilterCatalog::current(). The fixture installs an endpoint provider that points
 * at the server, and each test sets a reply, runs a coroutine to its end and then inspects the
 * recorded requests. Throttling is tested by advancing the platform clock, so no test waits in
 * real time.
 */
#include "FakeCatalogServer.h"
#include "FilterModelFixture.h"

#include <QCoroTask>

namespace vantry::testing {
namespace {

class FilterCatalogSyncTest : public FilterModelTest {
 protected:
  // The base fixture is set up first and torn down last, so the provider exists only while the
  // base state does.
  void SetUp() override {
    FilterModelTest::SetUp();
    FilterCatalogSync::setBackendEndpointProvider([this] {
      return FilterCatalogSync::BackendEndpoint{server.baseUrl(), QStringLiteral("anon-key")};
    });
  }
  // The provider captured this, so it has to go before the fixture and its server are destroyed.
  void TearDown() override {
    FilterCatalogSync::setBackendEndpointProvider(nullptr);
    FilterModelTest::TearDown();
  }
  // Builds a reply body: an array with one row that carries the version twice, beside the
  // catalogue and inside it. The single bundle blocks its own id plus .test.
  static QByteArray rowsWith(qint64 version, const QString &bundleId) {
    FilterCatalog c;
    c.version = version;
    c.bundles = {bundle(bundleId, {bundleId + QStringLiteral(".test")})};
    QJsonObject row{{QStringLiteral("version"), double(version)}, {QStringLiteral("catalog"), c.toJson()}};
    return QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact);
  }
  // Blocks the test while an event loop runs, so network events are still delivered to the waiting
  // coroutine.
  bool run(QCoro::Task<bool> task) { return QCoro::waitFor(std::move(task)); }

  FakeCatalogServer server;
};

TEST_F(FilterCatalogSyncTest, FetchSendsTheAnonymousKeyAndStoresTheNewestRow) {
  server.reply(200, rowsWith(4, QStringLiteral("fresh")));
  // The first argument is the version already held and becomes the gt.3 filter below; passing true
  // as the second leaves that filter out.
  EXPECT_TRUE(run(FilterCatalogSync::fetchLatest(3, false)));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto &r = server.requests()[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.url.path(), QStringLiteral("/rest/v1/filter_catalog"));
  EXPECT_EQ(r.url.query(QUrl::FullyDecoded), QStringLiteral("select=version,catalog&order=version.desc&limit=1&version=gt.3"));
  EXPECT_EQ(r.headers.at("apikey"), "anon-key");
  EXPECT_EQ(r.headers.at("authorization"), "Bearer anon-key");
  EXPECT_EQ(FilterCatalog::current().version, 4);
  EXPECT_TRUE(FilterCatalog::bundle(QStringLiteral("fresh")));
  // The same row again changes nothing.
  EXPECT_FALSE(run(FilterCatalogSync::fetchLatest(4, true)));
  // The select and order parts also contain the word version, but not followed by an equals sign,
  // so this text matches the filter alone.
  EXPECT_FALSE(server.requests()[1].url.query().contains(QStringLiteral("version=")));
}

TEST_F(FilterCatalogSyncTest, FailuresReturnFalseAndChangeNothing) {
  struct Row {
    const char *name;
    int status;
    QByteArray body;
  };
  // The 500 reply has a valid body with version 7, so it fails on its status alone. The last row
  // is valid JSON but has no catalogue to store.
  const std::vector<Row> rows = {{"empty array", 200, "[]"},
                                 {"server error", 500, rowsWith(7, QStringLiteral("x"))},
                                 {"not json", 200, "<html>"},
                                 {"row without catalog", 200, R"([{"version":7}])"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    server.reply(row.status, row.body);
    EXPECT_FALSE(run(FilterCatalogSync::fetchLatest(0, true)));
    EXPECT_EQ(FilterCatalog::current().version, 0);
  }
}

// The catalogue decides what is blocked: plain http only from this machine.
TEST_F(FilterCatalogSyncTest, PlainHttpIsRefusedUnlessTheHostIsThisMachine) {
  QStringList lines;
  // The sink holds a reference to lines, so it is replaced before lines goes out of scope.
  platform::setLogSink([&lines](platform::LogLevel, const QString &line) { lines << line; });
  // The second address is on this machine but uses ftp: being local does not excuse a scheme other
  // than http.
  for (const char *base : {"http://192.0.2.1:9", "ftp://127.0.0.1:9"}) {
    SCOPED_TRACE(base);
    FilterCatalogSync::setBackendEndpointProvider(
        [base] { return FilterCatalogSync::BackendEndpoint{QUrl(QLatin1String(base)), QStringLiteral("anon-key")}; });
    EXPECT_FALSE(run(FilterCatalogSync::fetchLatest(0, true)));
  }
  platform::setLogSink({});
  EXPECT_EQ(lines.filter(QStringLiteral("neither https nor on this machine")).size(), 1);
  // (The other tests fetch over http from 127.0.0.1.)
}

TEST_F(FilterCatalogSyncTest, RefreshIsThrottledUnlessForced) {
  // An empty array counts as a failed fetch, yet it still starts the waiting time: the refresh 30
  // seconds later sends nothing.
  server.reply(200, "[]");
  run(FilterCatalogSync::refresh(false));
  platform::Clock::advance(30);
  run(FilterCatalogSync::refresh(false));
  EXPECT_EQ(server.requests().size(), 1u);
  run(FilterCatalogSync::refresh(true));
  EXPECT_EQ(server.requests().size(), 2u);
  // Now 61 seconds after the forced refresh and 91 after the first, so the wait is over from
  // either starting point.
  platform::Clock::advance(61);
  run(FilterCatalogSync::refresh(false));
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(FilterCatalogSyncTest, MissingBundlesFetchAtMostOncePer900Seconds) {
  useSeed([] {
    FilterCatalog c;
    c.bundles = {bundle(QStringLiteral("known"), {QStringLiteral("k.test")})};
    return c;
  }());
  FilterBlockSet s;
  s.enabledBundleIds = {QStringLiteral("known")};
  // Every enabled id is in the catalogue, so there is no reason to ask the server.
  EXPECT_FALSE(run(FilterCatalogSync::refreshForMissingBundles(s)));
  EXPECT_TRUE(server.requests().empty());

  s.enabledBundleIds.push_back(QStringLiteral("new"));
  // Version 0 is no newer than what is held, but the row brings a new bundle and is stored. That
  // is why the request must not filter by version.
  server.reply(200, rowsWith(0, QStringLiteral("new")));
  EXPECT_TRUE(run(FilterCatalogSync::refreshForMissingBundles(s)));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(server.requests()[0].url.query().contains(QStringLiteral("version=")));
  // The sync check was set too, so a plain refresh waits.
  run(FilterCatalogSync::refresh(false));
  EXPECT_EQ(server.requests().size(), 1u);

  s.enabledBundleIds.push_back(QStringLiteral("newer"));
  // The limit is shared by all ids: newer has not been asked for yet, but it still waits out the
  // 900 seconds started by new. 899 is one short, and the next second lets the request through.
  platform::Clock::advance(899);
  EXPECT_FALSE(run(FilterCatalogSync::refreshForMissingBundles(s)));
  EXPECT_EQ(server.requests().size(), 1u);
  platform::Clock::advance(1);
  run(FilterCatalogSync::refreshForMissingBundles(s));
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace vantry::testing
