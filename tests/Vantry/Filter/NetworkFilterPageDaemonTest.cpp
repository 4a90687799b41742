// The filter page's tasks against the real daemon (unprivileged, on a
// socketpair): the page catches the daemon up and reaches "In sync", the
// switch turns the filter off only through the typed confirmation, the sync
// task saves a carried-over delay once or nothing, and leaving the page stops
// its loops. The enforced-state loop against a control socket that answers
// with the lists the test gives it: asks only while on, pushes only while the
// lists differ and at most once in 15 s, and stops when the page goes.
#include "Filter/Screens/NetworkFilterPageModel.h"
#include "Filter/Screens/NetworkFilterView.h"
#include "Habits/Screens/NetworkFilterPageHooks.h"

#include "filter-model/src/ControlFrame.h"
#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterProviderMessage.h"

#include "platform/core/Async.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/FilterDaemonTest.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

#include <gtest/gtest.h>

#include <cmath>

namespace vantry::testing {
namespace {

using vantry_test::runUntil;

struct PageShown : platform::ObservableObject {
  platform::Published<bool> shown{this, true};
};

// The page inside a navigation stack while `visible` says so.
struct PageHost : ui::Component<PageHost> {
  std::shared_ptr<PageShown> visible;
  std::shared_ptr<NetworkFilterPageModel> page;
  ui::View body(ui::Context &ctx) const {
    ctx.observe(*visible);
    const std::shared_ptr<NetworkFilterPageModel> m = page;
    return ui::NavigationStack(ui::when(visible->shown.get(), [m] { return ui::View(NetworkFilterView{{}, m}); }));
  }
};

class FilterPageDaemonTest : public vantry_test::FilterDaemonTest {
 protected:
  // The page as the app shows it (padlock, banner, history), whichever test ran before in this process.
  void SetUp() override { installNetworkFilterPageSupport(); }
  // Advances the page's clock a little at a time while the daemon answers.
  static bool pumpUntil(ui::testing::Harness &h, const std::function<bool()> &done) {
    return runUntil([&] {
      h.advance(0.05);
      return done();
    });
  }
};

TEST_F(FilterPageDaemonTest, CatchesTheDaemonUpAndReachesInSync) {
  startFilter({QStringLiteral("old.example")});
  if (HasFatalFailure()) return;
  // Saved here but never handed to the daemon.
  saveFilterBlockSet(blockingSet({QStringLiteral("new.example")}), filterAppGroupDefaults());
  const auto page = std::make_shared<NetworkFilterPageModel>();
  ui::testing::Harness h(PageHost{{}, std::make_shared<PageShown>(), page}, {430, 900});
  ASSERT_TRUE(pumpUntil(h, [&] { return page->enforcedInSync.get() == true; }));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("In sync")).exists());
  EXPECT_EQ(rcode("new.example"), 3);
  EXPECT_NE(rcode("old.example"), 3);
}

TEST_F(FilterPageDaemonTest, SwitchingOffAsksFirstAndConfirmingDisablesOnce) {
  startFilter({});
  if (HasFatalFailure()) return;
  // Each stop passes into "disconnecting" once (the daemon's own notice repeats it).
  int stops = 0;
  platform::FilterServiceStatus last = service_->status();
  QObject::connect(service_, &platform::FilterService::statusChanged, [&] {
    const platform::FilterServiceStatus now = service_->status();
    if (now == platform::FilterServiceStatus::disconnecting && last != now) ++stops;
    last = now;
  });
  const auto page = std::make_shared<NetworkFilterPageModel>();
  ui::testing::Harness h(PageHost{{}, std::make_shared<PageShown>(), page}, {430, 900});
  h.advance(0.5);

  h.tap(h.find(QStringLiteral("filter-switch")));
  h.advance(0.5);
  ASSERT_TRUE(h.find(QStringLiteral("give-up-field")).exists());
  EXPECT_EQ(controller().runState.get(), FilterRunState::on);
  h.tap(h.find(QStringLiteral("give-up-cancel")));
  h.advance(0.5);
  EXPECT_FALSE(page->confirmOff.get());
  EXPECT_EQ(controller().runState.get(), FilterRunState::on);

  h.tap(h.find(QStringLiteral("filter-switch")));
  h.advance(0.5);
  h.type(QStringLiteral("I want to give up"));
  h.advance(0.1);
  h.tap(h.find(QStringLiteral("give-up-confirm")));
  ASSERT_TRUE(pumpUntil(h, [&] { return controller().runState.get() == FilterRunState::disabled; }));
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(h.find(QStringLiteral("give-up-field")).exists());
}

