/*
 * Stands in for the system side of a packet tunnel, so that tests can drive a real provider
 * in-process. A test writes packets into one end of a socket pair and reads the provider's replies
 * from the same end, while the provider's settings requests and cancellation are recorded under
 * one mutex for the test to inspect or delay. The fixture builds host, upstream and configuration
 * store first, then the provider on top of them, and tears down in the opposite direction. Control
 * messages and the start call are asynchronous; the helpers turn them into blocking calls through
 * promises.
 */
#include "TunnelFixture.h"

#include "FilterAppGroupStore.h"
#include "FilterCatalog.h"

#include "platform/core/Date.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sievegate_test {

FakeTunnelHost::FakeTunnelHost() {
  int fds[2];
  // SOCK_SEQPACKET keeps packet boundaries: one send is one packet at the other end, as on a
  // tunnel interface. A stream socket would run packets together.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return;
  testFd_ = fds[0];
  flow_ = std::make_unique<vantry::FdPacketFlow>(fds[1], true);
}

FakeTunnelHost::~FakeTunnelHost() {
  // No read completion may still run into a provider once the host goes.
  if (flow_) flow_->close();
  flow_.reset();
  if (testFd_ >= 0) ::close(testFd_);
}

// Settings are recorded in every case, also when the apply is held or about to fail. A held apply
// returns before failNext_ is read, so a prepared failure stays for the next apply that is not
// held.
void FakeTunnelHost::setTunnelNetworkSettings(vantry::TunnelNetworkSettings settings, SettingsCompletion completion) {
  std::optional<QString> error;
  {
    std::lock_guard lock(mutex_);
    applied_.push_back(std::move(settings));
    if (hold_) {
      held_.push_back(std::move(completion));
      heldChanged_.notify_all();
      return;
    }
    // The exchange empties failNext_, so one failNextApply fails one apply and the following one
    // succeeds.
    error = std::exchange(failNext_, std::nullopt);
  }
  // Called after the lock is released, because the completion may lead straight back into this
  // host, and the mutex would then be locked twice by one thread.
  completion(error);
}

void FakeTunnelHost::cancelTunnelWithError(const QString &error) {
  std::lock_guard lock(mutex_);
  cancelError_ = error;
  cancelled_.notify_all();
}

void FakeTunnelHost::send(ByteView packet) {
  [[maybe_unused]] auto n = ::send(testFd_, packet.data(), packet.size(), 0);
}

// Returns one packet per call, or nullopt on time-out or error. If the flow's end has been closed,
// recv gives 0 and the result is an empty packet, not nullopt.
std::optional<Bytes> FakeTunnelHost::receive(int timeoutMs) {
  pollfd p{testFd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
  Bytes buffer(65536);
  const ssize_t n = ::recv(testFd_, buffer.data(), buffer.size(), 0);
  if (n < 0) return std::nullopt;
  buffer.resize(std::size_t(n));
  return buffer;
}

// Affects later applies only; turning it off leaves completions already held waiting for
// releaseHeld.
void FakeTunnelHost::holdCompletions(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
}

void FakeTunnelHost::releaseHeld() {
  std::vector<SettingsCompletion> held;
  {
    std::lock_guard lock(mutex_);
    // Swapping the list out lets the completions run without the lock. If one triggers another
    // apply while hold_ is still set, that one lands in the emptied held_ and waits for the next
    // release.
    held.swap(held_);
  }
  for (auto &c : held) c(std::nullopt);
}

std::size_t FakeTunnelHost::heldCount() {
  std::lock_guard lock(mutex_);
  return held_.size();
}

bool FakeTunnelHost::waitForHeld(std::size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return heldChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_.size() >= count; });
}

void FakeTunnelHost::failNextApply(const QString &error) {
  std::lock_guard lock(mutex_);
  failNext_ = error;
}

std::vector<vantry::TunnelNetworkSettings> FakeTunnelHost::applied() {
  std::lock_guard lock(mutex_);
  return applied_;
}

// The wait's result is not needed: on time-out cancelError_ is still empty. A cancellation that
// came before the call is returned at once.
std::optional<QString> FakeTunnelHost::waitForCancel(int timeoutMs) {
  std::unique_lock lock(mutex_);
  cancelled_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return cancelError_.has_value(); });
  return cancelError_;
}

vantry::FilterBlockSet blockSetWith(const std::vector<QString> &blocked, const std::vector<QString> &allowed,
                                    bool vpnFilter) {
  vantry::FilterBlockSet set;
  set.customDomains = blocked;
  set.allowedDomains = allowed;
  set.vpnFilterEnabled = vpnFilter;
  return set;
}

void TunnelFixture::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  // The sink holds its own reference to the capture, so a line logged late from another thread
  // still has somewhere to go.
  std::shared_ptr<LogCapture> capture = logCapture_;
  platform::setLogSink([capture](platform::LogLevel, const QString &line) {
    std::lock_guard lock(capture->mutex);
    capture->lines << line;
    capture->changed.notify_all();
  });
  platform::Clock::useSystem();
  vantry::setFilterEvidenceDirectory(dir_.path());
  vantry::setFilterAppGroupSuitePath(dir_.filePath(QStringLiteral("suite.json")));
  vantry::FilterCatalog::resetCacheForTesting();
  host_ = std::make_unique<FakeTunnelHost>();
  upstream_ = std::make_unique<FakeUpstream>();
  configuration_ = std::make_shared<vantry::ProviderConfigurationStore>(dir_.path());
}

