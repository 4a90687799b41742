#include "platform/ui/Refreshable.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

#include <QCoroTask>

namespace ui {

namespace refresh_detail {
struct Pull {
  double distance = 0;
};

using Start = std::function<QCoro::Task<void>(const platform::CancellationToken &)>;

// The running refresh's token, cancelled when the view leaves, and what the
// view's latest pass gave to start.
struct Run {
  std::optional<platform::CancellationToken> token;
  Start start;
};

QCoro::Task<> runRefresh(Start start, platform::CancellationToken token, State<bool> running) {
  try {
    co_await start(token);
  } catch (...) {
    // A failed refresh still ends: the spinner must not stay.
  }
  withAnimation(Animation::easeOut(0.25), [&] { running = false; });
}

View withRefresh(View content, const RefreshAction &refresh) {
  return detail::makeShortcut(detail::makeEnvironment(std::move(content), [refresh](EnvironmentValues &e) { e.set<RefreshActionKey>(refresh); }),
                      KeyboardShortcut::character(QStringLiteral("r")), refresh.action);
}

class AsyncRefreshable final : public Component<AsyncRefreshable> {
 public:
  AsyncRefreshable(View content, Start start) : content_(std::move(content)), start_(std::move(start)) {}
  View body(Context &ctx) const {
    auto running = ctx.state(false);
    auto run = ctx.stateObject<Run>([] { return new Run; });
    run->start = start_;
    RefreshAction refresh;
    refresh.isRefreshing = *running;
    refresh.owner = run;
    refresh.action = [running, run] {
      if (*running) return;
      running = true;
      run->token = platform::CancellationToken();
      (void)runRefresh(run->start, *run->token, running);  // dropping a QCoro task lets it run on
    };
    return withRefresh(content_, refresh).onDisappear([run] {
      if (run->token) run->token->cancel();
    });
  }

 private:
  View content_;
  Start start_;
};

// The action of the latest pass, run through one holder that stays the view's:
// the environment's action is then the same pass after pass, so the rows of a
// lazy list under it can be kept.
class Refreshable final : public Component<Refreshable> {
 public:
  Refreshable(View content, std::function<void()> action) : content_(std::move(content)), action_(std::move(action)) {}
  View body(Context &ctx) const {
    auto latest = ctx.stateObject<std::function<void()>>([] { return new std::function<void()>; });
    *latest = action_;
    RefreshAction refresh;
    if (action_) {
      refresh.owner = latest;
      refresh.action = [latest] { (*latest)(); };
    }
    return withRefresh(content_, refresh);
  }

 private:
  View content_;
  std::function<void()> action_;
};

}  // namespace refresh_detail

namespace detail {

bool pullToRefresh(Node &node, QPointF delta, bool ended, bool atTop) {
  const RefreshAction refresh = node.env.get<RefreshActionKey>();
  if (!refresh || !node.persistent) return false;
  auto &pull = node.persistent->extra<refresh_detail::Pull>();
  if (!atTop || delta.y() < 0) pull.distance = 0;
  else pull.distance += delta.y();
  const bool took = pull.distance > 0;
  if (ended) {
    const bool fire = pull.distance >= kPullToRefreshDistance;
    pull.distance = 0;
    if (fire) refresh();
    return fire || took;
  }
  return took;
}

View makeRefreshable(View content, std::function<void()> action) {
  return View(refresh_detail::Refreshable(std::move(content), std::move(action)));
}

View makeAsyncRefreshable(View content, std::function<QCoro::Task<void>(const platform::CancellationToken &)> start) {
  return View(refresh_detail::AsyncRefreshable(std::move(content), std::move(start)));
}

}  // namespace detail

}  // namespace ui
