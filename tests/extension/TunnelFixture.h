// A provider on a socketpair packet flow with a host that only records, a
// fake upstream on the loopback, and its evidence and suite in a temporary
// folder: the whole packet path, unprivileged.
#pragma once

#include "support/DnsTestPackets.h"
#include "support/FakeUpstream.h"

#include "FdPacketFlow.h"
#include "PacketTunnelProvider.h"
#include "TunnelHost.h"

#include "FilterBlockSet.h"
#include "FilterDiagSnapshot.h"
#include "FilterProviderMessage.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace sievegate_test {

class FakeTunnelHost : public vantry::TunnelHost {
 public:
  FakeTunnelHost();
  ~FakeTunnelHost() override;

  void setTunnelNetworkSettings(vantry::TunnelNetworkSettings settings, SettingsCompletion completion) override;
  vantry::PacketFlow &packetFlow() override { return *flow_; }
  void cancelTunnelWithError(const QString &error) override;

  // The test's end of the packet flow.
  int testFd() const { return testFd_; }
  void send(ByteView packet);
  // The next datagram the provider wrote, waiting up to the time-out.
  std::optional<Bytes> receive(int timeoutMs = 30000);

  // Settings applies: completed at once, or held until released.
  void holdCompletions(bool hold);
  void releaseHeld();
  std::size_t heldCount();
  // Waits until that many applies are held.
  bool waitForHeld(std::size_t count, int timeoutMs = 30000);
  void failNextApply(const QString &error);
  std::vector<vantry::TunnelNetworkSettings> applied();
  std::optional<QString> waitForCancel(int timeoutMs = 30000);

 private:
  int testFd_ = -1;
  std::unique_ptr<vantry::FdPacketFlow> flow_;
  std::mutex mutex_;
  std::condition_variable cancelled_;
  std::condition_variable heldChanged_;
  std::optional<QString> cancelError_;
  bool hold_ = false;
  std::optional<QString> failNext_;
  std::vector<SettingsCompletion> held_;
  std::vector<vantry::TunnelNetworkSettings> applied_;
};

class TunnelFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Options pointing at the fake upstream; timers off (tests run the ticks).
  vantry::PacketTunnelProvider::Options defaultOptions();
  void createProvider(vantry::PacketTunnelProvider::Options options);
  // Creates and starts the provider; the start must succeed.
  void startProvider(std::optional<vantry::PacketTunnelProvider::Options> options = std::nullopt);

  vantry::FilterDiagSnapshot messageBytes(const QByteArray &bytes);
  vantry::FilterDiagSnapshot message(vantry::FilterProviderCommand command);
  vantry::FilterDiagSnapshot message(const vantry::FilterProviderMessage &m) { return messageBytes(m.encode()); }
  // Pushes a block set live (applyBlockSet) with these custom and allowed names.
  vantry::FilterDiagSnapshot applyLists(const std::vector<QString> &blocked, const std::vector<QString> &allowed,
                                        bool vpnFilter = true);

  // Sends the packet and returns the provider's next datagram (fails the test without one).
  Bytes roundTrip(ByteView packet);
  // Sends queries that each get a reply, a few at a time so neither side's
  // socket buffer fills; returns the replies in order.
  std::vector<Bytes> exchange(const std::vector<Bytes> &queries);
  QStringList logLines() const;
  // Waits until a log line (system log side) contains the fragment.
  bool waitForLog(const QString &fragment, int timeoutMs = 30000);
  int countLogLines(const QString &prefix) const;
  QString path(const QString &name) const;

  QTemporaryDir dir_;
  struct LogCapture {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList lines;
  };
  std::shared_ptr<LogCapture> logCapture_ = std::make_shared<LogCapture>();
  std::unique_ptr<FakeTunnelHost> host_;
  std::unique_ptr<FakeUpstream> upstream_;
  std::shared_ptr<vantry::ProviderConfigurationStore> configuration_;
  std::shared_ptr<vantry::PacketTunnelProvider> provider_;
};

vantry::FilterBlockSet blockSetWith(const std::vector<QString> &blocked, const std::vector<QString> &allowed,
                                    bool vpnFilter = true);

}  // namespace sievegate_test
