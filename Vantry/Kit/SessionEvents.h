// The session's one event. When a user signs out, or a session is stored (a
// sign-in, or another user's session replacing this one), the session store
// raises it and every group's per-user state hears of it, one subscriber after
// another, in one fixed order.
//
// The event knows none of its subscribers. The shell installs them, in order,
// at start (Shell/SessionSubscribers.cpp, the one place that order is written),
// so no model has to call a higher one to clear it. It sits in the kit, the
// lowest layer of the app, so any group can raise or receive it.
//
// Main thread only.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

class SessionEvents {
 public:
  // A name (for the log and the tests) and what the subscriber does.
  template <class Run>
  struct Subscriber {
    QString name;
    Run run;
  };
  using BeforeSignOut = Subscriber<std::function<QCoro::Task<>()>>;
  using SignedOut = Subscriber<std::function<void(const std::optional<QString> &oldUserId)>>;
  using SignedIn = Subscriber<std::function<void(const QString &userId)>>;

  struct Subscribers {
    // What must reach the backend before a sign-out the screens start, awaited one after another.
    std::vector<BeforeSignOut> beforeSignOut;
    // Per-user state to reset, given the id of the user who left (none when nobody was signed in).
    std::vector<SignedOut> signedOut;
    // Once a session's keys are stored, given the id of the user who came.
    std::vector<SignedIn> signedIn;
  };

  static SessionEvents &shared();

  // Replaces the subscribers: installing twice leaves one set.
  void install(Subscribers subscribers);
  const Subscribers &subscribers() const { return subscribers_; }

  QCoro::Task<> pushBeforeSignOut();
  void signedOut(const std::optional<QString> &oldUserId);
  void signedIn(const QString &userId);

  // Tests: told each subscriber's event and name just before it runs.
  using Trace = std::function<void(const QString &event, const QString &name)>;
  void setTraceForTesting(Trace trace) { trace_ = std::move(trace); }

 private:
  void note(const char *event, const QString &name) const;

  Subscribers subscribers_;
  Trace trace_;
};

}  // namespace vantry
