/*
 * Logs a window's first exposure and, one event-loop turn later, its first frame, then lets a held
 * page build. The page hold is one shared flag: holdPageUntilFirstFrame sets it, and the first
 * frame or the time limit clears it, whichever comes first.
 */
#include "StartupTiming.h"

#include "platform/core/Log.h"
#include "platform/core/MappedLibraries.h"
#include "platform/core/Observable.h"

#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace vantry::StartupTiming {
namespace {

struct PageHold final : platform::ObservableObject {
  platform::Published<bool> held{this, false};
  static PageHold &shared() {
    static PageHold hold;
    return hold;
  }
  // Both the frame and the limit timer call this; the check keeps the later call from publishing a
  // change again.
  void release() {
    if (held.get()) held.set(false);
  }
};

class Watcher final : public QObject {
 public:
  // The window owns the watcher, so a window destroyed early takes the pending timer callback with
  // it.
  Watcher(QWindow &window, std::function<void()> after) : QObject(&window), window_(window), after_(std::move(after)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != &window_ || event->type() != QEvent::Expose || !window_.isExposed()) return false;
    platform::logInfo(QStringLiteral("startup: window shown at %1").arg(QDateTime::currentMSecsSinceEpoch()));
    // The window paints and flushes while it handles this event; the next
    // turn of the event loop comes after the frame is on screen.
    QTimer::singleShot(0, this, [this] {
      platform::logInfo(QStringLiteral("startup: first frame at %1").arg(QDateTime::currentMSecsSinceEpoch()));
      platform::logInfo(
          QStringLiteral("startup: libraries mapped at the first frame: %1").arg(platform::mappedLibraries()));
      PageHold::shared().release();
      if (after_) after_();
      deleteLater();
    });
    // Removed at once so a second expose cannot log again; the watcher itself lives until the
    // timer has run.
    window_.removeEventFilter(this);
    return false;
  }

 private:
  QWindow &window_;
  std::function<void()> after_;
};

}  // namespace

void watch(QWindow &window, std::function<void()> afterFirstFrame) { new Watcher(window, std::move(afterFirstFrame)); }

void holdPageUntilFirstFrame(int limitMs) {
  PageHold &hold = PageHold::shared();
  hold.held.set(true);
  QTimer::singleShot(limitMs, [] { PageHold::shared().release(); });
}

bool pageMayBuild() { return !PageHold::shared().held.get(); }

}  // namespace vantry::StartupTiming
