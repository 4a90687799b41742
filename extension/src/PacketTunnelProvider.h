// The tunnel provider: one object per tunnel run. It chooses and installs the
// block set, builds the tunnel settings, reads packets from the flow (answers
// blocked names with NXDOMAIN, forwards the rest upstream, drops everything
// else), fails open when the upstream stays dark while the network is up,
// answers the app's messages with diagnostic snapshots, keeps the traffic
// tally, and leaves evidence of its starts, stops and power events.
//
// Threads: the host's threads call start, stop, sleep, wake and messages; the
// flow's thread runs the packet decisions; diagnostics, recording state,
// tallies, the failure streak and replies change only on `diagQueue` or, for
// a read's packets, under the lock its work runs under; the timers run on a
// utility queue; upstream sockets on the forwarder's thread. Completions from
// outside threads hold the provider weakly.
#pragma once

#include "BlockMatcher.h"
#include "BlockSetNames.h"
#include "PacketCodec.h"
#include "ProviderConfigurationStore.h"
#include "SenderAccounts.h"
#include "TcpDnsResponder.h"
#include "TunnelHost.h"
#include "UpstreamForwarder.h"
#include "UtilityQueue.h"

#include "CapturedDomain.h"
#include "FilterBlockSet.h"
#include "FilterDiagEvent.h"
#include "FilterDiagSnapshot.h"
#include "FilterEnforcedLists.h"
#include "FilterEventKind.h"
#include "FilterPowerEvidence.h"
#include "FilterProviderMessage.h"
#include "FilterStopReason.h"
#include "FilterTrafficBlock.h"
#include "FilterTunnelHeartbeat.h"
#include "FilterTunneledIPs.h"
#include "FilterUptimeEvent.h"

#include "platform/core/Date.h"
#include "platform/core/SerialQueue.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace vantry {

class PacketTunnelProvider : public std::enable_shared_from_this<PacketTunnelProvider> {
 public:
  // What the daemon's settings decide; the defaults are the product's values.
  struct Options {
    std::vector<std::string> upstreamResolvers{"1.1.1.3", "1.0.0.3"};
    std::uint16_t upstreamPort = 53;
    std::chrono::milliseconds upstreamTimeout{4000};
    std::string probeAddress = "17.253.144.10";
    std::uint16_t probePort = 443;
    std::chrono::milliseconds probeTimeout{4000};
    unsigned socketMark = 0;  // SO_MARK of upstream and probe sockets; 0 = none
    // Clients' queries waiting for the upstream at once; more get SERVFAIL at once.
    std::size_t maxQueriesInFlight = UpstreamForwarder::kDefaultMaxInFlight;
    // Pause between two health checks of a failing upstream.
    std::chrono::milliseconds healthCheckGap{1000};
    bool startTimers = true;  // false: tests run the ticks themselves
    // Where the app's provider configuration is kept; none reads as empty.
    std::shared_ptr<ProviderConfigurationStore> configuration;
    // Seconds since the last user input, when known (the unlock probe).
    std::function<std::optional<double>()> idleSeconds;
    // The system item of the memory status ("linux 6.1.0-…").
    QString systemDescription;
    // The system resolver's search domains (normalized): a blocked name with
    // one appended is blocked too.
    std::vector<std::string> searchDomains;
  };

  using StartCompletion = std::function<void(std::optional<QString> error)>;
  using ReplyHandler = std::function<void(std::optional<QByteArray> reply)>;

  static std::shared_ptr<PacketTunnelProvider> create(TunnelHost &host, Options options);
  ~PacketTunnelProvider();

  // ---- Lifecycle.
  void startTunnel(StartCompletion completion);
  // `reason`: the stop reason number the host reports (1 user, 5 provider
  // disabled, 9/10 configuration gone, anything else a provider failure).
  void stopTunnel(int reason, std::function<void()> completion);
  void sleep(std::function<void()> completion);
  void wake();
  // A provider message; the handler (when given) gets the encoded snapshot
  // later, from diagQueue.
  // `configurationError`: the reply to a configuration save says why it was not kept.
  void handleAppMessage(const QByteArray &data, ReplyHandler handler,
                        std::optional<QString> configurationError = std::nullopt);
  QString memoryStatus() const;
  static std::optional<qint64> memoryFootprintMiB();

