// Appear, disappear, change and task actions, and preference observers.
#include "platform/core/Async.h"
#include "platform/ui/HostPrivate.h"

#include <algorithm>
#include <functional>

namespace ui {

namespace lifecycle_detail {

template <class F>
void preorder(Node &n, F &&f) {
  f(n);
  for (auto &c : n.children) preorder(*c, f);
}

// Each node with whether it lies under an inactive one (a page under a pushed
// one, a tab not chosen).
template <class F>
void preorderCovered(Node &n, bool covered, F &&f) {
  covered = covered || n.inactive;
  f(n, covered);
  for (auto &c : n.children) preorderCovered(*c, covered, f);
}

void cancelTasks(Persistent &ps) {
  for (auto &t : ps.tasks) {
    if (t.token) t.token->cancel();
  }
  ps.tasks.clear();
}

}  // namespace lifecycle_detail

void Host::Impl::diffLifecycle(std::vector<std::unique_ptr<Node>> &oldRoots) {
  // Views that are gone: their disappear actions run, their tasks are
  // cancelled. Elements of a lazy container that still exists only scrolled
  // away: their state is kept for when they come back.
  std::function<void(Node &, Identity)> gone = [&](Node &n, Identity owner) {
    if (n.lazyOwner) owner = n.lazyOwner;
    if (!carried.count(n.id)) {
      if (n.persistent) {
        lifecycle_detail::cancelTasks(*n.persistent);
        n.persistent->appeared = false;
        n.persistent->shown = false;
        n.persistent->covered = false;
        if (owner && index.count(owner) && !parked.count(n.id)) {
          parked[n.id] = Parked{n.persistent, owner};
          parkedOwners.insert(owner);
        }
      }
      if (n.attach) {
        for (auto &fn : n.attach->onDisappear) queued.push_back(fn);
      }
    }
    for (auto &c : n.children) gone(*c, owner);
  };
  for (auto &r : oldRoots) gone(*r, 0);
  // A long scrolled list parks many rows: look through them only when an owner went.
  if (std::any_of(parkedOwners.begin(), parkedOwners.end(), [this](Identity o) { return !index.count(o); })) {
    for (auto it = parked.begin(); it != parked.end();) {
      if (!index.count(it->second.owner)) it = parked.erase(it);
      else ++it;
    }
    std::erase_if(parkedOwners, [this](Identity o) { return !index.count(o); });
  }

  auto visit = [this](Node &n, bool hidden) {
    Persistent &ps = *n.persistent;
    Attachments *a = n.attach.get();
    if (a && !a->onChange.empty()) {
      ps.changeValues.resize(a->onChange.size());
      for (size_t i = 0; i < a->onChange.size(); ++i) {
        auto watch = a->onChange[i];
        auto previous = ps.changeValues[i];
        if (!previous) {
          if (watch->initial) queued.push_back([watch] { watch->fire(nullptr); });
        } else if (watch->differs(*previous)) {
          queued.push_back([watch, previous] { watch->fire(previous.get()); });
        }
        ps.changeValues[i] = watch;
      }
    }
    // A view built hidden appears as it is built; one that was seen and is
    // then covered disappears, and appears again when it comes back into
    // sight (a chat shows its newest entry again on Back). Its state and
    // tasks stay.
    if (!ps.appeared) {
      ps.appeared = true;
      ps.shown = !hidden;
      if (a) {
        for (auto &fn : a->onAppear) queued.push_back(fn);
      }
    } else if (hidden && ps.shown) {
      ps.shown = false;
      ps.covered = true;
      if (a) {
        for (auto &fn : a->onDisappear) queued.push_back(fn);
      }
    } else if (!hidden && !ps.shown) {
      ps.shown = true;
      if (ps.covered && a) {
        for (auto &fn : a->onAppear) queued.push_back(fn);
      }
      ps.covered = false;
    }
    const size_t taskCount = a ? a->tasks.size() : 0;
    for (size_t i = taskCount; i < ps.tasks.size(); ++i) {
      if (ps.tasks[i].token) ps.tasks[i].token->cancel();
    }
    ps.tasks.resize(taskCount);
    for (size_t i = 0; i < taskCount; ++i) {
      const TaskSpec &spec = a->tasks[i];
      auto &run = ps.tasks[i];
      if (run.token && !(run.id == spec.id)) {
        run.token->cancel();
        run.token.reset();
      }
      if (!run.token) {
        run.token = std::make_shared<platform::CancellationToken>();
        run.id = spec.id;
        auto token = run.token;
        auto start = spec.start;
        queued.push_back([start, token] {
          if (!token->isCancelled()) start(*token);
        });
      }
    }
  };
  if (root) lifecycle_detail::preorderCovered(*root, false, visit);
  for (auto &l : layers) {
    if (l.root) lifecycle_detail::preorderCovered(*l.root, false, visit);
  }
}

namespace lifecycle_detail {

void reduceInto(Node &n, const detail::PreferenceOps *ops, void *value) {
  if (n.attach) {
    for (auto &p : n.attach->preferences) {
      if (p.ops == ops) ops->reduce(value, p.value.get());
    }
  }
  for (auto &c : n.children) {
    if (!c->inactive) reduceInto(*c, ops, value);
  }
}

}  // namespace lifecycle_detail

// The value of a preference over a subtree, reduced in tree order.
std::shared_ptr<void> reducePreference(Node &subtree, const detail::PreferenceOps *ops) {
  auto value = ops->makeDefault();
  lifecycle_detail::reduceInto(subtree, ops, value.get());
  return value;
}

void Host::Impl::collectPreferences() {
  auto visit = [this](Node &n) {
    if (!n.attach || n.attach->preferenceObservers.empty()) return;
    auto &obs = n.attach->preferenceObservers;
    auto &seen = n.persistent->preferenceValues;
    seen.resize(obs.size());
    for (size_t i = 0; i < obs.size(); ++i) {
      auto value = reducePreference(n, obs[i].ops);
      auto last = seen[i] ? seen[i] : obs[i].ops->makeDefault();
      if (!obs[i].ops->equal(last.get(), value.get())) {
        auto action = obs[i].onChange;
        queued.push_back([action, value] { action(value.get()); });
      }
      seen[i] = value;
    }
  };
  if (root) lifecycle_detail::preorder(*root, visit);
  for (auto &l : layers) {
    if (l.root) lifecycle_detail::preorder(*l.root, visit);
  }
}

}  // namespace ui
