// The filter uptime service against the fake backend's filter tables: the
// request frame and its error texts, enrolment and relabelling, device
// statuses, and the event uploads with their rules.
#include "Filter/FilterUptimeService.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include "platform/core/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace vantry::testing {
namespace {

// Gives each test a signed-in user, an evidence directory of its own and a fresh shared service.
// The tests then write backend rows directly, run one service call and look at the tables, the
// request log or the published error.
class FilterUptimeTest : public BackendTest {
 protected:
  QTemporaryDir evidence;
  fake::FakeUser me;

  // The order matters: the fake backend comes first because signing in needs it, and signing in
  // already enrols this device, so the evidence directory and the fresh service must be in place
  // before that.
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(evidence.isValid());
    setFilterEvidenceDirectory(evidence.path());
    FilterUptimeService::resetSharedForTesting();
    me = signIn();
  }
  // Takes the directory setting back while the temporary directory still exists; the member
  // removes it from disk later, when the fixture is destroyed.
  void TearDown() override {
    setFilterEvidenceDirectory({});
    FilterUptimeService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  // Asks for the shared instance at each use instead of keeping a reference, since a test may
  // reset the service midway.
  static FilterUptimeService &service() { return FilterUptimeService::shared(); }
  // Hands out the backend's live table, so rows pushed or cleared through it are what the next
  // request sees, and a later call shows what the service wrote.
  std::vector<QJsonObject> &events() { return server.tables().rows(QStringLiteral("filter_uptime_events")); }
  // Puts a row straight into the table without a request. A null client time or an empty platform
  // leaves that key out altogether, which is how the tests make a row that has only the server's
  // time.
  void seedEvent(const QString &deviceId, const char *kind, const char *clientAt, const char *createdAt,
                 const QString &platform = QStringLiteral("macos")) {
    QJsonObject row{{"id", newUuid()}, {"user_id", me.id}, {"device_id", deviceId}, {"kind", kind},
                    {"created_at", createdAt}};
    if (clientAt) row.insert(QStringLiteral("client_at"), clientAt);
    if (!platform.isEmpty()) row.insert(QStringLiteral("platform"), platform);
    events().push_back(row);
  }
  // The time is taken back from the current clock, so a larger number means an older event: 300 is
  // five minutes ago. Each call draws a new id, which the ledger bookkeeping depends on.
  FilterUptimeEvent event(FilterEventKind kind, double secondsAgo,
                          std::optional<FilterStopReason> reason = std::nullopt) const {
    return FilterUptimeEvent{QUuid::createUuid(), me.id, FilterDeviceID::current(), QStringLiteral("macos"), kind,
                             reason, platform::Date::now().addingTimeInterval(-secondsAgo)};
  }
};

// A reply without a status yields a transport error carrying the network code; statuses from 400
// up yield an error whose code is the status. The body is trimmed and limited to 300 characters,
// and an empty one drops the colon as well.
TEST(FilterUptimeFrame, ErrorTextsOfReplies) {
  struct Case {
    const char *name;
    int status;
    QByteArray body;
    int code;  // 0: no error
    QString text;
  };
  const QString path = QStringLiteral("device_days");
  const Case cases[] = {
      {"no HTTP answer", 0, "", QNetworkReply::ConnectionRefusedError, "GET device_days: no HTTP response"},
      {"success", 200, "[]", 0, ""},
      {"redirect range passes", 399, "x", 0, ""},
      {"padded body is trimmed", 404, "  \"gone\" \n", 404, "GET device_days failed (404): \"gone\""},
      {"empty body", 404, "", 404, "GET device_days failed (404)"},
      {"long body cut at 300", 500, QByteArray(400, 'a'), 500,
       "GET device_days failed (500): " + QString(300, u'a')},
  };
  for (const Case &c : cases) {
    platform::HttpResponse response;
    response.status = c.status;
    response.body = c.body;
    if (!c.status) response.networkError = QNetworkReply::ConnectionRefusedError;
    const auto error = FilterUptimeService::checkResponse(response, "GET", path);
    if (!c.code) {
      EXPECT_FALSE(error) << c.name;
      continue;
    }
    ASSERT_TRUE(error) << c.name;
    // The domain tells the two kinds of code apart. They share a range of small integers, so a
    // number alone could not say whether it is a status or a network failure.
    EXPECT_EQ(error->domain, QString::fromLatin1(c.status ? FilterUptimeService::kErrorDomain
                                                          : FilterUptimeService::kTransportErrorDomain))
        << c.name;
    EXPECT_EQ(error->code, c.code) << c.name;
    EXPECT_EQ(error->description, c.text) << c.name;
  }
  // The fraction is cut off, not rounded: .75 still gives second 00. The text carries no zone
  // mark, though the time is UTC.
  EXPECT_EQ(FilterUptimeService::timestampText(platform::Date::fromUnixSeconds(1710000000.75)),
            QStringLiteral("2024-03-09T16:00:00"));
}

TEST_F(FilterUptimeTest, RequestFrameAndSignedOutReads) {
  const auto headers = service().requestHeaders(QStringLiteral("tok"));
  // A map lets the checks go by name whatever the order of the headers; at() throws if one is
  // absent, which fails the test.
  const std::map<QByteArray, QByteArray> byName(headers.begin(), headers.end());
  EXPECT_EQ(byName.at("apikey"), server.anonKey().toUtf8());
  EXPECT_EQ(byName.at("Authorization"), "Bearer tok");
  EXPECT_EQ(byName.at("Prefer"), "return=representation");

  // Without a token the read fails as signed out rather than reading nothing with the anonymous key.
  auth().signOut();
  const auto read = await(service().authorizedGet(QStringLiteral("filter_uptime_events"), {}));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().description, QStringLiteral("GET filter_uptime_events: not signed in"));
  // The refusal happens before anything is sent: the log holds no request for this table, so the
  // error cannot have come from the backend.
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/filter_uptime_events")), 0);
}