  // ---- Log.
  void log(const QString &message);
  QStringList recentLogLines() const;

  // ---- Configuration.
  void loadConfig();
  // The configuration file was replaced: load it soon on the timer queue.
  void configurationSaved();
  // The system resolver's file changed (a new network): its search domains
  // (normalized) replace those of the start. Any thread.
  void setSearchDomains(std::vector<std::string> domains);
  // A whole configuration (block set and lists) the app sent, put in force
  // from its bytes on the timer queue while it is written to disk; the load
  // after the write then finds it in force. Anything else waits for that load.
  void configurationArriving(const std::optional<QByteArray> &blockSet, const std::optional<QByteArray> &lists);
  // A configuration's bytes with their two large lists located, read once:
  // the check before a save and the apply while it is written share them.
  struct ReadConfiguration;
  // None, with why in `problem`, when the bytes cannot be put in force.
  // `storage`: what the bytes refer to, kept with them.
  static std::shared_ptr<const ReadConfiguration> readConfiguration(const std::optional<QByteArray> &blockSet,
                                                                    const std::optional<QByteArray> &lists,
                                                                    std::optional<QString> &problem,
                                                                    std::shared_ptr<const void> storage = nullptr);
  void configurationArriving(std::shared_ptr<const ReadConfiguration> configuration);
  std::pair<FilterBlockSet, QString> chooseBlockSet(bool suiteHasBlockSet,
                                                    const std::optional<FilterBlockSet> &providerBlockSet) const;
  void applyConfig(const FilterBlockSet &blockSet, QString label,
                   const std::optional<FilterEnforcedLists::Snapshot> &snapshot);
  // The same with the two large lists read from elsewhere: the block set's
  // custom names (its own list is not read) and the snapshot's blocked names.
  void applyConfig(const FilterBlockSet &blockSet, const NameSource &customDomains, QString label,
                   const std::optional<FilterEnforcedLists::Snapshot> &snapshot, const NameSource &snapshotBlocked);
  // An applyBlockSet message's block set put in force ("liveEdit"), unless it
  // is the configuration in force already. `message` is the message decoded,
  // none when it does not decode (it is then answered like getDiag).
  void applyLiveEdit(const QByteArray &data, std::optional<FilterProviderMessage> &message);
  void applyArrivedConfiguration(const ReadConfiguration &configuration, std::uint64_t arrival);
  // Saves that arrived: one no longer the last is dropped wherever it is
  // (waiting, or midway through its apply), never put in force after a newer one.
  std::atomic<std::uint64_t> configurationArrivals_{0};
  // The arrival the apply under way puts in force (0: not an arrival's); under applyLock_.
  std::uint64_t applyingArrival_ = 0;
  bool applySuperseded() const { return applyingArrival_ && applyingArrival_ != configurationArrivals_.load(); }
  // Why a configuration's bytes cannot be put in force (none when they can).
  static std::optional<QString> configurationProblem(const std::optional<QByteArray> &blockSet,
                                                     const std::optional<QByteArray> &lists);
  // A save that did not reach the disk: the configuration kept there stays
  // (or goes back) in force.
  void configurationNotSaved(const std::optional<QByteArray> &blockSet, const std::optional<QByteArray> &lists);
  // Answers a save once what it put in force is: after the work the save
  // queued on the timer queue (its arrival, the load after the write).
  void replyToSave(ReplyHandler handler, std::optional<QString> configurationError);
  bool isBlocked(const QString &name) const;
  BlockMatcher installedMatcher() const;
  FilterTunneledIPs tunneledIPs() const;

  // ---- Tunnel settings and route carving.
  TunnelNetworkSettings makeTunnelSettings() const;
  QString settingsSummary() const;
  void flushForRecording();
  bool carveIfNeeded(const QString &queryName, ByteView answer, std::function<void()> continuation);
  std::pair<std::vector<QString>, std::vector<QString>> carvedAddresses() const;

