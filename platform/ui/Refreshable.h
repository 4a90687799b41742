// Refreshing a view's content: `.refreshable(action)` hands the action to
// the environment (`RefreshActionKey`, for a refresh button or command),
// binds Control+R to it, and lets a scroll view under it run it when a
// touchpad pulls past the top.
#pragma once

#include <QPointF>

#include <functional>
#include <memory>

namespace ui {

class Node;

struct RefreshAction {
  std::function<void()> action;
  bool isRefreshing = false;   // an asynchronous refresh is running
  bool indicatorShown = false;  // a scroll view above already shows its spinner
  // The view whose refresh this is, when its action stays the same pass after
  // pass (it reads what it starts when it runs): a subtree below that is kept
  // then sees an equal environment. Without one, actions are never equal.
  std::shared_ptr<const void> owner;
  explicit operator bool() const { return bool(action); }
  void operator()() const {
    if (action) action();
  }
  bool operator==(const RefreshAction &o) const {
    if (!owner || owner != o.owner) return !action && !o.action;
    return isRefreshing == o.isRefreshing && indicatorShown == o.indicatorShown;
  }
};
struct RefreshActionKey {
  using Value = RefreshAction;
  static Value defaultValue() { return {}; }
};

namespace detail {
// The band a running refresh's spinner takes above a scroll view's content, in points.
inline constexpr double kRefreshIndicatorBand = 40;
// How far past the top a pull must reach before it refreshes, in points.
inline constexpr double kPullToRefreshDistance = 60;
// A scroll view's wheel input: while the content rests at the top, pulling
// further (delta.y > 0) gathers, and the end of the touchpad gesture refreshes
// when the pull reached far enough; anything else lets the pull go. Returns
// whether it took the input.
bool pullToRefresh(Node &scrollView, QPointF delta, bool ended, bool atTop);
}  // namespace detail

}  // namespace ui