TEST_F(FilterUptimeTest, RegisteringIsAnUpsertThatReactivatesTheDevice) {
  await(service().registerDevice(std::nullopt));
  // A reference to the live table, not a copy, so the checks after the second registration see the
  // merged row.
  auto &devices = server.tables().rows(QStringLiteral("filter_devices"));
  ASSERT_EQ(devices.size(), 1u);
  devices[0].insert(QStringLiteral("unenrolled_at"), QStringLiteral("2024-01-01T00:00:00Z"));
  await(service().registerDevice(QStringLiteral("attested")));
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].value(QStringLiteral("user_id")).toString(), me.id);
  EXPECT_EQ(devices[0].value(QStringLiteral("device_id")).toString(), FilterDeviceID::current());
  EXPECT_EQ(devices[0].value(QStringLiteral("platform")).toString(), QStringLiteral("macos"));
  EXPECT_EQ(devices[0].value(QStringLiteral("attestation")).toString(), QStringLiteral("attested"));
  // An absent key reads as undefined rather than null, so this passes only if the row holds an
  // explicit null that replaced the date set above.
  EXPECT_TRUE(devices[0].value(QStringLiteral("unenrolled_at")).isNull());
  EXPECT_TRUE(devices[0].contains(QStringLiteral("name")));
  const auto post = server.requests("POST", QStringLiteral("/rest/v1/filter_devices")).back();
  EXPECT_EQ(post.request.header("prefer"), "resolution=merge-duplicates,return=representation");
  // The merge preference needs to know which columns identify a row; naming user and device makes
  // a repeated registration update the one row instead of adding a second.
  EXPECT_EQ(queryOf(post).at(QStringLiteral("on_conflict")), QStringLiteral("user_id,device_id"));

  // The scripted reply answers the next matching request and is then used up. The message it leads
  // to quotes the path with its query, so on_conflict shows up in the expected text.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/filter_devices"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  await(service().registerDevice(std::nullopt));
  ASSERT_TRUE(service().errorMessage.get());
  EXPECT_TRUE(service().errorMessage.get()->startsWith(QStringLiteral("Enroll failed: POST filter_devices?on_conflict=user_id,device_id failed (500): ")));
}

