#include "HabitCelebrationCenter.h"

#include "platform/core/Calendar.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vantry {
namespace celebration_center_detail {

std::unique_ptr<HabitCelebrationCenter> &sharedSlot() {
  static std::unique_ptr<HabitCelebrationCenter> slot;
  return slot;
}
std::function<bool()> &foregroundOverride() {
  static std::function<bool()> f;
  return f;
}

bool applicationIsActive() {
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  return app && app->applicationState() == Qt::ApplicationActive;
}

}  // namespace celebration_center_detail

std::chrono::milliseconds HabitCelebrationCenter::dismissDelay{3600};

HabitCelebrationCenter &HabitCelebrationCenter::shared() {
  namespace d = celebration_center_detail;
  auto &slot = d::sharedSlot();
  if (!slot) {
    std::function<bool()> foreground = d::foregroundOverride() ? d::foregroundOverride() : d::applicationIsActive;
    slot = std::make_unique<HabitCelebrationCenter>(std::move(foreground));
  }
  return *slot;
}

void HabitCelebrationCenter::resetSharedForTesting(std::function<bool()> isForeground) {
  celebration_center_detail::foregroundOverride() = std::move(isForeground);
  celebration_center_detail::sharedSlot().reset();
}

HabitCelebrationCenter::HabitCelebrationCenter(std::function<bool()> isForeground)
    : isForeground_(std::move(isForeground)), dismissTimer_(new QTimer()), observer_(new QObject()) {
  becameActiveAt.set(now());
  dismissTimer_->setSingleShot(true);
  QObject::connect(dismissTimer_, &QTimer::timeout, [this] { dismiss(); });
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    QObject::connect(app, &QGuiApplication::applicationStateChanged, observer_, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) noteBecameActive();
    });
  }
}

HabitCelebrationCenter::~HabitCelebrationCenter() {
  delete observer_;
  delete dismissTimer_;
}

void HabitCelebrationCenter::noteBecameActive() { becameActiveAt.set(now()); }

bool HabitCelebrationCenter::isDismissTimerRunning() const { return dismissTimer_->isActive(); }

void HabitCelebrationCenter::celebrate(const QString &habitName, HabitObjectKind kind, qint64 streak,
                                       platform::Date completedAt) {
  if (!platform::Calendar::isDateInToday(completedAt)) return;
  if (!isForeground_ || !isForeground_()) return;
  if (now().timeIntervalSince(becameActiveAt.get()) < 5.0) return;

  seedCounter.set(seedCounter.get() + 1);
  HabitCelebration celebration;
  celebration.habitName = habitName;
  celebration.kind = kind;
  celebration.streak = streak;
  celebration.seed = seedCounter.get();

  if (!current.get()) {
    present(celebration);
    return;
  }
  if (current.get()->habitName == habitName) return;
  const auto &queue = pending.get();
  if (std::any_of(queue.begin(), queue.end(), [&habitName](const HabitCelebration &c) { return c.habitName == habitName; }))
    return;
  pending.modify([&celebration](std::vector<HabitCelebration> &list) { list.push_back(celebration); });
}

void HabitCelebrationCenter::present(const HabitCelebration &celebration) {
  current.set(celebration);
  dismissTimer_->stop();
  dismissTimer_->start(dismissDelay);
}

void HabitCelebrationCenter::dismiss() {
  dismissTimer_->stop();
  if (!current.get()) return;
  if (!pending.get().empty()) {
    const HabitCelebration next = pending.get().front();
    pending.modify([](std::vector<HabitCelebration> &list) { list.erase(list.begin()); });
    present(next);
    return;
  }
  current.set(std::nullopt);
}

}  // namespace vantry
