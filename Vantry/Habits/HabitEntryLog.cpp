/*
 * Keeps one user's habit entries in memory and works out day totals, completions and verification
 * records from them, so no total is stored. Each new local entry passes through append, which
 * refuses a known id, stamps the entry, marks it unsent, saves the file and queues a push.
 * loadForUser swaps in a user's slice, and ensureUser does so on demand when a change arrives with
 * no user loaded. Entry ids are random for completing or clearing a day; elsewhere entryId derives
 * them, so that the same fact gives the same id and counts once.
 */
#include "HabitEntryLog.h"

#include "HabitAmounts.h"
#include "UserListFile.h"

#include "filter-model/src/FilterDeviceID.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Hash.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>

namespace vantry {
namespace habit_entry_log_detail {

QString filePath() { return platform::Paths::documentPath(QLatin1String(HabitEntryLog::kFileName)); }

bool isSliceShape(const QJsonValue &v) {
  const QJsonObject o = v.toObject();
  return v.isObject() && o.value(QLatin1String("entries")).isArray() &&
         o.value(QLatin1String("unsent")).isArray();
}

// The whole file as read. `writable` is false only when the file could not be
// read and is still in place: then nothing may be written over it.
struct EntryFile {
  QJsonObject users;
  bool writable = true;
};

// Has three outcomes: the users as read, an empty result that must not be written back, or an
// empty writable one. The last covers a file that does not exist yet, so the first save can create
// it.
EntryFile readEntryFile() {
  namespace ds = platform::DocumentStore;
  const QString path = filePath();
  const auto result = ds::readJson(path, platform::store_limits::habitEntries, [](const QJsonDocument &doc) {
    if (!doc.isObject()) return false;
    const QJsonObject users = doc.object();
    // Every user's slice is checked, so a single slice of the wrong shape makes the whole document
    // fail.
    return std::all_of(users.begin(), users.end(), [](const QJsonValue &v) { return isSliceShape(v); });
  });
  if (result.state == ds::ReadState::Ok) return {result.document.object(), true};
  if (result.state == ds::ReadState::Unreadable && QFileInfo::exists(path)) {
    platform::logWarning(QStringLiteral("%1 could not be read; leaving it untouched").arg(path));
    return {{}, false};
  }
  return {};
}

QString lowerUuidText(const QUuid &u) { return u.toString(QUuid::WithoutBraces).toLower(); }
QString randomEntryId() { return lowerUuidText(QUuid::createUuid()); }

// A local entry before the common tail stamps its device and time.
HabitEntry newEntry(const QString &id, const QString &habitId, const QString &day, double amount,
                    double target) {
  HabitEntry e;
  e.id = id;
  e.habitId = habitId;
  e.day = day;
  e.amount = amount;
  e.target = target;
  return e;
}

// A function-local static, so shared() and resetSharedForTesting() work on the same slot and the
// log is built on first use.
std::unique_ptr<HabitEntryLog> &sharedSlot() {
  static std::unique_ptr<HabitEntryLog> slot;
  return slot;
}

}  // namespace habit_entry_log_detail

QJsonObject HabitEntryLog::Slice::toJson() const {
  QJsonArray ids;
  for (const QString &id : unsent) ids.append(id);
  return {{QStringLiteral("entries"),
           platform::json::encodeList(entries, [](const HabitEntry &e) { return e.toJson(); })},
          {QStringLiteral("unsent"), ids}};
}

std::optional<HabitEntryLog::Slice> HabitEntryLog::Slice::fromJson(const QJsonValue &value) {
  // A user without a stored slice arrives here as an undefined value and also gives nullopt, which
  // loadForUser treats as an empty log.
  if (!habit_entry_log_detail::isSliceShape(value)) return std::nullopt;
  const QJsonObject o = value.toObject();
  Slice slice;
  slice.entries = platform::json::decodeList<HabitEntry>(
      o.value(QLatin1String("entries")).toArray(),
      [](const QJsonValue &v) { return HabitEntry::fromJson(v); }, "habit entry");
  for (const QJsonValue &id : o.value(QLatin1String("unsent")).toArray())
    if (id.isString()) slice.unsent.insert(id.toString());
  return slice;
}

HabitEntryLog &HabitEntryLog::shared() {
  auto &slot = habit_entry_log_detail::sharedSlot();
  if (!slot) slot = std::make_unique<HabitEntryLog>();
  return *slot;
}

// References taken from shared() earlier are dead after this; a push still queued notices through
// alive_.
void HabitEntryLog::resetSharedForTesting() { habit_entry_log_detail::sharedSlot().reset(); }

HabitEntryLog::HabitEntryLog() = default;
HabitEntryLog::~HabitEntryLog() = default;

// An empty id unloads the current user and leaves an empty log. Loading the same user again does
// nothing, so entries in memory are not replaced by what the file holds.
void HabitEntryLog::loadForUser(const QString &userId) {
  if (userId == userId_) return;
  userId_ = userId;
  Slice slice;
  if (!userId.isEmpty()) {
    const auto file = habit_entry_log_detail::readEntryFile();
    if (const auto stored = Slice::fromJson(file.users.value(userId))) slice = *stored;
  }
  unsent_ = std::move(slice.unsent);
  entries = std::move(slice.entries);
  // An outbox left from an earlier session goes out now.
  if (!unsent_.empty()) schedulePush();
}

void HabitEntryLog::save() {
  if (userId_.isEmpty()) return;
  // The file is read again for each save because a write replaces it whole, while memory holds
  // only this user's slice.
  auto file = habit_entry_log_detail::readEntryFile();
  // The entries then live in memory only, until a later save finds the file readable.
  if (!file.writable) return;
  file.users.insert(userId_, Slice{entries.get(), unsent_}.toJson());
  platform::DocumentStore::writeAtomically(habit_entry_log_detail::filePath(),
                                           platform::json::compact(file.users));
}

// Reduces a user to the entries still waiting to be sent, taken from the file and, if that user is
// loaded, from memory as well. With entries a, b and c stored, b unsent there, and b and d unsent
// in memory, the outbox holds b and d. If the file may not be written, it stays as it is, but the
// loaded user is still forgotten.
void HabitEntryLog::removeStoredUser(const QString &userId) {
  auto file = habit_entry_log_detail::readEntryFile();
  if (file.writable) {
    // Entries the backend never confirmed stay as the user's outbox, sent at
    // the user's next sign-in; everything else of the user goes.
    Slice outbox;
    if (auto stored = Slice::fromJson(file.users.value(userId))) {
      outbox.unsent = stored->unsent;
      for (HabitEntry &e : stored->entries)
        if (outbox.unsent.count(e.id)) outbox.entries.push_back(std::move(e));
    }
    // Memory can hold unsent entries the file lacks, since save gives up when the file cannot be
    // read. The id comparison keeps an entry found in both places from being listed twice.
    if (userId_ == userId)
      for (const HabitEntry &e : entries.get())
        if (unsent_.count(e.id) && !std::any_of(outbox.entries.begin(), outbox.entries.end(),
                                                [&e](const HabitEntry &o) { return o.id == e.id; })) {
          outbox.entries.push_back(e);
          outbox.unsent.insert(e.id);
        }
    user_list_file::keepOutbox(file.users, userId, outbox.toJson(), qsizetype(outbox.entries.size()),
                               QStringLiteral("habit entries"));
    platform::DocumentStore::writeAtomically(habit_entry_log_detail::filePath(),
                                             platform::json::compact(file.users));
  }
  if (userId_ == userId) {
    // Forgotten here too, so the user's next sign-in reads the outbox back.
    userId_.clear();
    unsent_.clear();
    entries = {};
  }
}

// Falls back on the `user_id` user default when no user is loaded. False means there is no id
// there either, and the callers then drop the change.
bool HabitEntryLog::ensureUser() {
  if (userId_.isEmpty())
    loadForUser(platform::UserDefaults::standard().string(QStringLiteral("user_id")).value_or(QString()));
  return !userId_.isEmpty();
}

// Callers run ensureUser first: without a user, save writes nothing. A known id returns false
// before anything changes, which is what makes a repeated water total or legacy import harmless.
bool HabitEntryLog::append(HabitEntry entry) {
  const auto &current = entries.get();
  if (std::any_of(current.begin(), current.end(), [&entry](const HabitEntry &e) { return e.id == entry.id; }))
    return false;
  entry.deviceId = FilterDeviceID::current();
  entry.createdAt = platform::Date::now();
  // The id has to be copied out here, because the next statement moves the entry into the list.
  unsent_.insert(entry.id);
  entries.modify([&entry](std::vector<HabitEntry> &list) { list.push_back(std::move(entry)); });
  save();
  schedulePush();
  return true;
}

// Queued, so the push starts from the event loop rather than inside the caller. Without an
// application object nothing is scheduled, and the entry waits in unsent_.
void HabitEntryLog::schedulePush() {
  QCoreApplication *app = QCoreApplication::instance();
  if (!app) return;
  // The log may be destroyed before the queued call runs. The weak pointer expires with it, so
  // `this` is used only while the log exists.
  std::weak_ptr<bool> alive = alive_;
  QMetaObject::invokeMethod(
      app,
      [this, alive] {
        if (alive.lock()) platform::detach(pushPending());
      },
      Qt::QueuedConnection);
}

// Amounts are signed, so entries of 1 and -1 cancel out to 0; a day without entries is 0 too.
double HabitEntryLog::dayTotal(const QUuid &habitId, const QString &dayKey) const {
  const QString habit = habit_entry_log_detail::lowerUuidText(habitId);
  double sum = 0;
  for (const HabitEntry &e : entries.get())
    if (e.habitId == habit && e.day == dayKey) sum += e.amount;
  return sum;
}

// Adds up the amounts per habit-day and takes the target from the newest entry. List order cannot
// stand in for age, since pulled rows are put at the end whatever their time. With 500 of 2000
// written at nine and 300 of 2500 at ten, the result is 800 of 2500 in either order.
std::map<QString, HabitEntryLog::DayTotal> HabitEntryLog::dayTotals() const {
  struct Running {
    DayTotal total;
    platform::Date latestAt;
    QString latestId;
  };
  std::map<QString, Running> running;
  for (const HabitEntry &e : entries.get()) {
    const QString key = e.habitId.toLower() + u'|' + e.day;
    auto it = running.find(key);
    if (it == running.end()) {
      running.emplace(key, Running{{e.amount, e.target}, e.createdAt, e.id});
      continue;
    }
    Running &r = it->second;
    r.total.sum += e.amount;
    // Equal times are settled by the greater id, so the chosen target does not depend on the order
    // of the list.
    if (r.latestAt < e.createdAt || (e.createdAt == r.latestAt && r.latestId < e.id)) {
      r.total.target = e.target;
      r.latestAt = e.createdAt;
      r.latestId = e.id;
    }
  }
  std::map<QString, DayTotal> out;
  for (const auto &[key, r] : running) out.emplace(key, r.total);
  return out;
}

void HabitEntryLog::completeDay(const QUuid &habitId, const QString &dayKey) {
  const double sum = dayTotal(habitId, dayKey);
  if (sum >= 1 || !ensureUser()) return;
  using namespace habit_entry_log_detail;
  // Only the missing part is added: a day at 0.25 gets an entry of 0.75. A day already at 1 or
  // more is left alone above.
  append(newEntry(randomEntryId(), lowerUuidText(habitId), dayKey, 1 - sum, 1));
}

void HabitEntryLog::clearDay(const QUuid &habitId, const QString &dayKey) {
  const double sum = dayTotal(habitId, dayKey);
  if (!(sum > 0) || !ensureUser()) return;
  using namespace habit_entry_log_detail;
  // Entries are not deleted; a day at 3 gets an entry of -3. Days at zero or below were turned
  // away above.
  append(newEntry(randomEntryId(), lowerUuidText(habitId), dayKey, -sum, 1));
}

bool HabitEntryLog::setWaterTotal(const QUuid &habitId, const QString &dayKey, qint64 total, double target) {
  // The log stores differences, so raising a day from 1000 to 1500 adds an entry of 500.
  const double delta = double(total) - dayTotal(habitId, dayKey);
  // The day total only goes up here, and by at least one unit.
  if (delta < 1) return false;
  // The user is found before the id is formed, so the id always carries the
  // user: the same total on two devices must give one id, or it counts twice.
  if (!ensureUser()) return false;
  const QString habit = habit_entry_log_detail::lowerUuidText(habitId);
  const QString id = entryId({QStringLiteral("water"), userId_, habit, dayKey, QString::number(total)});
  return append(habit_entry_log_detail::newEntry(id, habit, dayKey, delta, target));
}

void HabitEntryLog::importLegacyCompletions(const std::set<QString> &habitDayKeys,
                                            const std::map<QString, double> &targets) {
  std::set<QString> covered;
  for (const auto &[key, total] : dayTotals()) covered.insert(key);
  for (const QString &key : habitDayKeys) {
    if (covered.count(key)) continue;
    const QStringList pieces = splitOmittingEmpty(key, u'|', 1);
    if (pieces.size() != 2) continue;
    // Older completion data may spell the habit id in capitals; such a day is
    // still covered by the log's entries and must not be counted again.
    if (covered.count(pieces[0].toLower() + u'|' + pieces[1])) continue;
    const auto habit = platform::json::uuidFromText(pieces[0]);
    if (!habit) continue;
    const auto found = targets.find(pieces[0]);
    // A habit without a listed target counts as done once, with amount and target both 1.
    // Otherwise the entry carries the full target as its amount, so a target of 30 gives 30 of 30
    // and the day is complete.
    const double target = found == targets.end() ? 1.0 : found->second;
    // A zero target would add an entry worth nothing, and completedDayKeys needs a target above
    // zero to call a day complete.
    if (!ensureUser() || target == 0) continue;
    const QString id = entryId({QStringLiteral("legacy"), userId_, pieces[0], pieces[1]});
    append(habit_entry_log_detail::newEntry(id, habit_entry_log_detail::lowerUuidText(*habit), pieces[1],
                                            target, target));
  }
}

std::set<QString> HabitEntryLog::completedDayKeys(const std::set<QString> &habitDayKeys) const {
  const auto totals = dayTotals();
  std::set<QString> out;
  for (const auto &[key, t] : totals)
    if (t.target > 0 && t.sum >= t.target - 0.0001) out.insert(key);
  // Keys the log knows nothing about keep counting; the log decides the others.
  for (const QString &key : habitDayKeys)
    if (!totals.count(key)) out.insert(key);
  return out;
}

std::vector<FriendVerificationRecord> HabitEntryLog::verificationRecords(
    const std::set<QString> &keys) const {
  std::vector<FriendVerificationRecord> out;
  for (const QString &key : keys) {
    const QStringList pieces = splitOmittingEmpty(key, u'|', 1);
    if (pieces.size() != 2) continue;
    const auto noon = noonDateFromDayKey(pieces[1]);
    if (!noon) continue;
    FriendVerificationRecord record;
    // Derived from user, habit and day, so building the records again gives the same ids.
    record.id = entryId({QStringLiteral("record"), userId_, pieces[0], pieces[1]});
    record.habitId = pieces[0];
    record.timestamp = *noon;
    record.isVerified = true;
    out.push_back(record);
  }
  return out;
}

std::vector<FriendVerificationRecord> HabitEntryLog::completionRecords(
    const std::set<QString> &habitDayKeys) const {
  return verificationRecords(completedDayKeys(habitDayKeys));
}

// Ids already stored depend on this exact text. A changed prefix, separator or order of parts
// would give a known fact a new id, and it would be counted a second time.
QString HabitEntryLog::entryId(const QStringList &parts) {
  QStringList lower;
  for (const QString &p : parts) lower << p.toLower();
  const QByteArray text = (QStringLiteral("vantry.entry|") + lower.join(u'|')).toUtf8();
  return platform::Hash::uuidTextFromDigest(platform::Hash::sha256(text), 4, true, false);
}

std::optional<platform::Date> HabitEntryLog::noonDateFromDayKey(const QString &dayKey) {
  static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
  std::vector<qint64> numbers;
  for (const QString &piece : dayKey.split(u'-', Qt::SkipEmptyParts)) {
    bool ok = false;
    const qint64 n = piece.toLongLong(&ok);
    // Pieces that are not plain integers are dropped here rather than refused; the count of three
    // below does the refusing.
    if (ok && integer.match(piece).hasMatch()) numbers.push_back(n);
  }
  if (numbers.size() != 3) return std::nullopt;
  // Checked before the casts to int, which would otherwise cut a larger number down to a different
  // one.
  for (qint64 n : numbers)
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return platform::Calendar::date(int(numbers[0]), int(numbers[1]), int(numbers[2]), 12);
}

}  // namespace vantry
