// The developer screens drawn headless over the fake backend. The doctor:
// triage rows by severity, self-test rows in their three states, the tunnel,
// browser guard and devices sections, and unenrolling a device through its
// confirmation. The internals table: its rows, its search and its picture.
#include "Filter/BrowserGuardService.h"
#include "Filter/Screens/FilterDevOverlay.h"
#include "Filter/Screens/FilterDiagnosticsRows.h"
#include "Filter/FilterDoctorModel.h"
#include "Filter/Screens/FilterDoctorView.h"
#include "Filter/FilterUptimeService.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBuiltInTables.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include "platform/core/Date.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

// The controller, the uptime service and the browser guard are process-wide objects, so SetUp and
// TearDown both reset them; a test that skipped either would see state from its neighbour. The
// model is held by shared pointer because each test hands it to a view and goes on reading it
// directly.
class FilterDoctorPage : public BackendTest {
 protected:
  // Holds the evidence directory and the machine-id file. It outlives TearDown, which points both
  // paths elsewhere before the directory is deleted with the fixture.
  QTemporaryDir dir;
  std::shared_ptr<FilterDoctorModel> model;

  // The order matters: the clock, the paths and the resets come first, and the model is built
  // last, on a controller that has already been reset. If an assertion fails here, gtest skips the
  // test body but still runs TearDown, so TearDown has to cope with a model that was never made.
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    // Ages in the tests are offsets from this moment, such as now minus 600 seconds, so the drawn
    // texts and reference pictures come out the same on each run.
    platform::Clock::setFixed(platform::Date::fromReferenceSeconds(800000000));
    setFilterEvidenceDirectory(dir.filePath(QStringLiteral("evidence")));
    // A fixed machine id, so this device's id is the same on every machine.
    QFile machineId(dir.filePath(QStringLiteral("machine-id")));
    ASSERT_TRUE(machineId.open(QIODevice::WriteOnly));
    machineId.write("4f1c9e2d7a6b4c3e8d0f1a2b3c4d5e6f\n");
    // Closing flushes the id to disk before anything is pointed at the file.
    machineId.close();
    FilterDeviceID::setMachineIdPath(machineId.fileName());
    // The reset follows the change of path, so the next id asked for is worked out from the file
    // just written.
    FilterDeviceID::resetForTesting();
    resetFilterPlatformsForTesting();
    controller().resetForTesting();
    FilterUptimeService::resetSharedForTesting();
    BrowserGuardService::resetSharedForTesting();
    // The guard's own uploads would add its pseudo-device to the account's devices.
    BrowserGuardService::setUploader([](BrowserGuardReport) -> QCoro::Task<> { co_return; });
    // Whatever browsers run on this machine.
    BrowserGuardService::setBrowserRunningForTesting(false);
    model = std::make_shared<FilterDoctorModel>(controller());
    // 3600000 milliseconds is one hour, far longer than a test runs, so the tests can compare
    // pollsSent() with exact counts.
    model->setTimingForTesting(std::chrono::milliseconds(3600000), 1);
  }
  void TearDown() override {
    // The fixture's reference goes before the shared services are reset. Views made in a test body
    // have already given up theirs, since the harness is local to that body.
    model.reset();
    BrowserGuardService::resetSharedForTesting();
    BrowserGuardService::setUploader({});
    BrowserGuardService::setBrowserRunningForTesting(std::nullopt);
    FilterUptimeService::resetSharedForTesting();
    controller().resetForTesting();
    // Puts the system path back, then resets the id, so a later test outside this fixture does not
    // look for a file in the deleted directory.
    FilterDeviceID::setMachineIdPath(QStringLiteral("/etc/machine-id"));
    FilterDeviceID::resetForTesting();
    resetFilterPlatformsForTesting();
    setFilterEvidenceDirectory({});
    BackendTest::TearDown();
  }
  static NetworkFilterController &controller() { return NetworkFilterController::shared(); }
  static FilterUptimeService &uptime() { return FilterUptimeService::shared(); }

  // Until the page's appearing work has loaded the devices and started the
  // poll; the poll is then held so the page stays as the test sets it.
  void appeared(ui::testing::Harness &h) {
    // The wait is for a poll and not only for the devices, because polling starts after the
    // devices have loaded. ASSERT_TRUE can only be used in a function returning void, which is why
    // this helper returns nothing.
    ASSERT_TRUE(vantry_test::runUntil([this] { return model->pollsSent() >= 1; }));
    model->stopPolling();
    h.update();
  }
};