  // ---- Packet path.
  void armRead();
  void recordDiag(const QString &label, FilterDiagEvent::Verdict verdict, const QString &detail);

  // ---- Timers' work (public so tests can run a tick at a chosen time).
  void controlTick();
  void rollUpTraffic();  // on diagQueue
  void probeUnlock(double intervalSeconds);

  // ---- Evidence.
  void recordUptimeEvent(FilterEventKind kind, std::optional<FilterStopReason> reason);
  void analyzePreviousRun();
  // The stop of a run that left none (killed, crashed, or never restarted),
  // written afterwards: dated at that run's last heartbeat while the uptime
  // file's last event says the filter is on, else now; nothing when the last
  // event is already a stop for `reason`, or (`onlyAfterOn`) any stop. The
  // line is written only from here and the provider's own stops, so no stop is
  // recorded twice. False when the line could not be written.
  static bool recordStopAfterTheFact(FilterStopReason reason, bool onlyAfterOn, QString *error);
  // What the stop cause numbers given to stopTunnel mean on this system, for the log.
  static QString stopCauseName(int n);

  // The daemon's own question to an upstream: is it answering at all?
  static Bytes healthQuery();

  // ---- Tests: run work on diagQueue and wait for it.
  void syncOnDiagQueue(const std::function<void()> &work);
  std::size_t openUpstreamSockets() const { return forwarder_.openSockets(); }
  std::size_t upstreamQueriesInFlight() const { return forwarder_.inFlight(); }

 private:
  // On lines of its own, what a blocked datagram's event writes first: a
  // name of up to 32 bytes keeps it to one line (at a flood's rate the ring
  // is cold by the next read).
  struct alignas(64) DiagRecord {
    // The event's number in this process: its id is made from it when it is read.
    std::uint64_t number = 0;
    platform::Date at;
    FilterDiagEvent::Verdict verdict = FilterDiagEvent::Verdict::forwarded;
    // A blocked datagram's event keeps its question's name as it came and the
    // packet's size: its label and detail are written out when it is read.
    enum class Deferred : std::uint8_t { no, nxdomain, antiBypass } deferred = Deferred::no;
    std::uint8_t wireNameLength = 0;
    std::uint16_t packetSize = 0;
    std::array<std::uint8_t, 255> wireName;
    std::string label;
    std::string detail;
  };
  // The last events, oldest first: a ring of records that trade places with
  // the ones recorded (each keeps its strings' storage), so recording an event
  // neither copies nor allocates once the ring is full.
  class DiagRing {
   public:
    static constexpr std::size_t kCapacity = 400;
    // Takes `record`; leaves it holding a record to reuse.
    void push(std::unique_ptr<DiagRecord> &record) {
      // Over the oldest (or a slot a clear freed): the record and the slot trade places.
      std::size_t at = head_ + size_;
      if (at >= kCapacity) at -= kCapacity;
      if (at == slots_.size()) grow(record);  // head_ is 0 until the ring is full
      else slots_[at].swap(record);
      if (size_ < kCapacity) ++size_;
      else if (++head_ == kCapacity) head_ = 0;
    }
    void clear() { head_ = size_ = 0; }
    std::size_t size() const { return size_; }
    const DiagRecord &operator[](std::size_t i) const { return *slots_[(head_ + i) % kCapacity]; }