void TunnelFixture::TearDown() {
  // The provider goes first, since it was created on *host_ and sends its queries to upstream_'s
  // port.
  provider_.reset();
  platform::setLogSink({});
  host_.reset();
  upstream_.reset();
  vantry::setFilterEvidenceDirectory(QString());
  vantry::setFilterAppGroupSuitePath(QString());
  platform::Clock::useSystem();
}

// Reads upstream_ and configuration_, so it works only after SetUp. Providers created one after
// another in a test share the same configuration store.
vantry::PacketTunnelProvider::Options TunnelFixture::defaultOptions() {
  vantry::PacketTunnelProvider::Options o;
  o.upstreamResolvers = {"127.0.0.1"};
  o.upstreamPort = upstream_->port();
  // Long enough that a loaded machine is never mistaken for a silent resolver;
  // tests of the time-outs set their own against resolvers that never answer.
  o.upstreamTimeout = std::chrono::milliseconds(30000);
  o.probeAddress = "127.0.0.1";
  o.probePort = closedPort(true);
  o.probeTimeout = std::chrono::milliseconds(30000);
  o.startTimers = false;
  o.configuration = configuration_;
  return o;
}

void TunnelFixture::createProvider(vantry::PacketTunnelProvider::Options options) {
  provider_ = vantry::PacketTunnelProvider::create(*host_, std::move(options));
}

// Options count only when no provider exists yet; after createProvider they are ignored.
void TunnelFixture::startProvider(std::optional<vantry::PacketTunnelProvider::Options> options) {
  if (!provider_) createProvider(options ? *options : defaultOptions());
  std::promise<std::optional<QString>> started;
  auto future = started.get_future();
  provider_->startTunnel([&started](std::optional<QString> error) { started.set_value(error); });
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_FALSE(future.get().has_value());
}

vantry::FilterDiagSnapshot TunnelFixture::messageBytes(const QByteArray &bytes) {
  // Shared with the reply callback, so the promise lives as long as either side needs it.
  auto promise = std::make_shared<std::promise<std::optional<QByteArray>>>();
  auto future = promise->get_future();
  provider_->handleAppMessage(bytes, [promise](std::optional<QByteArray> reply) { promise->set_value(reply); });
  EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto reply = future.get();
  EXPECT_TRUE(reply.has_value());
  const auto snapshot = vantry::FilterDiagSnapshot::decode(reply.value_or(QByteArray()));
  EXPECT_TRUE(snapshot.has_value());
  return snapshot.value_or(vantry::FilterDiagSnapshot{});
}

vantry::FilterDiagSnapshot TunnelFixture::message(vantry::FilterProviderCommand command) {
  vantry::FilterProviderMessage m;
  m.command = command;
  return message(m);
}

vantry::FilterDiagSnapshot TunnelFixture::applyLists(const std::vector<QString> &blocked,
                                                      const std::vector<QString> &allowed, bool vpnFilter) {
  vantry::FilterProviderMessage m;
  m.command = vantry::FilterProviderCommand::applyBlockSet;
  m.blockSet = blockSetWith(blocked, allowed, vpnFilter).encode();
  return message(m);
}

Bytes TunnelFixture::roundTrip(ByteView packet) {
  host_->send(packet);
  auto reply = host_->receive();
  EXPECT_TRUE(reply.has_value()) << "no reply from the provider";
  return reply.value_or(Bytes{});
}

// Keeps at most 32 queries outstanding: 70 queries go as 32, 32 and 6, each batch answered before
// the next is sent. Replies are in order of arrival, which need not be the order of the queries,
// so match them by DNS id. The first missing reply ends the exchange with those received so far.
std::vector<Bytes> TunnelFixture::exchange(const std::vector<Bytes> &queries) {
  std::vector<Bytes> replies;
  for (std::size_t i = 0; i < queries.size(); i += 32) {
    const std::size_t end = std::min(queries.size(), i + 32);
    for (std::size_t k = i; k < end; ++k) host_->send(queries[k]);
    for (std::size_t k = i; k < end; ++k) {
      auto reply = host_->receive();
      EXPECT_TRUE(reply.has_value()) << "no reply to query " << k;
      if (!reply) return replies;
      replies.push_back(std::move(*reply));
    }
  }
  return replies;
}

QStringList TunnelFixture::logLines() const { return provider_->recentLogLines(); }

// Searches what the log sink has captured since SetUp, not the provider's own recent lines, so it
// also works before a provider exists. A line logged before the call counts.
bool TunnelFixture::waitForLog(const QString &fragment, int timeoutMs) {
  std::unique_lock lock(logCapture_->mutex);
  return logCapture_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const QString &line : logCapture_->lines)
      if (line.contains(fragment)) return true;
    return false;
  });
}

// Counts lines, not occurrences: a line holding the fragment twice adds one. It asks the provider
// for its lines, so one must exist.
int TunnelFixture::countLogLines(const QString &fragment) const {
  int n = 0;
  for (const QString &line : logLines())
    if (line.contains(fragment)) ++n;
  return n;
}

QString TunnelFixture::path(const QString &name) const { return dir_.filePath(name); }

}  // namespace sievegate_test