TEST_F(FilterUptimeTest, StampingRelabelsEveryTableEvenAfterAFailure) {
  const QString device = FilterDeviceID::current();
  // Signing in enrolled the device already; this row stands for an older label.
  server.tables().rows(QStringLiteral("filter_devices")).clear();
  // The platform starts as "ios", so a relabel that went through would be visible as "macos".
  server.tables().insert(QStringLiteral("filter_devices"), QJsonObject{{"user_id", me.id}, {"device_id", device}, {"platform", "ios"}});
  server.tables().insert(QStringLiteral("device_days"),
                         QJsonObject{{"user_id", me.id}, {"device_id", device}, {"day", "2024-03-01"}, {"platform", QJsonValue()}});
  // Same user and same day but another device: this row must keep its platform, which shows that
  // the relabel is limited to the current device.
  server.tables().insert(QStringLiteral("device_days"),
                         QJsonObject{{"user_id", me.id}, {"device_id", "other"}, {"day", "2024-03-01"}, {"platform", "ios"}});
  // The first PATCH to this table is the relabel, so the failure falls on it and the name patch,
  // which goes to the same table later, gets through.
  server.scriptFailure("PATCH", QStringLiteral("/rest/v1/filter_devices"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  await(service().stampMacPlatform());
  // Four relabels and the name, each sent once.
  EXPECT_EQ(server.count("PATCH", QStringLiteral("/rest/v1/filter_devices")), 2);
  for (const char *table : {"filter_traffic_blocks", "device_days", "activity_hours"})
    EXPECT_EQ(server.count("PATCH", QStringLiteral("/rest/v1/") + table), 1) << table;
  const auto days = server.tables().rows(QStringLiteral("device_days"));
  EXPECT_EQ(days[0].value(QStringLiteral("platform")).toString(), QStringLiteral("macos"));
  EXPECT_EQ(days[1].value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
  // The failed relabel left the device row; the name patch still reached it.
  const auto devices = server.tables().rows(QStringLiteral("filter_devices"));
  EXPECT_EQ(devices[0].value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
  EXPECT_TRUE(devices[0].contains(QStringLiteral("name")));
}

// Device A's newest event by client time is the stop at 11:00, although its start reached the
// server last, at 12:00. B has no client time and counts by its server time, 11:45, so it comes
// before A; ordering by server time would have put A first.
TEST_F(FilterUptimeTest, DeviceStatusesComeFromEachDevicesLatestClientTime) {
  seedEvent(QStringLiteral("A"), "tunnelStarted", "2024-03-01T10:00:00", "2024-03-01T12:00:00Z");
  // Reached the server earlier but happened later on the device.
  seedEvent(QStringLiteral("A"), "tunnelStopped", "2024-03-01T11:00:00", "2024-03-01T11:30:00Z");
  seedEvent(QStringLiteral("B"), "heartbeat", nullptr, "2024-03-01T11:45:00Z", QString());
  await(service().refreshDeviceStatuses());
  const auto statuses = service().deviceStatuses.get();
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[0].deviceId, QStringLiteral("B"));
  EXPECT_EQ(statuses[0].platform, QString());
  EXPECT_EQ(statuses[1].deviceId, QStringLiteral("A"));
  EXPECT_EQ(statuses[1].latestKind, FilterEventKind::tunnelStopped);

  // A failed first deletion leaves the device row and the statuses alone.
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/filter_uptime_events"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  EXPECT_FALSE(await(service().deleteDeviceEvents(QStringLiteral("A"))));
  // The events go first and the device row after them. Stopping at the first failure means a
  // device never loses its row while its events remain, and the user can try again.
  EXPECT_EQ(server.count("DELETE", QStringLiteral("/rest/v1/filter_devices")), 0);
  EXPECT_TRUE(service().errorMessage.get()->startsWith(QStringLiteral("Unenroll failed: DELETE filter_uptime_events failed (500)")));
  EXPECT_EQ(service().deviceStatuses.get().size(), 2u);
  // The scripted failure is spent, so the same call now succeeds and drops A from the published
  // statuses without a separate refresh.
  EXPECT_TRUE(await(service().deleteDeviceEvents(QStringLiteral("A"))));
  ASSERT_EQ(service().deviceStatuses.get().size(), 1u);
  EXPECT_EQ(service().deviceStatuses.get()[0].deviceId, QStringLiteral("B"));
}

// A row the decoder cannot read leaves the statuses as they were and says
// why: a date names its text.
TEST_F(FilterUptimeTest, AnUnreadableEventRowKeepsTheStatusesAndSaysWhy) {
  // One good load first, so there is a status that the failed loads below could wrongly wipe out.
  seedEvent(QStringLiteral("A"), "tunnelStarted", "2024-03-01T10:00:00", "2024-03-01T12:00:00Z");
  await(service().refreshDeviceStatuses());
  ASSERT_EQ(service().deviceStatuses.get().size(), 1u);
  const struct {
    const char *name;
    QJsonObject row;
    const char *message;
  } cases[] = {
      {"created_at", {{"device_id", "B"}, {"kind", "heartbeat"}, {"created_at", "yesterday"}},
       "Load devices failed: Unparseable date: yesterday"},
      {"client_at", {{"device_id", "B"}, {"kind", "heartbeat"}, {"client_at", "soon"}, {"created_at", "2024-03-01T12:00:00Z"}},
       "Load devices failed: Unparseable date: soon"},
      {"kind", {{"device_id", "B"}, {"kind", "exploded"}, {"created_at", "2024-03-01T12:00:00Z"}},
       "Load devices failed: a device event row could not be read"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The reply is a 200, so the request itself counts as a success and the error can come only
    // from decoding the row.
    server.scriptFailure("GET", QStringLiteral("/rest/v1/filter_uptime_events"), fake::HttpReply::json(200, QJsonArray{c.row}));
    await(service().refreshDeviceStatuses());
    ASSERT_TRUE(service().errorMessage.get());
    EXPECT_EQ(service().errorMessage.get()->toStdString(), c.message);
    // Still the one status from the first load: a bad row discards the new result as a whole
    // instead of publishing part of it.
    EXPECT_EQ(service().deviceStatuses.get().size(), 1u);
  }
}

// A start is redundant when the device's latest event already means the filter is on, as a
// heartbeat or an attestation does. After a stop, an enrolment, an unenrolment or no event at all,
// it has to be sent.
TEST_F(FilterUptimeTest, ARedundantStartIsNotSentAndUploadErrorsClearOnSuccess) {
  const QString device = FilterDeviceID::current();
  struct Case {
    const char *latest;  // nullptr: no backend event
    bool sent;
  };
  const Case cases[] = {{nullptr, true},           {"heartbeat", false},  {"learnModeEnded", false},
                        {"configEnabledAttestation", false}, {"tunnelStopped", true}, {"enrolled", true},
                        {"unenrolled", true}};
  for (const Case &c : cases) {
    // Each case needs its seeded row to be the latest event; rows left from the case before would
    // decide the outcome instead.
    events().clear();
    if (c.latest) seedEvent(device, c.latest, "2024-03-01T10:00:00", "2024-03-01T10:00:01Z");
    // True in both outcomes: a start that was skipped as redundant counts as dealt with, so a
    // caller has no reason to keep it for another try.
    EXPECT_TRUE(await(service().uploadEvent(event(FilterEventKind::tunnelStarted, 0)))) << (c.latest ? c.latest : "none");
    // The seeded row plus the upload, if there was one: a heartbeat leaves 1 row, a stop leaves 2,
    // and an empty backend ends with 1.
    EXPECT_EQ(int(events().size()), (c.latest ? 1 : 0) + (c.sent ? 1 : 0)) << (c.latest ? c.latest : "none");
  }
  // The row as written: the signed-in user, no zone on the time, null reason.
  const QJsonObject written = events().back();
  // The last case, "unenrolled", does send its start, so the newest row is one the service wrote
  // and not the seeded one.
  EXPECT_EQ(written.value(QStringLiteral("user_id")).toString(), me.id);
  EXPECT_TRUE(written.value(QStringLiteral("stop_reason")).isNull());
  EXPECT_FALSE(written.value(QStringLiteral("client_at")).toString().endsWith(u'Z'));

  server.scriptFailure("POST", QStringLiteral("/rest/v1/filter_uptime_events"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  EXPECT_FALSE(await(service().uploadEvent(event(FilterEventKind::tunnelStopped, 0, FilterStopReason::userDisabled))));
  ASSERT_TRUE(service().errorMessage.get());
  EXPECT_TRUE(service().errorMessage.get()->startsWith(QStringLiteral("Event upload failed: POST filter_uptime_events failed (500)")));
  // A later success clears the earlier failure's text, so the message does not outlive the
  // problem.
  EXPECT_TRUE(await(service().uploadEvent(event(FilterEventKind::heartbeat, 0))));
  EXPECT_FALSE(service().errorMessage.get());
}

// The state to close is judged by client time. The heartbeat at 10:00:05 beats the stop at 9:00,
// though the stop reached the server later, so the filter counts as on and a closing event is due.
TEST_F(FilterUptimeTest, ClosingAnOpenIntervalStampsAfterTheEventItCloses) {
  const QString device = FilterDeviceID::current();
  platform::Clock::setFixed(*platform::Iso8601::parseEither(QStringLiteral("2024-03-01T10:00:00Z")));
  // Newest by client time: a heartbeat five seconds ahead of this clock.
  seedEvent(device, "tunnelStopped", "2024-03-01T09:00:00", "2024-03-01T10:00:00Z");
  seedEvent(device, "heartbeat", "2024-03-01T10:00:05", "2024-03-01T09:59:00Z");
  await(service().reportFilterState(true));
  ASSERT_EQ(events().size(), 3u);
  // One second after the heartbeat, not the clock's 10:00:00. Stamped with the clock, the closing
  // event would sort before the heartbeat and the device would still read as on.
  EXPECT_EQ(events().back().value(QStringLiteral("client_at")).toString(), QStringLiteral("2024-03-01T10:00:06"));
  EXPECT_EQ(events().back().value(QStringLiteral("stop_reason")).toString(), QStringLiteral("configurationRemoved"));
  // Already off: nothing more.
  await(service().reportFilterState(false));
  EXPECT_EQ(events().size(), 3u);
}

// Two stores feed a flush: the buffer in the app group's defaults and the ledger file. The events
// are 300, 200 and 100 seconds old, so sending the buffer first also sends them in the order they
// happened.
TEST_F(FilterUptimeTest, FlushUploadsBufferThenLedgerAndKeepsWhatFailed) {
  platform::UserDefaults *suite = &platform::UserDefaults::appGroup();
  const FilterUptimeEvent buffered = event(FilterEventKind::tunnelStopped, 300, FilterStopReason::failOpen);
  QJsonArray buffer{buffered.toJson()};
  suite->setData(QString::fromLatin1(FilterAppGroupKeys::kBufferedEvents), QJsonDocument(buffer).toJson());
  FilterUptimeEvent fromDaemon1 = event(FilterEventKind::tunnelStarted, 200);
  // A ledger line may carry a device id of its own; the upload is expected to go out under this
  // device's current id instead.
  fromDaemon1.deviceId = QStringLiteral("daemon-wrote-this");
  const FilterUptimeEvent fromDaemon2 = event(FilterEventKind::tunnelStopped, 100, FilterStopReason::systemReboot);
  QFile ledger(uptimeEventsFilePath());
  ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
  ledger.write(fromDaemon1.uptimeLine() + fromDaemon2.uptimeLine());
  // Closed before the flush so that the buffered bytes are on disk when the service opens the file
  // by its path.
  ledger.close();

  // The second ledger line fails once.
  int failuresLeft = 1;
  // Fails the reboot stop once and lets everything else through. The counter comes last in the
  // condition, so requests that do not match leave it alone. The lambda holds it by reference,
  // which works because both flushes are awaited inside this test.
  server.setOverride([&failuresLeft](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (r.request.method == "POST" && r.request.path.endsWith(u"filter_uptime_events") &&
        r.request.jsonObject().value(QStringLiteral("stop_reason")).toString() == u"systemReboot" &&
        failuresLeft-- > 0)
      return fake::HttpReply::postgrestError(503, QStringLiteral("XX000"), QStringLiteral("busy"));
    return std::nullopt;
  });
  // Two rows arrive: the buffered stop and the first ledger line. That start is not redundant,
  // because the stop uploaded just before it left the device off.
  await(service().flushAndAttest(false));
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].value(QStringLiteral("stop_reason")).toString(), QStringLiteral("failOpen"));
  EXPECT_EQ(events()[1].value(QStringLiteral("device_id")).toString(), FilterDeviceID::current());
  EXPECT_TRUE(loadBufferedFilterEvents(suite).empty());
  // The ledger is tracked by event id rather than emptied: the line that failed is missing from
  // the set, and that is what makes the next flush pick it up.
  EXPECT_EQ(uploadedUptimeFileIds(), QSet<QUuid>({fromDaemon1.id}));

  // The next flush sends only what is left, then the attestation.
  await(service().flushAndAttest(true));
  // Two rows more, not four: the buffer is empty and the first ledger line is marked, so neither
  // goes out again.
  ASSERT_EQ(events().size(), 4u);
  EXPECT_EQ(events()[2].value(QStringLiteral("stop_reason")).toString(), QStringLiteral("systemReboot"));
  EXPECT_EQ(events()[3].value(QStringLiteral("kind")).toString(), QStringLiteral("configEnabledAttestation"));
  EXPECT_EQ(uploadedUptimeFileIds(), QSet<QUuid>({fromDaemon1.id, fromDaemon2.id}));

  // Uploaded events show in the status history the friends screen reads.
  const fake::LoggedRequest asMe{{}, me.id};
  const fake::HttpReply reply =
      server.callProcedure(QStringLiteral("filter_status_history"), QJsonObject{{"target_user", me.id}}, asMe);
  const QJsonArray history = QJsonDocument::fromJson(reply.body).array();
  ASSERT_EQ(history.size(), 4);
  // Oldest first: the fail-open stop, the start, the reboot stop, and the attestation, which
  // counts as on.
  const bool expectedOn[] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(history[i].toObject().value(QStringLiteral("is_on")).toBool(), expectedOn[i]) << i;
}

TEST_F(FilterUptimeTest, ConfigRoundTripAndLoadFailures) {
  // A user without a row gets a result of its own, distinct from a failed load, so a caller can
  // tell "nothing saved yet" from "could not find out".
  EXPECT_EQ(await(service().fetchConfig()), FilterConfigFetch::empty());
  FilterBlockSet set;
  set.customDomains = {QStringLiteral("example.com")};
  ASSERT_TRUE(await(service().uploadConfig(set)));
  ASSERT_TRUE(await(service().uploadConfig(set)));
  EXPECT_EQ(server.tables().rows(QStringLiteral("filter_configs")).size(), 1u) << "one row per user";
  const auto post = server.requests("POST", QStringLiteral("/rest/v1/filter_configs")).back();
  EXPECT_EQ(post.request.header("prefer"), "resolution=merge-duplicates,return=minimal");
  const FilterConfigFetch fetched = await(service().fetchConfig());
  ASSERT_EQ(fetched.kind, FilterConfigFetch::Case::found);
  // Compared with what was uploaded, so the block set has to survive the trip to JSON and back.
  EXPECT_EQ(fetched.blockSet->customDomains, set.customDomains);

  // A refusal is an error to show; the next load clears it.
  server.scriptFailure("GET", QStringLiteral("/rest/v1/filter_configs"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  // The result says only that the load failed; the reason goes into the published message checked
  // next.
  EXPECT_EQ(await(service().fetchConfig()), FilterConfigFetch::failed());
  ASSERT_TRUE(service().errorMessage.get());
  EXPECT_TRUE(service().errorMessage.get()->startsWith(QStringLiteral("Filter lists didn't load: ")));
  EXPECT_TRUE(service().errorMessage.get()->contains(QStringLiteral("GET filter_configs failed (500)")));
  EXPECT_EQ(await(service().fetchConfig()).kind, FilterConfigFetch::Case::found);
  EXPECT_FALSE(service().errorMessage.get());
  EXPECT_FALSE(service().listsNotice.get());

  // No answer at all reads as offline: never the error sentence.
  server.dropNext("GET", QStringLiteral("/rest/v1/filter_configs"));
  // The same failed result as for the refusal above, so the message, empty this time, is what
  // tells the two apart.
  EXPECT_EQ(await(service().fetchConfig()), FilterConfigFetch::failed());
  server.clearScriptedFailures();
  EXPECT_FALSE(service().errorMessage.get());
}

// The domain is looked at before the code: host-not-found is offline under the transport domain,
// but the same number under the service's own domain is a status and keeps its text. A cancelled
// request and too many redirects are transport errors that do not mean offline.
TEST(FilterUptimeFrame, FetchErrorsOfAMissingNetworkReadAsOffline) {
  using Load = FilterUptimeService::ListsLoad;
  const QString transport = QString::fromLatin1(FilterUptimeService::kTransportErrorDomain);
  const QString own = QString::fromLatin1(FilterUptimeService::kErrorDomain);
  struct Case {
    QString domain;
    int code;
    Load kind;
  };
  const Case cases[] = {
      {transport, QNetworkReply::ConnectionRefusedError, Load::offline},
      {transport, QNetworkReply::RemoteHostClosedError, Load::offline},
      {transport, QNetworkReply::HostNotFoundError, Load::offline},
      {transport, QNetworkReply::TimeoutError, Load::offline},
      {transport, QNetworkReply::SslHandshakeFailedError, Load::offline},
      {transport, QNetworkReply::TemporaryNetworkFailureError, Load::offline},
      {transport, QNetworkReply::NetworkSessionFailedError, Load::offline},
      {transport, QNetworkReply::OperationCanceledError, Load::errorText},
      {transport, QNetworkReply::TooManyRedirectsError, Load::errorText},
      {own, 500, Load::errorText},
      {own, QNetworkReply::HostNotFoundError, Load::errorText},  // a status, not a transport code
  };
  for (const Case &c : cases) {
    const auto [text, kind] = FilterUptimeService::classifyFetchError(platform::Error(c.domain, c.code, "said why"));
    EXPECT_EQ(kind, c.kind) << c.code;
    // Offline carries no text, which is why a dropped connection never shows as an error sentence.
    EXPECT_EQ(text, c.kind == Load::offline ? std::nullopt : std::optional<QString>(QStringLiteral("said why")));
  }
}

// A subscription counts when both month and status match. With the clock in March, the active row
// of February and the settled one of March give nothing; the active March row with a stake of 500
// is then found.
TEST_F(FilterUptimeTest, SubscriptionOfThisMonthAndItsFailures) {
  platform::Clock::setFixed(*platform::Iso8601::parseEither(QStringLiteral("2024-03-15T12:00:00Z")));
  const auto row = [this](int month, const char *status, qint64 stake) {
    return QJsonObject{{"id", newUuid()},          {"user_id", me.id},  {"stake_cents", stake},
                       {"month", month},           {"year", 2024},      {"status", status},
                       {"block_set", FilterBlockSet().toJson()}, {"created_at", "2024-03-01T08:00:00Z"}};
  };
  // A live reference, so rows pushed between the loads are there for the next one.
  auto &rows = server.tables().rows(QStringLiteral("filter_subscriptions"));
  rows.push_back(row(2, "active", 100));
  rows.push_back(row(3, "settled", 200));
  await(service().loadSubscription());
  EXPECT_FALSE(service().activeSubscription.get()) << "no active row this month";
  rows.push_back(row(3, "active", 500));
  await(service().loadSubscription());
  ASSERT_TRUE(service().activeSubscription.get());
  EXPECT_EQ(service().activeSubscription.get()->stakeCents, 500);
  // A failure keeps what was published and says so.
  server.scriptFailure("GET", QStringLiteral("/rest/v1/filter_subscriptions"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  await(service().loadSubscription());
  // The earlier subscription stays published: a failed load says nothing about whether it still
  // exists.
  EXPECT_TRUE(service().activeSubscription.get());
  ASSERT_TRUE(service().errorMessage.get());
  EXPECT_TRUE(service().errorMessage.get()->startsWith(QStringLiteral("Load subscription failed: GET filter_subscriptions")));
}

TEST_F(FilterUptimeTest, FriendsDeviceDaysMergeIntoTheirCache) {
  // The cache is kept per friend; a fresh id keeps the rows of other tests out of the comparison.
  const QString friendId = newUuid();
  const auto day = [](const char *device, const char *date, qint64 steps) {
    DeviceDayRow r;
    r.deviceId = QString::fromLatin1(device);
    r.day = QString::fromLatin1(date);
    r.platform = QStringLiteral("ios");
    // One slot per hour, all unknown at first, and slot 9 gets the value. An empty slot means no
    // reading, which differs from zero steps.
    r.steps = DeviceDayRow::Slots(24, std::nullopt);
    r.steps->at(9) = steps;
    return r;
  };
  FilterUptimeService::mergeCachedDeviceDays({day("A", "2025-03-01", 10), day("A", "2025-03-02", 20)}, friendId);
  // Rows match by device and day: A's 2 March goes from 20 to 25, B's row for the same day is
  // added beside it, and A's 1 March stays although this batch lacks it.
  FilterUptimeService::mergeCachedDeviceDays({day("A", "2025-03-02", 25), day("B", "2025-03-02", 5)}, friendId);
  const auto cached = FilterUptimeService::cachedDeviceDays(friendId);
  EXPECT_EQ(cached, (std::vector<DeviceDayRow>{day("A", "2025-03-01", 10), day("A", "2025-03-02", 25),
                                               day("B", "2025-03-02", 5)}));
  EXPECT_TRUE(FilterUptimeService::cachedDeviceDays(newUuid()).empty());
}

// The guard's history in memory, as the browser guard service hands it in.
class GuardUploadTest : public FilterUptimeTest {
 protected:
  using Event = FilterUptimeService::GuardEvent;
  std::vector<Event> history;
  std::optional<Event> reportEvent;
  void SetUp() override {
    FilterUptimeTest::SetUp();
    // Three hooks: read the history, save it, and supply an event. Saving replaces the whole
    // vector, uploaded marks included, so look at the history again after each run instead of
    // keeping a reference to an element.
    FilterUptimeService::installGuardHistory({[this] { return history; },
                                              [this](const std::vector<Event> &events) { history = events; },
                                              [this](platform::Date) { return reportEvent; }});
    platform::Clock::setFixed(*platform::Iso8601::parseEither(QStringLiteral("2024-03-01T10:00:00Z")));
  }
  void TearDown() override {
    // The hooks capture this fixture, so they have to go before it is destroyed.
    FilterUptimeService::installGuardHistory({});
    FilterUptimeTest::TearDown();
  }
  // An event counts as pending unless it is created with the uploaded mark.
  static Event at(const char *time, bool on, bool uploaded = false) {
    return Event{*platform::Iso8601::parseEither(QString::fromLatin1(time)), on, std::nullopt, uploaded};
  }
  // Keeps the guard's rows apart from those of this computer's own filter, which share the table.
  // The result is a copy and does not follow later uploads.
  std::vector<QJsonObject> guardRows() {
    std::vector<QJsonObject> out;
    for (const QJsonObject &row : events())
      if (row.value(QStringLiteral("device_id")).toString() == chromeGuardDeviceID()) out.push_back(row);
    return out;
  }
  static QStringList kinds(const std::vector<QJsonObject> &rows) {
    QStringList out;
    for (const auto &r : rows) out << r.value(QStringLiteral("kind")).toString();
    return out;
  }
};

// The local marks are believed only while the backend holds events for the guard. Both events here
// are marked as uploaded, yet the table is empty, so both are sent again.
TEST_F(GuardUploadTest, EnrolsTheGuardAndResendsTheWholeHistoryOnlyWhenTheBackendHasNone) {
  history = {at("2024-03-01T08:00:00Z", true, true), at("2024-03-01T09:00:00Z", false, true)};
  await(service().uploadBrowserGuardHistory(std::nullopt));
  const auto devices = server.tables().rows(QStringLiteral("filter_devices"));
  ASSERT_TRUE(std::any_of(devices.begin(), devices.end(), [](const QJsonObject &d) {
    return d.value(QStringLiteral("device_id")).toString() == chromeGuardDeviceID() &&
           d.value(QStringLiteral("platform")).toString() == u"chrome";
  }));
  EXPECT_EQ(kinds(guardRows()), (QStringList{"tunnelStarted", "tunnelStopped"})) << "an empty backend: all again";
  EXPECT_EQ(guardRows()[1].value(QStringLiteral("stop_reason")).toString(), QStringLiteral("browserUnguarded"));
  EXPECT_TRUE(std::all_of(history.begin(), history.end(), [](const Event &e) { return e.uploaded; }));

  // Synced: the same user within 15 minutes with nothing pending does nothing.
  server.clearLog();
  // Ten minutes on, still within the pause. Enrolling the guard belongs to a run, so no POST to
  // the devices table means no run took place.
  platform::Clock::advance(600);
  await(service().uploadBrowserGuardHistory(std::nullopt));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/filter_devices")), 0);

  // With events on the backend only the unmarked ones go; two stops in a row send one.
  history.push_back(at("2024-03-01T09:30:00Z", false));
  // The pause has not ended; the pending event is what lets this run through.
  await(service().uploadBrowserGuardHistory(std::nullopt));
  EXPECT_EQ(kinds(guardRows()), (QStringList{"tunnelStarted", "tunnelStopped"})) << "the backend already shows it off";
  // The second stop is marked although no row was sent for it. Left pending, it would set off a
  // run each time.
  EXPECT_TRUE(history.back().uploaded);
}

TEST_F(GuardUploadTest, AnEmptyHistoryTakesTheReportsEventOrSyncsWithNothing) {
  await(service().uploadBrowserGuardHistory(std::nullopt));
  EXPECT_TRUE(guardRows().empty());
  EXPECT_TRUE(history.empty());
  EXPECT_FALSE(service().chromeSyncError.get());

  // The call above counted as a sync. A new service forgets it, so its pause cannot hold back the
  // next call; the history hooks stay installed.
  FilterUptimeService::resetSharedForTesting();
  reportEvent = at("2024-03-01T09:59:50Z", true);
  await(service().uploadBrowserGuardHistory(reportEvent));
  ASSERT_EQ(guardRows().size(), 1u);
  // The row takes the event's own time, ten seconds before the clock.
  EXPECT_EQ(guardRows()[0].value(QStringLiteral("client_at")).toString(), QStringLiteral("2024-03-01T09:59:50"));
  ASSERT_EQ(history.size(), 1u) << "saved as the history";
  EXPECT_TRUE(history[0].uploaded);
}

// A failed read must not be taken for an empty backend, since that would send the whole history
// again and duplicate the start already there.
TEST_F(GuardUploadTest, AFailedRunWaitsAMinuteAndAFailedReadSendsNothing) {
  history = {at("2024-03-01T08:00:00Z", true, true)};
  seedEvent(chromeGuardDeviceID(), "tunnelStarted", "2024-03-01T08:00:00", "2024-03-01T08:00:01Z", "chrome");
  history.push_back(at("2024-03-01T09:00:00Z", false));
  // The read of the guard's newest event fails: nothing is sent again.
  server.scriptFailure("GET", QStringLiteral("/rest/v1/filter_uptime_events"),
                       fake::HttpReply::postgrestError(503, QStringLiteral("XX000"), QStringLiteral("busy")));
  await(service().uploadBrowserGuardHistory(std::nullopt));
  EXPECT_EQ(guardRows().size(), 1u);
  ASSERT_TRUE(service().chromeSyncError.get());
  EXPECT_TRUE(service().chromeSyncError.get()->startsWith(QStringLiteral("Chrome history check failed: ")));

  platform::Clock::advance(30);
  server.clearLog();
  // The stop is still pending, but after a failure even that does not start a run until a minute
  // has passed.
  await(service().uploadBrowserGuardHistory(std::nullopt));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/filter_devices")), 0) << "30 s later: no run";

  // 30 + 31 makes 61 seconds since the failed run, just past the minute.
  platform::Clock::advance(31);
  await(service().uploadBrowserGuardHistory(std::nullopt));
  EXPECT_EQ(kinds(guardRows()), (QStringList{"tunnelStarted", "tunnelStopped"})) << "only the pending stop";
  EXPECT_FALSE(service().chromeSyncError.get());

  // A failed event upload names itself and leaves the event pending.
  history.push_back(at("2024-03-01T09:45:00Z", true));
  platform::Clock::advance(61);
  // The guard's enrolment posts to another table, so this failure reaches the event upload and
  // nothing before it.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/filter_uptime_events"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("boom")));
  await(service().uploadBrowserGuardHistory(std::nullopt));
  ASSERT_TRUE(service().chromeSyncError.get());
  EXPECT_TRUE(service().chromeSyncError.get()->startsWith(QStringLiteral("Event upload failed: ")));
  // The mark is set only once the upload succeeds, so the event remains in line for a later run.
  EXPECT_FALSE(history.back().uploaded);
}

TEST_F(GuardUploadTest, NoSessionSkipsTheEnrolment) {
  // Without the stored user id the service has no user to write rows for. The history upload then
  // returns silently, while a direct enrolment reports that it was skipped.
  platform::UserDefaults::standard().remove(QStringLiteral("user_id"));
  await(service().uploadBrowserGuardHistory(std::nullopt));
  EXPECT_FALSE(service().chromeSyncError.get()) << "no user: nothing at all";
  EXPECT_FALSE(await(service().ensureChromeDevice()));
  EXPECT_EQ(service().chromeSyncError.get(), QStringLiteral("Chrome enroll skipped: no session"));
}

}  // namespace
}  // namespace vantry::testing