// The owner file names an earlier account of this uid (deleted, its uid given
// to this account): the flags it left and the filter it runs are not this
// account's, and the daemon refuses it. The page says so as it opens, with how
// to set the filter up again, rather than "Filter on · Checking…": the filter
// is on (it blocks this account's lookups too), set up for another account.
TEST_F(FilterPageDaemonTest, AnEarlierAccountsFilterIsExplainedAsThePageOpens) {
  prepareDaemon();
  if (HasFatalFailure()) return;
  for (const char *flag : {"installed", "enabled", "on-demand"}) {
    QFile f(paths_.configurationDirectory() + QLatin1Char('/') + QLatin1String(flag));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  platform::FilterServicePaths paths = paths_;
  paths.ownerFile = dir_.filePath(QStringLiteral("owner-of-the-app"));
  {
    QFile f(paths.ownerFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::getuid()) + "\nsg-gone\n/home/sg-gone\n");
  }
  saveFilterBlockSet(FilterBlockSet::defaultSet(), filterAppGroupDefaults());
  useService(paths);
  // The earlier account's filter runs on this computer.
  ASSERT_FALSE(vantry_test::awaitTask(service_->startDaemon()));
  ASSERT_TRUE(runUntil([&] { return service_->status() == platform::FilterServiceStatus::connected; }));

  const auto page = std::make_shared<NetworkFilterPageModel>();
  ui::testing::Harness h(PageHost{{}, std::make_shared<PageShown>(), page}, {430, 900});
  ASSERT_TRUE(pumpUntil(h, [&] { return controller().lastError.get().has_value(); }));
  h.advance(0.5);
  EXPECT_FALSE(h.findText(QStringLiteral("Checking…")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Filter on")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Set up for another account")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Filter off")).exists());
  EXPECT_NE(controller().runState.get(), FilterRunState::on);
  EXPECT_TRUE(controller().lastError.get()->startsWith(
      QStringLiteral("The filter on this computer was set up for sg-gone, an earlier account with your user number; ")));
  EXPECT_EQ(h.find(QStringLiteral("filterActivationCommand")).text(), NetworkFilterController::activationTerminalCommand());
  EXPECT_TRUE(h.findText(QStringLiteral("Try again")).exists());
  EXPECT_TRUE(matchesReference(h, "filter-page-earlier-owner"));
}

TEST_F(FilterPageDaemonTest, SyncTaskSavesACarriedOverDelayOnceOrNothing) {
  prepareDaemon();
  if (HasFatalFailure()) return;
  useService(paths_);
  saveFilterBlockSet(blockingSet({QStringLiteral("a.example")}), filterAppGroupDefaults());

  // Nothing differs from what the controller's sync returns: no save.
  const auto quiet = std::make_shared<NetworkFilterPageModel>();
  QCoro::waitFor(NetworkFilterPageModel::syncTask({}, quiet));
  EXPECT_EQ(quiet->savesStarted(), 0);

  // The account's set has no delay while the page's copy gained one: kept and saved once.
  const auto page = std::make_shared<NetworkFilterPageModel>();
  FilterBlockSet withDelay = page->blockSet.get();
  withDelay.lockDelaySeconds = 900;
  page->blockSet.set(withDelay);
  EXPECT_TRUE(page->takeSynced(blockingSet({QStringLiteral("a.example")})));
  EXPECT_EQ(page->savesStarted(), 1);
  EXPECT_EQ(page->blockSet.get().lockDelaySeconds, 900);
  ASSERT_TRUE(vantry_test::waitForBackgroundWork());
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).lockDelaySeconds, 900);
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).customDomains, std::vector<QString>{"a.example"});
  // Both agree: nothing more.
  EXPECT_FALSE(page->takeSynced(withDelay));
  EXPECT_EQ(page->savesStarted(), 1);
}

