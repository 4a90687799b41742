#include "SessionEvents.h"

namespace vantry {

SessionEvents &SessionEvents::shared() {
  static SessionEvents events;
  return events;
}

void SessionEvents::install(Subscribers subscribers) { subscribers_ = std::move(subscribers); }

void SessionEvents::note(const char *event, const QString &name) const {
  if (trace_) trace_(QString::fromLatin1(event), name);
}

QCoro::Task<> SessionEvents::pushBeforeSignOut() {
  // A copy: the steps wait, and the set may be installed anew meanwhile.
  const std::vector<BeforeSignOut> steps = subscribers_.beforeSignOut;
  for (const BeforeSignOut &step : steps) {
    note("before sign-out", step.name);
    co_await step.run();
  }
}

void SessionEvents::signedOut(const std::optional<QString> &oldUserId) {
  for (const SignedOut &step : subscribers_.signedOut) {
    note("signed out", step.name);
    step.run(oldUserId);
  }
}

void SessionEvents::signedIn(const QString &userId) {
  for (const SignedIn &step : subscribers_.signedIn) {
    note("signed in", step.name);
    step.run(userId);
  }
}

}  // namespace vantry
