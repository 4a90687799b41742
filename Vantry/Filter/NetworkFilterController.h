// The app's one owner of the network filter: the daemon's service
// configuration (installed, enabled, on demand) and its state as the filter's
// run state, switching it on, off and away, provider messages and live
// hand-over of block sets over the control socket, saving block sets and
// keeping the account's copy in step, and the stops it records.
#pragma once

#include "filter-model/src/CapturedDomain.h"
#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterConfigReconciliation.h"
#include "filter-model/src/FilterDiagSnapshot.h"
#include "filter-model/src/FilterProviderMessage.h"
#include "filter-model/src/FilterRunState.h"
#include "filter-model/src/FilterTrafficBlock.h"
#include "filter-model/src/FilterTunnelHeartbeat.h"
#include "filter-model/src/FilterUptimeEvent.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <optional>
#include <vector>

namespace platform {
class FilterService;
class SerialQueue;
struct FilterServiceConfig;
struct FilterServiceError;
enum class FilterServiceStatus;
}  // namespace platform

namespace vantry {

class FilterControlClient;

class NetworkFilterController : public platform::ObservableObject {
 public:
  static NetworkFilterController &shared();

  // ---- Published state.
  // The filter's run state; not installed until the first refresh says otherwise.
  platform::Published<FilterRunState> runState{this, FilterRunState::notInstalled};
  platform::Published<std::optional<QString>> lastError{this};
  // The owner file names an earlier account of this uid: the filter on this
  // computer is that account's, and this one's is not set up.
  platform::Published<bool> setUpForEarlierAccount{this, false};
  // That account's filter runs (and blocks this account's lookups too).
  platform::Published<bool> earlierAccountsFilterRuns{this, false};
  platform::Published<std::optional<FilterTunnelHeartbeat>> tunnelLiveness{this};
  platform::Published<bool> isLearning{this, false};
  platform::Published<bool> isRecording{this, false};
  platform::Published<int> liveRecordCount{this, 0};
  platform::Published<std::vector<CapturedDomain>> liveCaptured{this};
  platform::Published<int> liveCaptureDropped{this, 0};
  platform::Published<bool> liveProviderAnswering{this, false};
  platform::Published<qint64> liveProviderPackets{this, 0};

  // ---- Start-up and state.
  // The bootstrap: attendance sampling, state refresh, liveness, due edits,
  // configuration sync with the account, the uptime evidence flush and the
  // report of a stop nobody recorded.
  QCoro::Task<> start();
  // Reloads the service configuration and the run state.
  QCoro::Task<> refresh();
  void updateRunState();
  QCoro::Task<> refreshCatalog(bool force);
  // A new catalogue announced on the realtime hub ("updated" on "catalog")
  // refreshes it at once. Once per hub: the value it holds now is no change.
  void followCatalogUpdates();
  QCoro::Task<> landDuePendingEdits();
  QCoro::Task<> reportStoppedIfOff();
  static QString vpnStatusDisplayName(int status);
  // What the configuration and the daemon's state give as the run state.
  static FilterRunState deriveRunState(const std::optional<platform::FilterServiceConfig> &config,
                                       platform::FilterServiceStatus status);