// The page must have appeared before any state is set, as its own loading would otherwise replace
// the values below. All inputs are then set and drawn by one update. The picture is taken while
// they are in place, and only afterwards are the user and the devices cleared to reach the empty
// texts.
TEST_F(FilterDoctorPage, EverySectionDrawn) {
  ui::testing::Harness h(ui::NavigationStack(FilterDoctorView{{}, model}), {430, 2700});
  appeared(h);
  EXPECT_TRUE(BrowserGuardService::shared().isPolling()) << "the page starts the browser guard's checks";

  controller().runState.set(FilterRunState::on);
  // Of the eight forwarded queries three were answered and five got no reply. Five out of eight is
  // more than half, which matches the triage line about most upstream replies failing that is
  // looked for below.
  FilterDiagSnapshot s;
  s.totalPackets = 40;
  s.counts = {{QStringLiteral("answered"), 3}, {QStringLiteral("noReply"), 5}, {QStringLiteral("forwarded"), 8}};
  s.upstreamResolver = QStringLiteral("9.9.9.9");
  s.configSource = QStringLiteral("default");
  s.loadedBlockedCount = 120;
  s.loadedAllowCount = 4;
  s.providerLog = std::vector<QString>{"06:13:10.000 startTunnel — provider process up", "06:13:11.200 read loop armed"};
  model->snapshot.set(s);
  // The beat is 4 seconds old and the tunnel came up 95 seconds before it, so at the fixed now the
  // tunnel has been up for 99 seconds.
  FilterTunnelHeartbeat beat;
  beat.at = platform::Clock::now().addingTimeInterval(-4);
  beat.upSince = beat.at.addingTimeInterval(-95);
  beat.totalPackets = 40;
  beat.readCallbacks = 12;
  controller().tunnelLiveness.set(beat);
  using K = FilterDNSProbe::Outcome::Kind;
  // One row for each state of a self-test: a listed name refused with NXDOMAIN, an open name that
  // resolved, and an open name that got no answer. Only the resolved row carries an address; the
  // timed-out one yields the "TIMED OUT" text checked below.
  model->probes.set({{"blocked.example", "NXDOMAIN (in block list)", {K::nxdomain, {}}, 4},
                     {"vantry.app", "resolve (not blocked)", {K::resolved, "192.0.2.7"}, 31},
                     {"slow.example", "resolve (not blocked)", {K::timeout, {}}, 5003}});

  // The report is set directly, so it can say a browser is running although SetUp told the service
  // that none is. An unprotected status with a running browser is what brings up "Chrome running
  // without Vantry".
  BrowserGuardReport guard;
  guard.status = BrowserGuardLiveness::Status::unprotected;
  guard.browserRunning = true;
  guard.nativeHostInstalled = true;
  guard.lastBeat = platform::Clock::now().addingTimeInterval(-300);
  guard.rulesVersion = 7;
  guard.helperPath = QStringLiteral("/home/u/.local/share/vantry/bin/vantry-guard-host");
  BrowserGuardService::shared().report.set(guard);

  // Both events are ten minutes old. The first kind reads as off and the second as on, so the
  // devices section shows both looks in one picture.
  const platform::Date at = platform::Clock::now().addingTimeInterval(-600);
  uptime().deviceStatuses.set({{"A1B2C3D4-0000", "macos", FilterEventKind::tunnelStopped, FilterStopReason::userDisabled, at},
                               {"9F8E", "ios", FilterEventKind::learnModeStarted, std::nullopt, at}});
  // Writing the stored id is enough for the tunnel section to show a user; no sign-in on the fake
  // server is needed. Its first 13 characters are the first two groups and the hyphen between
  // them, "5b1e0c7a-93d4".
  defaults().set(QStringLiteral("user_id"), QStringLiteral("5b1e0c7a-93d4-4c1f-a2b8-0d6f1e2a3b4c"));
  h.update();

  EXPECT_TRUE(h.findText(QStringLiteral("Most upstream replies are failing")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("TIMED OUT — no DNS answer")).exists());
  EXPECT_FALSE(h.findLabel(QStringLiteral("Probe")).isEnabled()) << "an empty field probes nothing";
  // Tunnel: ids cut to 13 characters; the id was just minted from the machine id and kept.
  EXPECT_TRUE(h.findText(FilterDeviceID::current().left(13)).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("5b1e0c7a-93d4")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("present")).exists());
  // The expected text comes from the view's own function, so this checks which origin and time are
  // shown, not the wording. The time matches because the clock stands still between minting the id
  // and this line.
  EXPECT_TRUE(h.findText(FilterDoctorView::deviceIdOriginText(FilterDeviceID::Origin::mintedFromHardwareAnchor,
                                                              platform::Clock::now()))
                  .exists());
  // Chrome: the report's rows and its debug lines.
  EXPECT_TRUE(h.findText(QStringLiteral("Chrome running without Vantry")).exists());
  // The newline in the prefix matters: the debug lines are one text element whose first line is
  // exactly this status.
  EXPECT_FALSE(h.findAll([](const ui::testing::Element &e) { return e.text().startsWith(QStringLiteral("status: unprotected\n")); })
                   .empty());
  // Devices: at most six characters of an id; a shorter id whole.
  EXPECT_TRUE(h.find(QStringLiteral("doctor-unenroll-A1B2C3D4-0000")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Mac · A1B2C3")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("iPhone · 9F8E")).exists());
  EXPECT_TRUE(matchesReference(h, "filter-doctor"));

  defaults().remove(QStringLiteral("user_id"));
  uptime().deviceStatuses.set({});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("— signed out")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("No devices on this account yet.")).exists());
}