   private:
    void grow(std::unique_ptr<DiagRecord> &record);
    std::vector<std::unique_ptr<DiagRecord>> slots_;
    std::size_t head_ = 0, size_ = 0;
  };
  struct CaptureTally {
    qint64 count = 0;
    platform::Date first, last;
  };
  // The lists the packet path reads, swapped as one value.
  struct InstalledConfig {
    BlockMatcher matcher;
    bool adultFilterEnabled = true;
    bool vpnFilterEnabled = true;
  };
  // One read completion's work: its diagnostics, replies and forwards.
  struct PacketBatch;
  struct PacketBatchHolder {  // reused by the packet path's thread
    PacketBatchHolder();
    ~PacketBatchHolder();
    std::unique_ptr<PacketBatch> batch;
  };
  // One upstream attempt of a forwarded query.
  struct Attempt {
    QString name;  // as parsed
    std::string domain;  // its registrable domain: its share of the queries in flight
    std::string source;  // who asked (address and port): another share
    std::function<std::string()> askOwner;  // the asking socket's owner as a source
    std::string socket;  // the asking socket (address and port), within its owner's share
    std::size_t ipHeaderLength = 0, dnsOffset = 0;
    Bytes packet;
    int attempt = 0;
  };

  PacketTunnelProvider(TunnelHost &host, Options options);

  // Lifecycle and sleep.
  void setSleeping(bool sleeping);
  void startTimers();
  void cancelTimers();
  void appendPowerEvidence(const QString &event, const FilterPowerEvidence::Snapshot &snapshot,
                           const std::optional<QString> &originalReason, const std::optional<QString> &resolvedReason);
  FilterPowerEvidence::Snapshot powerSnapshot() const;

  // Packet path.
  // False: no next read (stopping, or the flow came back empty: re-armed later).
  bool readLoop(const std::vector<ByteView> &packets);
  void handlePacket(ByteView packet, const std::optional<DNSQueryView> &view, const NormalizedName &name,
                    const InstalledConfig &config, PacketBatch &batch);
  void applyBatch(PacketBatch &batch);
  // The traffic block (its start, seconds since 1970) whose sites are full;
  // on the packet thread only.
  qint64 fullSiteBlock_ = -1;
  // The decision every query gets, over UDP or TCP: it also tallies the query
  // and records its site while recording.
  enum class QueryDecision { antiBypass, blocked, forward };
  QueryDecision decideQuery(const NormalizedName &name, const InstalledConfig &config, PacketBatch &batch);
  bool blockedUnderSearchDomain(const NormalizedName &name, const BlockMatcher &matcher) const;
  void handleTcpSegment(ByteView packet, const InstalledConfig &config, PacketBatch &batch);
  // Who asked, for the forwarder's shares: the address and port, or while
  // the forwarder is short of slots the owner of the asking socket.
  std::string senderOf(ByteView packet, std::size_t ipHeaderLength);
  std::string senderOf(const TcpDnsResponder::ConnectionId &connection);
  // The owner of the socket that sent the packet, as a sender, asked when
  // called (the forwarder's door asks when slots ran short after the packet
  // was read): its account, or the one sender of uids naming no account, or
  // of sockets the kernel no longer knows.
  std::function<std::string()> ownerAsker(ByteView packet, std::size_t ipHeaderLength);
  std::function<std::string()> ownerAsker(const TcpDnsResponder::ConnectionId &connection);
  static std::string senderOfOwner(SenderAccounts &accounts, std::optional<std::uint32_t> uid);
  void forwardOverTcp(TcpDnsResponder::Query query, const std::string &resolver, QString name, std::string domain);
  // What an upstream answer gets before it goes back. A question the person
  // or the built-in table allows keeps a readable answer; otherwise the first
  // blocked name its CNAME/DNAME chain leads to makes it NXDOMAIN. An answer
  // that does not read as DNS, or whose chain could not be followed to its
  // end, is never passed: what was not inspected could hide a blocked name.
  struct AnswerScreen {
    enum class Outcome { pass, blocked, unreadable } outcome = Outcome::pass;
    std::string alias;  // the blocked name
  };
  AnswerScreen screenAnswerNames(const QString &question, ByteView answer) const;
  // Before an upstream answer goes back over UDP: one aliased to a blocked
  // name is answered NXDOMAIN here, one too large for the client is cut to
  // its question with TC (both pass); an unreadable one is left to the caller.
  AnswerScreen::Outcome screenAnswer(const Attempt &attempt, Bytes &answer);
  // Takes the record; leaves `record` holding one to reuse.
  void addDiag(std::unique_ptr<DiagRecord> &record);
  static FilterDiagEvent toEvent(const DiagRecord &record);
  std::vector<CapturedDomain> capturedDomainList() const;
  void mirrorRecording(bool force);
  void writeRecordingEvents();
  static std::string siteOf(std::string_view normalized, bool ipLiteral);

