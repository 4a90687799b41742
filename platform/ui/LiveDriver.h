// ui::testing::LiveDriver drives a window that runs for real (the app's main
// window, or one a test shows on the offscreen platform), beside the headless
// Harness: it finds elements by identifier, presses at an element's centre
// through the window's own mouse events, as a user's click arrives, and waits
// for an element on the real clock with a time-out. It reads the tree as the
// window last built it and never runs a pass itself; waits wake after the
// window's passes (a state change shows), never on a polling timer.
//
//   ui::testing::LiveDriver live(window);
//   const ui::testing::Element saved = co_await live.waitFor("save-button", 2s);
//   if (saved) live.press(saved);
#pragma once

#include "platform/ui/Testing.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>

namespace ui {
class WindowHost;
}

namespace ui::testing {

class LiveDriver {
 public:
  explicit LiveDriver(WindowHost &window);

  // Null once the window is gone; every query then finds nothing.
  WindowHost *window() const;

  // Finding, in the tree the window built last.
  Element find(const QString &identifier) const;
  Element findLabel(const QString &label) const;
  std::vector<Element> findAll(const std::function<bool(const Element &)> &match) const;

  // Shown to the user: present, not hidden from accessibility, and with an
  // area inside the window.
  bool isOnScreen(const Element &e) const;
  // Whether a press at the element's centre reaches it or something inside
  // it: nothing above it (a sheet, an overlay) takes the press instead.
  bool isHittable(const Element &e) const;

  // A left click at the element's centre, posted to the window as mouse
  // events that arrive on a later turn of the event loop, as a user's do.
  // Nothing is posted, and false returned, when the element is not on screen
  // or a press there would land on something else.
  bool press(const Element &e);

  // Resumes once `done` holds (checked now, as each pass of the window ends
  // and every 50 ms, never while a pass is pending, so it sees the current
  // state) or when the time-out passes on the real clock; true when it held.
  QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout);
  // The element with that identifier once it is on screen; an empty element
  // when the time-out passed first.
  QCoro::Task<Element> waitFor(QString identifier, std::chrono::milliseconds timeout);

 private:
  Host *host() const;
  QPointer<WindowHost> window_;
};

}  // namespace ui::testing
