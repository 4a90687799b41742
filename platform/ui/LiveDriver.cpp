#include "platform/ui/LiveDriver.h"

#include "platform/ui/HostPrivate.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowHost.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace ui::testing {

LiveDriver::LiveDriver(WindowHost &window) : window_(&window) {}

WindowHost *LiveDriver::window() const { return window_.data(); }

// The tree as the window last built it. The driver never runs a pass itself:
// it may be called from inside the host's own event handling (a button that
// starts a check), where a pass would rebuild the tree under the caller.
Host *LiveDriver::host() const { return window_ ? &window_->host() : nullptr; }

Element LiveDriver::find(const QString &identifier) const {
  Host *h = host();
  return h ? testing::find(*h, identifier) : Element();
}

Element LiveDriver::findLabel(const QString &label) const {
  Host *h = host();
  return h ? testing::findLabel(*h, label) : Element();
}

std::vector<Element> LiveDriver::findAll(const std::function<bool(const Element &)> &match) const {
  Host *h = host();
  return h ? testing::findAll(*h, match) : std::vector<Element>();
}

bool LiveDriver::isOnScreen(const Element &e) const {
  Host *h = host();
  if (!h || !e.exists() || e.isHidden()) return false;
  const QRectF shown = e.frame().intersected(QRectF(QPointF(0, 0), h->size()));
  return shown.width() > 0 && shown.height() > 0;
}

bool LiveDriver::isHittable(const Element &e) const {
  Host *h = host();
  if (!h || !isOnScreen(e)) return false;
  const std::vector<Node *> chain = hitChain(h->impl(), e.center());
  return std::any_of(chain.begin(), chain.end(), [&](const Node *n) { return n->id == e.identity(); });
}

bool LiveDriver::press(const Element &e) {
  if (!isHittable(e)) return false;
  WindowHost *w = window_;
  const QPointF at = e.center();
  const QPointF global = w->mapToGlobal(at);
  // Queued, as a user's click arrives: never inside whatever handler is
  // running now. The pointer arrives first, so hover effects run as usual.
  const auto post = [w, at, global](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    QCoreApplication::postEvent(w, new QMouseEvent(type, at, at, global, button, held, Qt::NoModifier));
  };
  post(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  post(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  post(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  return true;
}

QCoro::Task<bool> LiveDriver::waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  bool held = false;
  for (;;) {
    Host *h = host();
    // A pending pass means the tree does not show the current state yet.
    if (held || (h && !h->needsUpdate() && done())) co_return true;
    if (!h || deadline.hasExpired()) co_return false;
    // One timer both ways: it fires at once on the turn after the window's
    // next pass, else now and then until the deadline, so a state that
    // changes without a pass (an animation that ended in the last one) is
    // seen then, not at the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::chrono::milliseconds(std::clamp<qint64>(deadline.remainingTime(), 0, 50)));
    QTimer *w = &wake;
    // Judged as each pass ends, while the tree shows the state: in a window
    // that keeps animating (a spinner) on a slow machine, the next frame is
    // often pending again by the turn after, and a check only then would
    // never find the tree current.
    bool *heldNow = &held;
    const std::function<bool()> *check = &done;
    const int observer = h->addPassObserver([h, w, heldNow, check] {
      if (!*heldNow && !h->needsUpdate() && (*check)()) *heldNow = true;
      QMetaObject::invokeMethod(w, [w] { w->start(0); }, Qt::QueuedConnection);
    });
    QPointer<WindowHost> window = window_;
    co_await wake;
    if (window) window->host().removePassObserver(observer);
  }
}

QCoro::Task<Element> LiveDriver::waitFor(QString identifier, std::chrono::milliseconds timeout) {
  Element found;
  const std::function<bool()> onScreen = [this, identifier, &found] {
    found = find(identifier);
    return isOnScreen(found);
  };
  const bool shown = co_await waitUntil(onScreen, timeout);
  co_return shown ? found : Element();
}

}  // namespace ui::testing