TEST_F(FilterPageDaemonTest, LeavingThePageStopsItsLoops) {
  prepareDaemon();
  if (HasFatalFailure()) return;
  useService(paths_);
  saveFilterBlockSet(blockingSet({}), filterAppGroupDefaults());
  const auto visible = std::make_shared<PageShown>();
  const auto page = std::make_shared<NetworkFilterPageModel>();
  ui::testing::Harness h(PageHost{{}, visible, page}, {430, 900});
  ASSERT_TRUE(pumpUntil(h, [] { return vantry_test::backgroundWorkDone(); }));

  // While shown, an edit that fell due lands within one pass.
  FilterBlockSet due = blockingSet({});
  due.pendingEdits = {{FilterPendingEdit::Kind::allowDomain, QStringLiteral("due.example"),
                       platform::Clock::now().addingTimeInterval(-1)}};
  saveFilterBlockSet(due, filterAppGroupDefaults());
  h.advance(2.1);
  EXPECT_EQ(page->blockSet.get().allowedDomains, std::vector<QString>{"due.example"});
  const int saves = page->savesStarted();
  EXPECT_GE(saves, 1);
  ASSERT_TRUE(vantry_test::waitForBackgroundWork());

  visible->shown.set(false);
  h.advance(0.1);
  due.pendingEdits[0].value = QStringLiteral("later.example");
  saveFilterBlockSet(due, filterAppGroupDefaults());
  h.advance(10);
  EXPECT_EQ(page->savesStarted(), saves);
  EXPECT_EQ(loadFilterBlockSet(filterAppGroupDefaults()).pendingEdits.size(), 1u);
}