  // Upstream.
  void forwardQuery(std::shared_ptr<Attempt> attempt);
  void finishUpstreamAttempt(const std::shared_ptr<Attempt> &attempt, std::optional<Bytes> answer,
                             const QString &reason);
  void refuseOverloaded(const Attempt &attempt);
  // Counts a query turned away; the total when it is time for the once-a-second event.
  std::optional<qint64> countOverloaded();
  void injectAnswer(const Bytes &reply, const QString &name, std::size_t answerLength);
  void startHealthCheck();
  void finishHealthCheck(bool answered);
  void scheduleHealthCheck();
  void checkFailOpen();
  bool failOpenTestsHold() const;
  void handleProbeResult(bool reachable);
  void failOpen();
  QString primaryResolver() const;

  // Route carving.
  void scheduleCarveApply();
  // Decoding and deriving a large list leaves much freed heap behind: given
  // back at once by a load nobody waits for, and by a save or live edit only
  // after its reply is handed over (giving it back walks the whole heap).
  static void releaseFreedMemory();
  static void releaseFreedMemoryAfterReply();
  // After a reply was handed over (`listTexts`: an enforced list's, which
  // leaves a text a name): what is left to give back goes on the timer thread.
  void releaseMemoryAfterReply(bool listTexts);

  // Messages.
  void replyToMessage(FilterProviderCommand command, const std::optional<FilterProviderMessage> &message,
                      const ReplyHandler &handler, const std::optional<QString> &configurationError = std::nullopt);
  FilterDiagSnapshot buildSnapshot(FilterProviderCommand command);

  // Health checks.
  void checkCatalog();
  void checkCaptureFlag();
  void checkHeartbeat();
  void checkDeaf(const FilterTunnelHeartbeat &heartbeat);
  void logStatusIfDue();

  // Traffic.
  void addUnlockedSeconds(platform::Date blockStart, qint64 seconds);

  // Evidence files.
  void appendUptimeEventLine(const FilterUptimeEvent &event);
  // Appends and trims; an error text, or "".
  static QString writeUptimeEventLine(const FilterUptimeEvent &event);
  static QString trimUptimeEventsFile();
  static FilterUptimeEvent newUptimeEvent(FilterEventKind kind, std::optional<FilterStopReason> reason);
  void evidenceWriteFailed(const QString &why);
  std::atomic<qint64> evidenceWriteFailures_{0};

  TunnelHost &host_;
  Options options_;
  // options_.searchDomains, replaced while the packet path reads it.
  std::atomic<std::shared_ptr<const std::vector<std::string>>> searchDomains_;

  // ---- Upstream (diagQueue, except the two the packet path reads).
  std::vector<std::string> upstreamResolvers;
  std::atomic<qint64> upstreamIndex{0};
  // Failed health checks in a row (the daemon's own queries to every upstream).
  qint64 consecutiveUpstreamFailures = 0;
  static constexpr qint64 kFailOpenChecks = 3;
  static constexpr double kHealthRecheckSeconds = 5;
  struct HealthCheck {
    std::size_t waiting = 0;
    bool done = false;
  };
  bool healthCheckInFlight = false;
  std::optional<platform::Date> lastHealthyCheckAt;
  qint64 clientFailures = 0;  // moves the primary on every third
  std::atomic<qint64> overloadedQueries_{0}, lastOverloadEventAt_{0};
  std::optional<platform::Date> upstreamFailureStreakStartedAt;
  bool internetProbeInFlight = false;
  std::optional<platform::Date> lastNetworkDownAt;
  bool failingOpen = false;
  bool isSleeping = false;
  std::atomic<bool> isStopping{false};