// Needs no fixture, because both functions work from their arguments alone. Both learn-mode events
// count as on, the ended one too, while enrolled counts as off just like unenrolled.
TEST(FilterDoctorRows, DeviceColoursAndOriginTexts) {
  struct Case {
    FilterEventKind kind;
    bool on;
  };
  for (const Case &c : {Case{FilterEventKind::tunnelStarted, true}, Case{FilterEventKind::heartbeat, true},
                        Case{FilterEventKind::configEnabledAttestation, true}, Case{FilterEventKind::learnModeStarted, true},
                        Case{FilterEventKind::learnModeEnded, true}, Case{FilterEventKind::tunnelStopped, false},
                        Case{FilterEventKind::enrolled, false}, Case{FilterEventKind::unenrolled, false}})
    EXPECT_EQ(deviceStatusReadsOn(c.kind), c.on) << rawValue(c.kind).toStdString();
  const platform::Date at = platform::Date::fromReferenceSeconds(800000000);
  // Only the opening is compared, so the check does not depend on how the date after it is
  // written.
  EXPECT_TRUE(FilterDoctorView::deviceIdOriginText(FilterDeviceID::Origin::restoredFromKeychain, at)
                  .startsWith(QStringLiteral("restored from keyring, ")));
  EXPECT_TRUE(FilterDoctorView::deviceIdOriginText(FilterDeviceID::Origin::mintedRandom, at)
                  .startsWith(QStringLiteral("new — nothing to restore from, ")));
}