  // ---- Activation.
  // Whether the daemon is activated for this user; asks once for an
  // administrator's password to activate it when not.
  QCoro::Task<bool> activateSystemExtensionIfNeeded();
  // What the page says first when the owner file names an earlier account of this uid.
  QString earlierOwnerSentence();
  // The same with how to set the filter up for this account, for the page as
  // it opens; empty when the owner file names no earlier account of this uid.
  QString earlierOwnerAdvice();
  struct ActivationOutcome {
    enum class Case { activated, notInstalled, refused, noAgent, noSystemd, failed };
    Case kind = Case::failed;
    QString detail;  // the helper's own words for `failed`
  };
  // The sentence for an activation that did not succeed; the cases a person
  // mends in a terminal end with ": " and the command to run.
  static QString activationFailureMessage(const ActivationOutcome &outcome);
  // The command a person runs in a terminal to activate: pkexec under
  // pkttyagent, else sudo, whichever this machine has (or is given).
  static QString activationTerminalCommand();
  static QString activationTerminalCommand(bool hasTtyAgent, bool hasSudo);
  // The command that installs the daemon and its helper from this checkout.
  static QString filterServiceInstallCommand();
  // Replaces that command (a test's page shows the same one from any
  // checkout's folder); empty restores this checkout's.
  static void setFilterServiceInstallCommandForTesting(QString command);
  // A message that ends with one of those commands, split so a page can show
  // the command apart; nothing for any other message.
  struct MessageWithCommand {
    QString text;     // the message up to and with its colon
    QString command;
  };
  static std::optional<MessageWithCommand> splitActivationCommand(const QString &message);
  // The sentence for a start of the daemon that failed; one that needs an
  // administrator (the owner outside an active local session) ends with ": "
  // and the command that asks for the password in a terminal.
  static QString startFailureMessage(const platform::FilterServiceError &error);
  // Reads pkexec's exit status and words as an outcome.
  static ActivationOutcome activationOutcome(int exitCode, const QString &errorText);

  // ---- Switching.
  QCoro::Task<> enable(FilterBlockSet blockSet);
  // Turns the filter off.
  QCoro::Task<> disable();
  // Removes the filter's configuration, disabling the filter when that fails.
  QCoro::Task<> remove();
  QCoro::Task<> persistProviderConfig(FilterBlockSet blockSet);
  // The JSON object the daemon keeps as its provider configuration.
  static QByteArray providerConfiguration(const FilterBlockSet &blockSet);
  static QByteArray providerConfiguration(const FilterBlockSet &blockSet, const FilterEnforcedLists::Snapshot &snapshot);
  void dropEditDelay();

  // ---- Provider messages and live apply.
  QCoro::Task<std::optional<FilterDiagSnapshot>> sendProviderMessage(FilterProviderMessage message);
  QCoro::Task<> applyLive(FilterBlockSet blockSet, bool force);
  // The text that tells whether a hand-over would repeat the last one.
  static QString liveEnforcementSignature(const FilterEnforcedLists::Snapshot &snapshot);
  // Whether an unforced hand-over would only repeat the last one (same lists within 15 s).
  static bool repeatsLastHandOver(const std::optional<QString> &lastSignature,
                                  const std::optional<platform::Date> &lastAt, const QString &signature,
                                  platform::Date now, bool force);
  QCoro::Task<> startRecording();
  QCoro::Task<> pollCaptured();
  QCoro::Task<std::vector<CapturedDomain>> stopRecording();

  // ---- Block set saving and account sync.
  QCoro::Task<> saveBlockSet(FilterBlockSet blockSet);
  QCoro::Task<FilterBlockSet> syncCloudConfig();
  // Empties the saved lists (keeping the adult and VPN flags) and forgets the
  // configuration's owner.
  void clearSavedLists();
  void pushBlockSetToAccount(FilterBlockSet blockSet, bool previousHadLists);
  // Which copy wins at start-up: the local set's lists, whether its last save
  // missed the account while this user owns it, whether this user owns it, and
  // what the account holds.
  static FilterConfigSyncAction cloudSyncAction(bool localHasLists, bool unsyncedAndOwned, bool owned,
                                                const FilterConfigFetch &fetch);

  // ---- Traffic upload.
  // Collects the daemon's traffic blocks, folds in attendance and uploads
  // blocks and day rows; prunes the account's old rows when asked.
  QCoro::Task<> syncTrafficBlocks(bool pruneRemote);
  // Each block's unlocked seconds raised to the attendance of its start.
  static std::vector<FilterTrafficBlock> applyAttendance(std::vector<FilterTrafficBlock> blocks,
                                                         const std::map<platform::Date, qint64> &tally);
  // A block for the current quarter hour when the tally has one and no block does.
  static std::vector<FilterTrafficBlock> addCurrentAttendanceBlock(std::vector<FilterTrafficBlock> blocks,
                                                                   const std::map<platform::Date, qint64> &tally,
                                                                   platform::Date now);
  // The blocks a pass sends: from a quarter hour before the cursor (three days
  // back without one).
  static std::vector<FilterTrafficBlock> blocksToUpload(const std::vector<FilterTrafficBlock> &saved,
                                                        const std::optional<platform::Date> &cursor,
                                                        platform::Date now);

