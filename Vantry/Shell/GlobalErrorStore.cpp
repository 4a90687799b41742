#include "GlobalErrorStore.h"

#include <QObject>
#include <QTimer>

namespace vantry {
namespace {
std::unique_ptr<GlobalErrorStore> &sharedStore() {
  static std::unique_ptr<GlobalErrorStore> store;
  return store;
}
}  // namespace

GlobalErrorStore &GlobalErrorStore::shared() {
  auto &s = sharedStore();
  if (!s) s = std::make_unique<GlobalErrorStore>();
  return *s;
}

void GlobalErrorStore::resetSharedForTesting() { sharedStore().reset(); }

GlobalErrorStore::GlobalErrorStore() : context_(std::make_unique<QObject>()) {}
GlobalErrorStore::~GlobalErrorStore() = default;

void GlobalErrorStore::report(const platform::Error &error, const QString &source,
                              const QString &shortMessage) {
  add(AppError::make(error, source, shortMessage));
}

void GlobalErrorStore::add(const AppError &record) {
  QMetaObject::invokeMethod(context_.get(), [this, record] { insert(record); }, Qt::QueuedConnection);
}

void GlobalErrorStore::insert(const AppError &record) {
  errors.modify([&](std::vector<AppError> &list) {
    list.insert(list.begin(), record);
    // The oldest go; their timers are left to fire harmlessly.
    if (int(list.size()) > maxErrors) list.resize(size_t(maxErrors));
  });
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  const QUuid id = record.id;
  QObject::connect(timer.get(), &QTimer::timeout, context_.get(), [this, id] { dismiss(id); });
  timer->start(int(autoDismissSeconds * 1000));
  autoDismissTimers_[id] = std::move(timer);
}

void GlobalErrorStore::dismiss(const QUuid &id) {
  if (auto it = autoDismissTimers_.find(id); it != autoDismissTimers_.end()) {
    it->second->stop();
    // The timer may be the one calling us: let it finish before it goes.
    it->second.release()->deleteLater();
    autoDismissTimers_.erase(it);
  }
  const auto &list = errors.get();
  const bool present = std::any_of(list.begin(), list.end(), [&](const AppError &e) { return e.id == id; });
  if (present)
    errors.modify([&](std::vector<AppError> &l) {
      l.erase(std::remove_if(l.begin(), l.end(), [&](const AppError &e) { return e.id == id; }), l.end());
    });
  if (currentError.get() && currentError.get()->id == id) currentError = std::nullopt;
}

void GlobalErrorStore::clear() {
  for (auto &[id, timer] : autoDismissTimers_) {
    timer->stop();
    timer.release()->deleteLater();
  }
  autoDismissTimers_.clear();
  errors = {};
  currentError = std::nullopt;
}

}  // namespace vantry