  // ---- Installed configuration (one unit under configLock_).
  mutable std::mutex configLock_;
  std::recursive_mutex applyLock_;  // one apply (and load) at a time; a load applies inside
  std::shared_ptr<const InstalledConfig> installed_;
  // installed_ as the packet path reads it, without a lock or a reference
  // count: a plain pointer taken between two marks of the packet thread's
  // own. Whoever replaces installed_ publishes the new one, and keeps the one
  // it replaced until a read that may have taken it is over (a read is short
  // and waits for nothing an install holds: the wait takes no lock).
  class PacketConfigSlot {
   public:
    // The packet thread: a read begins (the pointer it may use) and ends.
    const InstalledConfig *enter() {
      marks_.fetch_add(1, std::memory_order_seq_cst);
      return current_.load(std::memory_order_seq_cst);
    }
    void leave() { marks_.fetch_add(1, std::memory_order_seq_cst); }
    // An install, off the packet thread: publish, then wait out the read
    // under way. (Both sides seq_cst: a read that begins after the wait saw
    // no read under way loads what was published.)
    void publish(const InstalledConfig *config) { current_.store(config, std::memory_order_seq_cst); }
    void awaitReadUnderWay() const;

   private:
    std::atomic<const InstalledConfig *> current_{nullptr};
    std::atomic<std::uint64_t> marks_{0};  // odd while a read is under way
  };
  PacketConfigSlot packetConfig_;
  FilterTunneledIPs lastAppliedTunneledIPs;
  std::shared_ptr<const DomainSuffixSet> lastAppliedBlockedDomains;
  // What the last load saw: the file's signature, the suite's bytes, and a
  // digest of the configuration it applied (not the bytes: they can be large).
  std::optional<ProviderConfigurationStore::Signature> lastConfigSignature_, unreadableSignature_;
  std::optional<QByteArray> lastSuiteBytes_;
  std::optional<std::array<std::uint64_t, 2>> lastAppliedConfigDigest_;  // a ContentDigest
  std::optional<std::array<std::uint64_t, 2>> lastGoodDigest_;  // of the last good copy; under configLock_
  void keepLastGood(const ProviderConfigurationStore::ReadResult &stored, const std::array<std::uint64_t, 2> &digest,
                    bool isLastGood);
  bool inputsLoaded_ = false;  // a load read what lastConfigSignature_ and lastSuiteBytes_ describe
  bool catalogChangePending_ = false;
  bool configUnreadableLogged_ = false;
  bool revertingUnsavedConfiguration_ = false;  // the next load puts back what is kept
  std::optional<qint64> lastAppliedCatalogVersion;
  bool hasWarnedAppGroupUnreadable = false;

  // ---- Route carving (carveLock guards the two sets; the rest is diagQueue's).
  mutable std::mutex carveLock;
  std::set<QString> carvedV4, carvedV6;
  std::vector<std::function<void()>> carveWaiting;
  bool carveApplyInFlight = false;
  bool carveDirty = false;
  std::atomic<bool> settingsApplied{false};

  // ---- Recording of sites (diagQueue; `capturing` also read by the packet path).
  std::atomic<bool> capturing{false};
  std::map<std::string, CaptureTally> capturedCounts;
  std::map<std::string, CapturedDomain::Kind> capturedKinds;
  qint64 capturedDropped = 0;
  std::optional<platform::Date> captureStartedAt;
  std::vector<DiagRecord> recordingEvents;
  platform::Date lastRecordingMirror = platform::Date::distantPast();

  // ---- Traffic tally (diagQueue).
  std::map<platform::Date, std::unordered_set<std::string>> trafficTally;
  std::map<platform::Date, qint64> trafficQueryTally;
  // The count the packet path added to last, found again only when its block
  // changes (a map's entry stays where it is until rollUpTraffic erases it).
  platform::Date lastQueryTallyBlock_;
  qint64 *lastQueryTally_ = nullptr;
  std::optional<platform::Date> trafficCoverageCursor;
  std::map<platform::Date, qint64> unlockedTally;
  std::map<platform::Date, FilterTrafficBlock> unsentTrafficBlocks;