  // ---- Health watch and fail-open.
  enum class ProbeResult { resolved, blocked, inconclusive };
  struct NetCheck {
    QString name;
    QString outcome;
    std::optional<bool> pass;
    bool operator==(const NetCheck &) const = default;
  };
  void checkTunnelLiveness();
  bool tunnelIsDeaf() const { return tunnelIsDeaf(tunnelLiveness.get(), platform::Clock::now()); }
  static bool tunnelIsDeaf(const std::optional<FilterTunnelHeartbeat> &heartbeat, platform::Date now);
  static QString deafSentence(const FilterTunnelHeartbeat &heartbeat);
  QCoro::Task<> runBlackoutWatchdog();
  QCoro::Task<> checkEnforcementAfterEnable();
  QCoro::Task<> checkNeverConnected();
  QCoro::Task<> emergencyFailOpen(QString logDetail, std::optional<QString> userDetail);
  static QString failOpenSentence(const std::optional<QString> &userDetail);
  // The daemon's name as the never-connected sentence gives it.
  static QString filterExtensionBundleIdentifier();

  // ---- Probes, network checks and status rows.
  // One lookup through the system resolver (IPv4); no answer in 5 s is inconclusive.
  QCoro::Task<ProbeResult> probeHost(QString host);
  // A TCP connection to the raw probe target, bypassing DNS.
  QCoro::Task<bool> rawInternetReachable(double timeoutSeconds);
  QCoro::Task<std::vector<NetCheck>> runNetworkChecks();
  std::vector<std::pair<QString, QString>> statusRows();
  static QString probeOutcomeText(ProbeResult result);
  // The raw probe target: standard defaults "networkFilter.rawProbeHost" and
  // "networkFilter.rawProbePort", 17.253.144.10:443 unless set.
  static std::pair<QString, quint16> rawProbeTarget();
  // The name the filter always blocks, resolved by the enforcement check.
  static QString privateRelayHost();

  // ---- Attendance and stop reasons.
  void startAttendanceSampling();
  void sampleAttendance();
  void loadAttendanceTally();
  void saveAttendanceTally() const;
  // The tally after one sample: 15 s to the sample's quarter hour when the
  // user was active within 15 s, and buckets of 30 minutes ago dropped.
  static std::map<platform::Date, qint64> tallyAfterSample(std::map<platform::Date, qint64> tally,
                                                           platform::Date now, double idleSeconds);
  const std::map<platform::Date, qint64> &attendanceTally() const { return appAttendedTally_; }
  void recordRunStateTransition(FilterRunState from, FilterRunState to);

  // ---- Settings and tests.
  // The service back end (the installed unit unless replaced).
  platform::FilterService &service();
  void setService(std::unique_ptr<platform::FilterService> service);
  void setReplyTimeout(std::chrono::milliseconds timeout);
  // The pkexec helper (a fixed, root-owned path unless a test replaces the command).
  void setActivationCommand(QStringList command);
  // A set saved while the daemon was stopped has not reached it yet, or a
  // hand-over is still waiting for the daemon to answer.
  bool blockSetPendingForDaemon() const { return pendingBlockSet_ || pendingApplies_ > 0; }
  // An account push is under way (tests wait for it to end).
  bool accountPushRunning() const { return pushRunning_; }
  // A traffic pass or a watchdog run is under way.
  bool trafficSyncRunning() const { return cloudSyncInFlight_; }
  bool blackoutCheckRunning() const { return blackoutCheckInFlight_; }
  void resetForTesting();
  // Returns once the work queued for the encoding queue so far has run (tests).
  static void drainEncodingQueueForTesting();