// The daemon's control socket as a test plays it: it answers "getEnforcedState"
// with the lists it is given (and the ask's number as its packet count), every
// other request with a plain snapshot, and counts the asks and the
// configurations handed over.
class ScriptedControlSocket {
 public:
  explicit ScriptedControlSocket(const QString &path) {
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      while (QLocalSocket *socket = server_.nextPendingConnection()) {
        auto reader = std::make_shared<ControlFrameReader>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] {
          const QByteArray bytes = socket->readAll();
          reader->append(bytes.constData(), std::size_t(bytes.size()));
          while (const auto frame = reader->next()) socket->write(encodeControlFrameBytes(answer(*frame)));
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(path);
  }
  bool isListening() const { return server_.isListening(); }
  // The lists it says it enforces; none answers without them.
  void enforce(const std::optional<FilterBlockSet> &set) { enforced_ = set; }
  int asks = 0;
  int configurations = 0;

 private:
  QByteArray answer(const std::string &frame) {
    FilterDiagSnapshot reply;
    if (QByteArray::fromStdString(frame).startsWith(R"({"providerConfiguration")")) {
      ++configurations;
    } else if (const auto message = FilterProviderMessage::decode(QByteArray::fromStdString(frame));
               message && message->command == FilterProviderCommand::getEnforcedState) {
      reply.totalPackets = ++asks;
      if (enforced_) {
        const FilterNameSet blocked = enforced_->blockedDomains(), allowed = enforced_->allowedDomainSet();
        reply.enforcedBlockedDomains = std::vector<QString>(blocked.begin(), blocked.end());
        reply.enforcedAllowedDomains = std::vector<QString>(allowed.begin(), allowed.end());
      }
    }
    return reply.encode();
  }
  QLocalServer server_;
  std::optional<FilterBlockSet> enforced_;
};

class FilterPageEnforcedLoopTest : public FilterPageDaemonTest {
 protected:
  // The daemon runs for the service's state; the controller's requests go to the scripted socket.
  void SetUp() override {
    FilterPageDaemonTest::SetUp();
    prepareDaemon();
    if (HasFatalFailure()) return;
    socket_ = std::make_unique<ScriptedControlSocket>(dir_.filePath(QStringLiteral("run/scripted.sock")));
    ASSERT_TRUE(socket_->isListening());
    platform::FilterServicePaths scripted = paths_;
    scripted.controlSocket = dir_.filePath(QStringLiteral("run/scripted.sock"));
    useService(scripted);
    saveFilterBlockSet(pageSet(), filterAppGroupDefaults());
    vantry_test::awaitTask(controller().refresh());
  }
  void TearDown() override {
    platform::Clock::useSystem();
    FilterPageDaemonTest::TearDown();
    socket_.reset();
  }
  static FilterBlockSet pageSet() { return blockingSet({QStringLiteral("page.example")}); }
  // Held on a whole second, so 3-second steps add up to exactly 15.
  static void holdClock() {
    platform::Clock::setFixed(platform::Date::fromUnixSeconds(std::floor(platform::Date::now().timeIntervalSince1970())));
  }
  // One pass of the loop: the clocks move 3 s at once, then the loop has the
  // answer to the last of `asks` requests (and so sleeps again).
  void pass(ui::testing::Harness &h, int asks) {
    h.advance(3, 3);
    ASSERT_TRUE(runUntil([&] {
      const auto &answer = pageModel->enforced.get();
      return socket_->asks >= asks && answer && answer->totalPackets == socket_->asks;
    }));
  }
  // Three seconds in which the loop must not ask.
  static void idle(ui::testing::Harness &h) {
    h.advance(3, 0.25);
    ASSERT_TRUE(runUntil([] { return vantry_test::backgroundWorkDone(); }));
  }
  std::shared_ptr<NetworkFilterPageModel> pageModel = std::make_shared<NetworkFilterPageModel>();
  std::unique_ptr<ScriptedControlSocket> socket_;
};

TEST_F(FilterPageEnforcedLoopTest, AsksWhileOnPushesOnlyDifferentListsAtMostOnceIn15SecondsAndStopsWithThePage) {
  const auto visible = std::make_shared<PageShown>();
  const std::shared_ptr<NetworkFilterPageModel> &page = pageModel;
  ui::testing::Harness h(PageHost{{}, visible, page}, {430, 900});
  ASSERT_TRUE(pumpUntil(h, [] { return vantry_test::backgroundWorkDone(); }));
  holdClock();
  // Switching on or off: the daemon starts or stops in its own time, with the
  // clocks held (moved on, they would run out the controller's wait for it on a
  // slow machine); then they move on until the checks that follow are over.
  const auto switchFilter = [&](bool on) {
    platform::detach(on ? controller().enable(pageSet()) : controller().disable());
    return runUntil([&] {
      if (controller().runState.get() != (on ? FilterRunState::on : FilterRunState::disabled)) return false;
      h.advance(0.5);
      const auto &answer = page->enforced.get();
      return vantry_test::backgroundWorkDone() && (!on || (answer && answer->totalPackets == socket_->asks));
    });
  };

  // On, with the page's lists: it asks at once and every 3 s, and pushes nothing.
  socket_->enforce(pageSet());
  ASSERT_TRUE(switchFilter(true));
  const int handedOver = socket_->configurations;  // switching on hands the set over once
  int asks = socket_->asks;
  for (int i = 0; i < 6; ++i) pass(h, ++asks);
  EXPECT_EQ(page->enforcedInSync.get(), std::optional<bool>(true));
  EXPECT_EQ(socket_->configurations, handedOver) << "lists that agree are never pushed";

  // Other lists: pushed at once and asked again; then asked twice a pass, pushed
  // again only once 15 s have passed since the push.
  socket_->enforce(blockingSet({QStringLiteral("other.example")}));
  pass(h, asks += 2);
  EXPECT_EQ(socket_->configurations, handedOver + 1);
  EXPECT_EQ(page->enforcedInSync.get(), std::optional<bool>(false));
  for (int second = 3; second < 15; second += 3) {
    pass(h, asks += 2);
    EXPECT_EQ(socket_->configurations, handedOver + 1) << second << " s after the push";
  }
  pass(h, asks += 2);
  EXPECT_EQ(socket_->configurations, handedOver + 2) << "15 s after the push";

  // Leaving the page stops the loop.
  socket_->enforce(pageSet());
  visible->shown.set(false);
  h.advance(0.1);
  ASSERT_TRUE(runUntil([] { return vantry_test::backgroundWorkDone(); }));
  int asked = socket_->asks, pushed = socket_->configurations;
  for (int i = 0; i < 4; ++i) idle(h);
  EXPECT_EQ(socket_->asks, asked) << "asked after the page went";
  EXPECT_EQ(socket_->configurations, pushed);

  // Shown again and switched off: nothing is asked or pushed, nothing is known.
  // (Switched off last: a start asked for while the daemon still stops is
  // another matter than this loop.)
  visible->shown.set(true);
  ASSERT_TRUE(switchFilter(false));
  asked = socket_->asks, pushed = socket_->configurations;
  for (int i = 0; i < 4; ++i) idle(h);
  EXPECT_EQ(socket_->asks, asked) << "asked while off";
  EXPECT_EQ(socket_->configurations, pushed);
  EXPECT_EQ(page->enforced.get(), std::nullopt);
  EXPECT_EQ(page->enforcedInSync.get(), std::nullopt);
}

}  // namespace
}  // namespace vantry::testing