  // ---- Diagnostics (diagQueue).
  DiagRing diagEvents;
  std::array<qint64, 8> diagCounts{};
  qint64 diagTotalPackets = 0;
  std::optional<platform::Date> diagStartedAt;
  qint64 loadedBlockedCount = 0, loadedAllowCount = 0;
  qint64 loadedUnusableCount = 0;  // list entries in force that are no name
  bool appGroupReadable = false;
  QString configSource = QStringLiteral("default");
  std::shared_ptr<const DomainSuffixSet> enforcedBlocked, enforcedAllowed;
  bool enforcedAdult = true, enforcedVPN = true;
  bool enforcedFromSnapshot = false;
  qint64 enforcedCatalogVersion = 0;

  // ---- Log ring, and how often each kind of line was logged lately.
  mutable std::mutex logLock;
  std::deque<QString> recentLogLines_;
  struct LogKind {
    std::optional<platform::Date> windowStart;
    int lines = 0;
    qint64 suppressed = 0;
  };
  static constexpr int kLogLinesPerWindow = 10;
  static constexpr double kLogWindowSeconds = 60;
  std::map<QString, LogKind> logKinds_;

  // ---- Health checks.
  int ticksSinceStatusLog = 0;
  std::optional<bool> lastLoggedImpliesOn;
  std::mutex uptimeLock_;
  std::optional<platform::Date> lastCatalogCheck;
  std::optional<platform::Date> deafReportedAt;
  std::optional<bool> lastLoggedCaptureFlag;

  // ---- Read counters: the packet path's thread counts without a lock. A
  // read is counted armed before it is counted called back, so a reader that
  // loads the callbacks first never sees more callbacks than reads armed.
  std::atomic<qint64> readsArmed{0}, readCallbacks{0}, readEmptyCallbacks{0}, readRestarts{0};

  // ---- Timers.
  int controlTimer = 0, trafficFlushTimer = 0, unlockProbeTimer = 0;

  PacketBatchHolder batchHolder_;
  PacketBatch &batch_ = *batchHolder_.batch;
  UtilityQueue utility_;
  UpstreamForwarder forwarder_;
  SocketOwner owners_;
  SenderAccounts accounts_;
  TcpDnsResponder tcp_{&owners_, &accounts_};
  // The provider's one work queue. Its work runs under diagLock_, and the
  // packet path applies each read's diagnostics under the same lock on its
  // own thread (no hand-over per packet): the state changes one at a time
  // either way. Last: destroyed first, after the threads above are gone.
  // Encodes replies off diagLock_; its work holds nothing of the provider.
  // Before diagQueue: diagQueue's last work may still hand it a reply. In the
  // background: sorting and encoding a million names gives way to the packet path.
  platform::SerialQueue replyQueue_{QStringLiteral("com.vantry.filter.replies"),
                                    platform::SerialQueue::Priority::background};
  // A plain mutex (the packet path takes it once a read; Qt's takes and
  // gives back a free lock inline, no call): work that syncs on diagQueue
  // from diagQueue's own work runs inline, already holding it.
  QMutex diagLock_;
  bool diagQueueHoldsLock_ = false;  // diagQueue's thread only
  platform::SerialQueue diagQueue{QStringLiteral("com.vantry.filter.diag")};
  void underDiagLock(const std::function<void()> &work) {  // on diagQueue
    if (diagQueueHoldsLock_) {
      work();
      return;
    }
    std::lock_guard lock(diagLock_);
    diagQueueHoldsLock_ = true;
    struct Release {
      bool &held;
      ~Release() { held = false; }
    } release{diagQueueHoldsLock_};
    work();
  }
  void onDiag(std::function<void()> work) {
    diagQueue.async([this, work = std::move(work)] { underDiagLock(work); });
  }
  void syncDiag(const std::function<void()> &work) {
    diagQueue.sync([this, &work] { underDiagLock(work); });
  }
};

}  // namespace vantry
