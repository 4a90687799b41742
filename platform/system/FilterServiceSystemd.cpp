/*
 * Mirrors one systemd unit over D-Bus and starts or stops it through the manager. Construction
 * launches watchUnit, which subscribes, loads the unit to learn its object path, connects to its
 * property changes and then fetches the current values. Both the first fetch and later signals end
 * in apply, the one place that sets status, failure flag and connected date. Start and stop report
 * just whether the manager took the call; the resulting state arrives later as a property change.
 */
#include "FilterServiceSystemd.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <QCoroSignal>

#include <memory>

namespace platform {

namespace {

const QString kSystemd = QStringLiteral("org.freedesktop.systemd1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kUnit = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Both parameters are taken by value, since the coroutine outlives the caller's expression. Error
// replies come back as messages too, so callers check the type.
QCoro::Task<QDBusMessage> await(QDBusConnection bus, QDBusMessage call) {
  QDBusPendingCallWatcher watcher(bus.asyncCall(call));
  if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
  co_return watcher.reply();
}

}  // namespace

FilterServiceSystemd::FilterServiceSystemd(FilterServicePaths paths, QDBusConnection bus, QString unit)
    : FilterService(std::move(paths)), bus_(std::move(bus)), unit_(std::move(unit)) {
  detach(watchUnit());
}

// watchUnit holds its own reference to the flag, so it can still read it after this object is
// gone.
FilterServiceSystemd::~FilterServiceSystemd() { *alive_ = false; }

// A failed unit reads as disconnected, the same as an inactive one; apply keeps the difference in
// failed_. An unknown state gives invalid.
FilterServiceStatus FilterServiceSystemd::statusForActiveState(const QString &state) {
  if (state == QLatin1String("active")) return FilterServiceStatus::connected;
  if (state == QLatin1String("activating") || state == QLatin1String("reloading")) return FilterServiceStatus::connecting;
  if (state == QLatin1String("deactivating")) return FilterServiceStatus::disconnecting;
  if (state == QLatin1String("inactive") || state == QLatin1String("failed")) return FilterServiceStatus::disconnected;
  return FilterServiceStatus::invalid;
}

// After each wait the local flag is tested before a member is used, because the object may have
// been destroyed meanwhile.
QCoro::Task<> FilterServiceSystemd::watchUnit() {
  // Subscribe so the manager sends unit signals at all; then the unit's object,
  // loaded if it is not yet, and its state now.
  const std::shared_ptr<bool> alive = alive_;
  co_await await(bus_, QDBusMessage::createMethodCall(kSystemd, kManagerPath, kManager, QStringLiteral("Subscribe")));
  if (!*alive) co_return;
  QDBusMessage load = QDBusMessage::createMethodCall(kSystemd, kManagerPath, kManager, QStringLiteral("LoadUnit"));
  load << unit_;
  const QDBusMessage loaded = co_await await(bus_, load);
  if (!*alive) co_return;
  // Without an object path there is nothing to watch: the status stays invalid and no retry
  // follows.
  if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty()) {
    logWarning(QStringLiteral("[VTYFilter] cannot load %1: %2").arg(unit_, loaded.errorMessage()));
    co_return;
  }
  unitPath_ = qvariant_cast<QDBusObjectPath>(loaded.arguments().first()).path();
  // Connected before GetAll is sent: in the other order, a change between the answer and the
  // connection would be lost.
  bus_.connect(kSystemd, unitPath_, kProperties, QStringLiteral("PropertiesChanged"), this,
               SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
  QDBusMessage getAll = QDBusMessage::createMethodCall(kSystemd, unitPath_, kProperties, QStringLiteral("GetAll"));
  getAll << kUnit;
  const QDBusMessage all = co_await await(bus_, getAll);
  if (!*alive) co_return;
  if (all.type() == QDBusMessage::ReplyMessage && !all.arguments().isEmpty())
    apply(qdbus_cast<QVariantMap>(all.arguments().first()));
}

void FilterServiceSystemd::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &) {
  if (interface == kUnit) apply(changed);
}

// A change signal may carry just some properties, so a missing one leaves its field as it was.
// Fields are set before the one signal, so listeners see them together.
void FilterServiceSystemd::apply(const QVariantMap &properties) {
  bool changed = false;
  if (const auto it = properties.find(QStringLiteral("ActiveEnterTimestamp")); it != properties.end()) {
    const quint64 micros = it->toULongLong();
    // Microseconds since 1970: 1700000000500000 becomes 1700000000.5 seconds. Zero means the unit
    // has not been active, hence no date.
    connectedDate_ = micros ? std::optional(Date::fromUnixSeconds(double(micros) / 1e6)) : std::nullopt;
    changed = true;
  }
  if (const auto it = properties.find(QStringLiteral("ActiveState")); it != properties.end()) {
    status_ = statusForActiveState(it->toString());
    failed_ = it->toString() == QLatin1String("failed");
    changed = true;
  }
  if (changed) Q_EMIT statusChanged();
}

// `method` is a reference and is read before the first wait and not after it. Keep it so:
// stopDaemon passes a temporary and returns the task without awaiting it.
QCoro::Task<std::optional<FilterServiceError>> FilterServiceSystemd::callManager(const QString &method) {
  QDBusMessage call = QDBusMessage::createMethodCall(kSystemd, kManagerPath, kManager, method);
  call << unit_;
  // ResetFailedUnit takes the unit name alone; the start and stop calls also need a job mode.
  if (method != QLatin1String("ResetFailedUnit")) call << QStringLiteral("replace");
  // No password prompt: the polkit rule grants this, or the call fails.
  call.setInteractiveAuthorizationAllowed(false);
  const QDBusMessage reply = co_await await(bus_, call);
  // A normal reply means the job was queued, not that the unit has reached its new state.
  if (reply.type() == QDBusMessage::ReplyMessage) co_return std::nullopt;
  co_return FilterServiceError{reply.errorName(), 1, reply.errorMessage()};
}

QCoro::Task<std::optional<FilterServiceError>> FilterServiceSystemd::startDaemon() {
  // After the unit gave up, systemd refuses a start within its start limit's
  // interval ("Start request repeated too quickly"): a person's start clears
  // the failure first. A refusal there is left to the start to report.
  if (failed_) {
    if (const auto refused = co_await callManager(QStringLiteral("ResetFailedUnit")))
      logWarning(QStringLiteral("[VTYFilter] cannot clear the failed state of %1: %2").arg(unit_, refused->description));
  }
  co_return co_await callManager(QStringLiteral("StartUnit"));
}

QCoro::Task<std::optional<FilterServiceError>> FilterServiceSystemd::stopDaemon() {
  return callManager(QStringLiteral("StopUnit"));
}

}  // namespace platform
