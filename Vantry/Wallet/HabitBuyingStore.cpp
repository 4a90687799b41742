/*
 * Keeps two sets of habit ids, stakes read from the backend and marks read from the local cache,
 * and publishes their union through republish(). Both setMarked() and refreshStakes() call
 * reloadMarks() first, which swaps the marks when the signed-in user has changed. A refresh that
 * fails or can't be read leaves the earlier stakes in place, so an error doesn't shrink the
 * published set.
 */
#include "Wallet/HabitBuyingStore.h"

#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace vantry {
namespace {

const QString kMarksKey = QStringLiteral("habits_being_bought");

std::unique_ptr<HabitBuyingStore> &buyingStoreInstance() {
  static std::unique_ptr<HabitBuyingStore> store;
  return store;
}

// An empty stored id counts as signed out, the same as a missing one.
QString marksUserKey() {
  const std::optional<QString> user = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  return user && !user->isEmpty() ? *user : QStringLiteral("anon");
}

// The sentence SharingService gives a "table or procedure missing" reply.
bool isMissingTable(const platform::Error &error) {
  // Asking SharingService for the sentence, rather than repeating it here, keeps the comparison
  // right when the wording changes.
  static const QString missing = SharingService::errorMessageFor(R"({"code":"PGRST205"})", {});
  return error.description == missing;
}

}  // namespace

HabitBuyingStore &HabitBuyingStore::shared() {
  if (!buyingStoreInstance()) buyingStoreInstance().reset(new HabitBuyingStore());
  return *buyingStoreInstance();
}

void HabitBuyingStore::resetSharedForTesting() { buyingStoreInstance().reset(); }

HabitBuyingStore::HabitBuyingStore() { reloadMarks(); }

// A habit can be in both sets: stakes {a, b} and marks {b, c} publish {a, b, c}, and unmarking b
// then leaves it published.
void HabitBuyingStore::republish() {
  std::set<QString> all = staked_;
  all.insert(marks_.begin(), marks_.end());
  habitIds.setIfChanged(std::move(all));
}

void HabitBuyingStore::reloadMarks() {
  const QString user = marksUserKey();
  // loadedUserId_ starts empty, so the first call reads the cache even for "anon".
  if (loadedUserId_ == user) return;
  loadedUserId_ = user;
  marks_.clear();
  if (const std::optional<QJsonValue> stored = RemoteDataCache::shared().readValue(kMarksKey, user))
    for (const QJsonValue &v : stored->toArray())
      if (v.isString()) marks_.insert(v.toString());
  republish();
}

void HabitBuyingStore::setMarked(const QString &habitId) {
  reloadMarks();
  const QString id = habitId.toLower();
  // erase() returns 0 when the id wasn't marked, and only then is it inserted, so two calls in a
  // row cancel out.
  if (!marks_.erase(id)) marks_.insert(id);
  QJsonArray sorted;
  for (const QString &m : marks_) sorted.append(m);  // a std::set is already in ascending order
  RemoteDataCache::shared().saveValue(sorted, kMarksKey, loadedUserId_.value_or(QStringLiteral("anon")));
  republish();
}

QCoro::Task<> HabitBuyingStore::refreshStakes() {
  reloadMarks();
  if (serverUnavailable_) {
    republish();
    co_return;
  }
  const QueryItems query{{QStringLiteral("select"), QStringLiteral("habit_id")},
                         {QStringLiteral("status"), QStringLiteral("eq.active")},
                         {QStringLiteral("limit"), QStringLiteral("500")}};
  const platform::Result<QByteArray> body = co_await SharingService::shared().get(QStringLiteral("habit_stakes"), query);
  if (!body.ok()) {
    if (isMissingTable(body.error())) {
      serverUnavailable_ = true;
    } else {
      platform::logInfo(QStringLiteral("[Stakes] not read, tried again next time: ") + body.error().description);
    }
    republish();
    co_return;
  }
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(*body, &parse);
  // All or nothing: one row without a string habit_id rejects the whole reply, while an empty
  // array is readable and clears the stakes.
  bool readable = parse.error == QJsonParseError::NoError && doc.isArray();
  std::set<QString> ids;
  for (const QJsonValue &row : doc.array()) {
    const QJsonValue id = row.toObject().value(QStringLiteral("habit_id"));
    if (!id.isString()) readable = false;
    ids.insert(id.toString().toLower());
  }
  if (readable)
    staked_ = std::move(ids);
  else
    platform::logInfo(QStringLiteral("[Stakes] unreadable reply, tried again next time"));
  republish();
}

}  // namespace vantry