// Goes through the dialog three times: cancelled, confirmed with another device remaining, and
// confirmed for the last device.
TEST_F(FilterDoctorPage, UnenrolAsksFirstAndTheListFollowsTheBackend) {
  const fake::FakeUser me = signIn();
  // The rows go in before the page is made, because the devices are loaded as it appears. One
  // heartbeat for each device gives one status each, hence the two expected below.
  for (const char *device : {"AAAA1111", "BBBB2222"})
    server.tables().insert(QStringLiteral("filter_uptime_events"),
                           QJsonObject{{"id", newUuid()}, {"user_id", me.id}, {"device_id", device}, {"kind", "heartbeat"},
                                       {"platform", "macos"}, {"created_at", "2026-12-01T10:00:00Z"}});
  ui::testing::Harness h(ui::NavigationStack(FilterDoctorView{{}, model}), {430, 2700});
  appeared(h);
  ASSERT_EQ(uptime().deviceStatuses.get().size(), 2u) << "the page loads the account's devices on appearing";
  // Both helpers look again at each call. The drawn elements change after a tap, so a stored
  // result would describe the page as it was before.
  const auto dialog = [&] { return h.findText(QStringLiteral("Unenroll this device?")); };
  const auto deletes = [&] { return server.count("DELETE", QStringLiteral("/rest/v1/filter_devices")); };

  h.tap(h.find(QStringLiteral("doctor-unenroll-AAAA1111")));
  h.advance(0.5);
  ASSERT_TRUE(dialog().exists());
  h.tap(h.findLabel(QStringLiteral("Cancel")));
  h.advance(0.5);
  EXPECT_FALSE(dialog().exists());
  // The device waiting for confirmation is held in the model, so cancelling has to clear it as
  // well as hide the dialog.
  EXPECT_FALSE(model->deviceToUnenroll.get());
  EXPECT_EQ(deletes(), 0) << "cancelling deletes nothing";

  h.tap(h.find(QStringLiteral("doctor-unenroll-AAAA1111")));
  h.advance(0.5);
  h.tap(h.findLabel(QStringLiteral("Unenroll")));
  // Checked straight after the tap, before the event loop is run to wait for the server, so it
  // would fail if closing depended on the reply.
  EXPECT_FALSE(model->deviceToUnenroll.get()) << "the dialog closes without waiting for the deletion";
  // The list shrinks only after replies from the fake server, so the test has to wait. On a
  // timeout the message gives the service's error and the request counts, which tell a deletion
  // that was never sent from a list that was not fetched again.
  ASSERT_TRUE(vantry_test::runUntil([&] { return uptime().deviceStatuses.get().size() == 1u; }))
      << uptime().errorMessage.get().value_or(QString()).toStdString() << " deletes " << deletes() << " gets "
      << server.count("GET", QStringLiteral("/rest/v1/filter_uptime_events"));
  h.advance(0.5);
  EXPECT_EQ(deletes(), 1);
  EXPECT_FALSE(h.find(QStringLiteral("doctor-unenroll-AAAA1111")).exists());

  h.tap(h.find(QStringLiteral("doctor-unenroll-BBBB2222")));
  h.advance(0.5);
  h.tap(h.findLabel(QStringLiteral("Unenroll")));
  // With the last device gone the section falls back to its empty text instead of showing nothing.
  ASSERT_TRUE(vantry_test::runUntil([&] { return uptime().deviceStatuses.get().empty(); }));
  h.advance(0.5);
  EXPECT_TRUE(h.findText(QStringLiteral("No devices on this account yet.")).exists());
}

// Drives the model without a view, so that leaving can be placed exactly between the start of
// appear() and its end.
TEST_F(FilterDoctorPage, LeavingBeforeTheDevicesArriveStartsNoPoll) {
  signIn();
  // Leaves while the device statuses are still being fetched.
  QCoro::Task<> left = model->appear();
  // A QCoro::Task runs from the call up to its first suspension, so appear() is now waiting for
  // its fetch. Awaiting it before this call would let it finish and start the poll.
  model->disappear();
  await(std::move(left));
  // The browser guard's checks go on after the page is left; only the doctor's own poll is held
  // back.
  EXPECT_TRUE(BrowserGuardService::shared().isPolling());
  EXPECT_EQ(model->pollsSent(), 0);

  // Two appearances in a row: only the later one starts the poll.
  QCoro::Task<> first = model->appear();
  // The second call comes while the first is suspended, so both are in flight at once. The count
  // was still 0 before them, so the 1 below means that exactly one of them polled.
  QCoro::Task<> second = model->appear();
  await(std::move(first));
  await(std::move(second));
  EXPECT_EQ(model->pollsSent(), 1);
  model->disappear();
}

// The overlay's value of one row, or nothing when there is no such row.
std::optional<QString> rowValue(const std::vector<FilterDevRow> &rows, const QString &group, const QString &label) {
  // Both names must match exactly, including a count that is part of a label, as in "Custom
  // domains (2)". A missing row gives no value, which differs from a row whose value is empty.
  for (const FilterDevRow &r : rows)
    if (r.group == group && r.label == label) return r.value;
  return std::nullopt;
}

