#include "BlockedDomainWatcher.h"

#include "BlockedDomainAlertPanelController.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBuiltInTables.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"

#include <QTimer>

#include <algorithm>

namespace vantry {
namespace {
std::unique_ptr<BlockedDomainWatcher> &sharedBlockedDomainWatcher() {
  static std::unique_ptr<BlockedDomainWatcher> instance;
  return instance;
}

QCoro::Task<> refreshController() { co_await NetworkFilterController::shared().refresh(); }
}  // namespace

BlockedDomainWatcher &BlockedDomainWatcher::shared() {
  auto &p = sharedBlockedDomainWatcher();
  if (!p) p = std::make_unique<BlockedDomainWatcher>();
  return *p;
}
void BlockedDomainWatcher::resetSharedForTesting() { sharedBlockedDomainWatcher().reset(); }

BlockedDomainWatcher::BlockedDomainWatcher() = default;
BlockedDomainWatcher::~BlockedDomainWatcher() { delete timer_; }

void BlockedDomainWatcher::start() {
  if (timer_) return;
  platform::detach(refreshController());
  timer_ = new QTimer;
  timer_->setInterval(int(kPollSeconds * 1000));
  // A coarse timer may fire up to 5 % late, within the second of slack a poll allows.
  timer_->setTimerType(Qt::CoarseTimer);
  QObject::connect(timer_, &QTimer::timeout, [] { platform::detach(BlockedDomainWatcher::shared().poll()); });
  timer_->start();
}

QCoro::Task<> BlockedDomainWatcher::poll() {
  if (polling_) co_return;
  polling_ = true;
  auto &controller = NetworkFilterController::shared();
  if (controller.runState.get() != FilterRunState::on) {
    lastSeenEventAt_.reset();
    polling_ = false;
    co_return;
  }
  const std::weak_ptr<bool> alive = alive_;
  FilterProviderMessage message;
  message.command = FilterProviderCommand::getDiag;
  const std::optional<FilterDiagSnapshot> snapshot = co_await controller.sendProviderMessage(message);
  if (alive.expired()) co_return;  // the watcher went while the daemon answered (tests)
  if (!snapshot) {
    polling_ = false;
    co_return;
  }
  const FilterNameSet listed = loadFilterBlockSet(filterAppGroupDefaults()).blockedDomains();
  const std::vector<BlockedDomainHit> hits = takeHits(*snapshot, listed);
  if (!hits.empty() && blockedAlertsEnabled(platform::UserDefaults::standard()))
    BlockedDomainAlertPanelController::shared().show(hits.back());
  polling_ = false;
}

std::vector<BlockedDomainHit> BlockedDomainWatcher::takeHits(const FilterDiagSnapshot &snapshot,
                                                             const FilterNameSet &listed) {
  const std::optional<platform::Date> since = lastSeenEventAt_;
  const platform::Date now = platform::Date::now();
  std::optional<platform::Date> newest;
  int atNewest = 0;
  for (const FilterDiagEvent &e : snapshot.events) {
    if (!newest || *newest < e.at) {
      newest = e.at;
      atNewest = 0;
    }
    if (e.at == *newest) ++atNewest;
  }

  std::vector<BlockedDomainHit> hits;
  // The first look after the filter was found on only arms the cursor: what was
  // already in the daemon's ring never alerts.
  if (since) {
    const FilterNameSet &relay = FilterBuiltInTables::mandatoryBlockedHostSet();
    const std::vector<QString> &vpn = vpnAndEncryptedDNSHosts();
    int atSince = 0;
    for (const FilterDiagEvent &e : snapshot.events) {
      // The ring keeps its order: past the ones seen, events in the cursor's millisecond are new.
      const bool fresh = e.at == *since ? ++atSince > seenAtCursor_ : *since < e.at;
      if (e.verdict != FilterDiagEvent::Verdict::blocked || !fresh) continue;
      QString host = normalizeHost(e.label);
      std::optional<QString> matched = matchNormalizedHost(host, listed);
      if (!matched || relay.contains(*matched) || std::find(vpn.begin(), vpn.end(), *matched) != vpn.end()) continue;
      // Stamped as it surfaces, so a second lookup of it in this poll stays quiet too.
      const auto last = lastSurfaced_.constFind(*matched);
      if (last != lastSurfaced_.constEnd() && now.timeIntervalSince(*last) < kQuietSeconds) continue;
      lastSurfaced_.insert(*matched, now);
      hits.push_back({std::move(*matched), std::move(host), e.at});
    }
  }
  if (newest) {
    lastSeenEventAt_ = newest;
    seenAtCursor_ = atNewest;
  }
  if (hits.empty()) return hits;

  // Entries past the quiet time alert again anyway: dropped whenever the table doubled.
  if (lastSurfaced_.size() > 2 * prunedSize_ + 64) {
    lastSurfaced_.removeIf([now](const auto &entry) { return !(now.timeIntervalSince(entry.value()) < kQuietSeconds); });
    prunedSize_ = lastSurfaced_.size();
  }
  std::vector<BlockedDomainHit> recent(hits.begin(), hits.begin() + qsizetype(std::min(hits.size(), kRecentCount)));
  for (const BlockedDomainHit &old : recentBlocks.get()) {
    if (recent.size() >= kRecentCount) break;
    const bool replaced = std::any_of(hits.begin(), hits.end(), [&](const auto &h) { return h.domain == old.domain; });
    if (!replaced) recent.push_back(old);
  }
  recentBlocks = std::move(recent);
  return hits;
}

namespace {
// Names are nearly always ASCII: lower-cased by a plain loop, the Unicode rules only for the rest.
QString asciiLowered(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  char16_t *to = reinterpret_cast<char16_t *>(out.data());
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c > 0x7f) return text.toString().toLower();
    *to++ = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
  }
  return out;
}
}  // namespace

QString BlockedDomainWatcher::normalizeHost(const QString &name) {
  // Cut in place: the lower-cased copy is the only one made for a plain name.
  QString t = asciiLowered(QStringView(name).trimmed());
  const qsizetype scheme = t.indexOf(QLatin1String("://"));
  if (scheme >= 0) t.remove(0, scheme + 3);
  const qsizetype slash = t.indexOf(QLatin1Char('/'));
  if (slash >= 0) t.truncate(slash);
  if (const auto ip = canonicalIPLiteral(t)) return *ip;
  if (t.startsWith(QLatin1String("www."))) t.remove(0, 4);
  return t;
}

std::optional<QString> BlockedDomainWatcher::matchBlockedDomain(const QString &host, const FilterNameSet &blockedSet) {
  return matchNormalizedHost(normalizeHost(host), blockedSet);
}

std::optional<QString> BlockedDomainWatcher::matchNormalizedHost(const QString &t, const FilterNameSet &blockedSet) {
  if (t.isEmpty()) return std::nullopt;
  if (blockedSet.contains(t)) return t;
  // Each parent as a view into the name; only the match is copied out.
  for (qsizetype dot = t.indexOf(QLatin1Char('.')); dot >= 0 && dot + 1 < t.size(); dot = t.indexOf(QLatin1Char('.'), dot + 1)) {
    const QString rest = QString::fromRawData(t.constData() + dot + 1, t.size() - dot - 1);
    if (blockedSet.contains(rest)) return QString(rest.constData(), rest.size());
  }
  return std::nullopt;
}

bool BlockedDomainWatcher::blockedAlertsEnabled(platform::UserDefaults &defaults) {
  const QString key = QLatin1String(kAlertsKey);
  return !defaults.contains(key) || defaults.boolValue(key, true);
}

}  // namespace vantry