 private:
  NetworkFilterController();
  ~NetworkFilterController() override;
  QCoro::Task<> uploadBlockSetToAccount(FilterBlockSet blockSet);
  QCoro::Task<> pushDelaySettingsToAccount(FilterBlockSet blockSet);
  QCoro::Task<> drainAccountPushes();
  QCoro::Task<> catalogFollowUp(FilterBlockSet adopted);
  // Why the daemon did not keep the configuration (it does not decode, or
  // it could not be written); none when kept or when no reply came.
  QCoro::Task<std::optional<QString>> sendProviderConfiguration(QByteArray configuration);
  QCoro::Task<> applyPendingBlockSet();
  void writeOffAlertQuietTime();
  static FilterUptimeEvent uptimeEvent(FilterEventKind kind, std::optional<FilterStopReason> reason);
  FilterControlClient &client();
  // Where large block sets are encoded, away from the main thread.
  static platform::SerialQueue &encodingQueue();
  // Frees a large value there too: a million names take a while even to free.
  template <class T>
  static void disposeOnEncodingQueue(T &&value) {
    freeOnEncodingQueue(std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
  }
  static void freeOnEncodingQueue(std::shared_ptr<const void> held);
  static QByteArray framedProviderConfiguration(const FilterBlockSet &blockSet,
                                                const FilterEnforcedLists::Snapshot &snapshot);
  // A save leaves the stored set's (write-only) enforcement dump to the
  // hand-over, which writes it from the lists it resolved, after framing them.
  enum class DumpWrite { none, afterHandOver };
  // A large set is shared, not copied, and let go on the encoding queue.
  using SharedBlockSet = std::shared_ptr<const FilterBlockSet>;
  QCoro::Task<> applyLive(SharedBlockSet blockSet, bool force, DumpWrite dump);
  QCoro::Task<> sendProviderConfiguration(SharedBlockSet blockSet, FilterEnforcedLists::Snapshot snapshot,
                                          DumpWrite dump = DumpWrite::none);
  // Writes the dump of `blockSet` from its resolved lists, next on the encoding queue.
  static void queueEnforcementDump(const FilterBlockSet &blockSet, FilterEnforcedLists::Snapshot lists);
  static bool storeBlockSet(const FilterBlockSet &blockSet);
  static QByteArray framedMessage(const FilterProviderMessage &message);

  std::unique_ptr<platform::FilterService> service_;
  std::unique_ptr<FilterControlClient> client_;
  std::chrono::milliseconds replyTimeout_{10000};
  QStringList activationCommand_;
  bool installed_ = false;
  bool enabled_ = false;
  bool preferencesUnreadable_ = false;
  std::weak_ptr<platform::detail::ObservableCore> catalogHub_;
  qint64 lastCatalogSeq_ = 0;
  bool sawConnectedSinceEnable_ = false;
  bool cloudSyncInFlight_ = false;
  bool pulledOwnDayRows_ = false;
  bool blackoutCheckInFlight_ = false;
  bool attendanceTimerStarted_ = false;
  int attendanceSamplesSinceSync_ = 0;
  std::map<platform::Date, qint64> appAttendedTally_;
  // Bumped by resetForTesting so checks left running from before stand down.
  int generation_ = 0;
  std::optional<QString> lastLiveEnforcementSignature_;
  std::optional<platform::Date> lastLiveEnforcementAt_;
  // The set the daemon gets as soon as it answers (it was not running when it was saved).
  std::optional<FilterBlockSet> pendingBlockSet_;
  int pendingApplies_ = 0;
  // Account pushes run one at a time; a newer save replaces a waiting one.
  std::optional<std::pair<FilterBlockSet, bool>> queuedPush_;
  bool pushRunning_ = false;
};

}  // namespace vantry