// Saves state through the same stores the overlay reads and checks the rows as plain data, with
// nothing drawn. The second half changes some of that state and builds the rows again.
TEST_F(FilterDoctorPage, InternalsRowsFromTheSavedState) {
  FilterBlockSet set;
  set.adultFilterEnabled = true;
  set.vpnFilterEnabled = false;
  set.customDomains = {QStringLiteral("b.example"), QStringLiteral("a.example")};
  set.allowedDomains = {QStringLiteral("z.example")};
  saveFilterBlockSet(set, filterAppGroupDefaults());
  const platform::Date at = platform::Clock::now();
  // Saved with the smaller count first, while the row expected below puts five.example×5 before
  // two.example×2: captured domains are listed by falling count, unlike the custom domains.
  saveCapturedDomains({{QStringLiteral("two.example"), 2, at, at, std::nullopt}, {QStringLiteral("five.example"), 5, at, at, std::nullopt}},
                      filterAppGroupDefaults());
  // The row shortens the id to its first eight digits in capitals, 1A2B3C4D, and joins month and
  // year as 12/2026. The amount stays in cents, so 500 reads as 500¢.
  FilterSubscription sub;
  sub.id = QUuid(QStringLiteral("{1a2b3c4d-0000-4000-8000-000000000000}"));
  sub.stakeCents = 500;
  sub.month = 12;
  sub.year = 2026;
  uptime().activeSubscription.set(sub);

  std::vector<FilterDevRow> rows = FilterDevOverlay::rows(controller(), uptime());
  // Captures rows by reference, so after rows is assigned again further down the same helper reads
  // the new ones.
  const auto value = [&rows](const char *group, const QString &label) { return rowValue(rows, QString::fromUtf8(group), label); };
  struct Expected {
    const char *group, *label, *value;
  };
  // Comparing an optional with a string fails when the optional is empty, so a renamed or dropped
  // row fails here just as a wrong value does.
  for (const Expected &e : {Expected{"Runtime", "Run state", "notInstalled"}, Expected{"Runtime", "Run state label", "Not set up"},
                            Expected{"Runtime", "Controller error", "—"}, Expected{"Identity", "User id", "— (signed out)"},
                            Expected{"Identity", "App Group", "R7TX3MP2WQ.com.vantry.filter"},
                            Expected{"Block set", "Adult filter", "on"},
                            Expected{"Block set", "Resolver IPs routed", "— (VPN filter off)"},
                            // Stored order, not sorted.
                            Expected{"Block set", "Custom domains (2)", "b.example, a.example"},
                            Expected{"Block set", "Allowed domains (1)", "z.example"},
                            Expected{"Learn capture", "Captured domains (2)", "five.example×5, two.example×2"},
                            Expected{"Learn capture", "Capturing flag", "false"},
                            Expected{"Catalog", "Stake bounds (cents)", "100–100000"},
                            Expected{"Subscription", "Active", "id 1A2B3C4D · active · 500¢ · 12/2026"},
                            Expected{"Events", "Buffered (0)", "—"}})
    EXPECT_EQ(value(e.group, QString::fromUtf8(e.label)), QString::fromUtf8(e.value)) << e.label;
  // An empty device list still gives one row, "Statuses" with the value "none", so the group does
  // not vanish from the table.
  const auto devices = std::count_if(rows.begin(), rows.end(), [](const FilterDevRow &r) { return r.group == "Devices"; });
  EXPECT_EQ(devices, 1);
  EXPECT_EQ(value("Devices", "Statuses"), QStringLiteral("none"));
  std::set<QString> ids;
  // insert() returns false in second when the id is already in the set, so the first repeated id
  // fails and is named.
  for (const FilterDevRow &r : rows) EXPECT_TRUE(ids.insert(r.id()).second) << "row ids are unique: " << r.id().toStdString();

  set.vpnFilterEnabled = true;
  saveFilterBlockSet(set, filterAppGroupDefaults());
  uptime().activeSubscription.set(std::nullopt);
  uptime().deviceStatuses.set({{"A1B2C3D4E5", "macos", FilterEventKind::tunnelStopped, FilterStopReason::userDisabled, at}});
  // The rows are a copy of the state at the time of the call; without building them again the
  // checks below would see the old values.
  rows = FilterDevOverlay::rows(controller(), uptime());
  const std::optional<QString> resolvers = value("Block set", "Resolver IPs routed");
  ASSERT_TRUE(resolvers);
  // With the VPN filter on, the row gives the number of addresses, a colon and then the list. A
  // change to the built-in address tables can change the 18 expected here.
  EXPECT_TRUE(resolvers->startsWith(QStringLiteral("18: ") + publicResolverAddressesV4().front() + QStringLiteral(", ")));
  EXPECT_EQ(value("Subscription", "Active"), QStringLiteral("none this month"));
  // The one status now takes the place of the "none" row. Its label ends with the first six of the
  // ten characters of the id, and tunnelStopped makes the value start with "off".
  const auto device = std::find_if(rows.begin(), rows.end(), [](const FilterDevRow &r) { return r.group == "Devices"; });
  ASSERT_NE(device, rows.end());
  EXPECT_TRUE(device->label.endsWith(QStringLiteral(" A1B2C3")));
  EXPECT_TRUE(device->value.startsWith(QStringLiteral("off · ")));
}

// Each search is paired with a predicate for the rows it should leave, and the expected list is
// filtered from the same rows that are passed to matching().
TEST_F(FilterDoctorPage, InternalsSearch) {
  const std::vector<FilterDevRow> rows = FilterDevOverlay::rows(controller(), uptime());
  struct Case {
    const char *search;
    std::function<bool(const FilterDevRow &)> shown;
  };
  // The rule for a match: the text occurs in the label, the value or the group, whatever its case.
  // The returned lambda owns its converted copy of the text.
  const auto has = [](const char *text) {
    return [needle = QString::fromUtf8(text)](const FilterDevRow &r) {
      return r.label.contains(needle, Qt::CaseInsensitive) || r.value.contains(needle, Qt::CaseInsensitive) ||
             r.group.contains(needle, Qt::CaseInsensitive);
    };
  };
  // Spaces and tabs are dropped at both ends but kept inside, so "\t vpn FILTER " searches for
  // "vpn FILTER". A search of nothing but blanks shows all rows.
  const Case cases[] = {
      {"", [](const FilterDevRow &) { return true; }},
      {" \t  ", [](const FilterDevRow &) { return true; }},
      {"RUNTIME", [](const FilterDevRow &r) { return r.group == "Runtime"; }},
      {"\t vpn FILTER ", has("vpn filter")},
      {"nothing-is-called-this", [](const FilterDevRow &) { return false; }},
      // A line break is not trimmed, so nothing holds it.
      {"runtime\n", [](const FilterDevRow &) { return false; }},
  };
  for (const Case &c : cases) {
    std::vector<FilterDevRow> expected;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(expected), c.shown);
    // Comparing whole vectors also checks that the rows keep their order.
    EXPECT_EQ(FilterDevOverlay::matching(rows, QString::fromUtf8(c.search)), expected) << c.search;
  }
  // A fixed number, because the comparisons above would also pass if the group were missing from
  // the rows altogether. Adding a row to the Runtime group means raising it.
  EXPECT_EQ(FilterDevOverlay::matching(rows, QStringLiteral("RUNTIME")).size(), 7u);
}

// The picture is taken before the search, while the whole table is showing.
TEST_F(FilterDoctorPage, InternalsPicture) {
  defaults().set(QStringLiteral("user_id"), QStringLiteral("5b1e0c7a-93d4-4c1f-a2b8-0d6f1e2a3b4c"));
  controller().runState.set(FilterRunState::on);
  const platform::Date at = platform::Clock::now().addingTimeInterval(-600);
  uptime().deviceStatuses.set({{"A1B2C3D4-0000", "macos", FilterEventKind::heartbeat, std::nullopt, at}});
  ui::testing::Harness h(ui::NavigationStack(FilterDevOverlay{}), {430, 2400});
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Live traffic inspector")).exists());
  EXPECT_TRUE(matchesReference(h, "filter-dev-overlay"));

  // The tap gives the search field the focus; the typed text goes to whatever has it.
  h.tap(h.findLabel(QStringLiteral("Search filter internals")));
  h.type(QStringLiteral("nothing-is-called-this"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("No matches.")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Live traffic inspector")).exists()) << "the inspector's link stays";
  EXPECT_FALSE(h.findText(QStringLiteral("Run state")).exists());
}

}  // namespace
}  // namespace vantry::testing
