/*
 * Bridges a browser round trip to a coroutine. run() puts a new flow in the one static slot, and
 * start() opens the page, arms the timer and suspends. A callback link, a cancel, the timeout, a
 * newer run() or the destructor then ends it through finish(), where the first result wins. The
 * waiter is resumed from the main loop, after which run() empties the slot and returns the result.
 */
#include "AuthWebFlow.h"

#include "Account/AuthLinkCallback.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/system/OpenUrl.h"

namespace vantry {
namespace auth_web_flow_detail {

constexpr int kDefaultTimeoutMs = 10 * 60 * 1000;
// Zero or less means no override, because timeoutMs() tests for > 0.
int timeoutOverrideMs = 0;

std::unique_ptr<AuthWebFlow> &currentFlow() {
  static std::unique_ptr<AuthWebFlow> flow;
  return flow;
}

platform::Error signInError(const QString &sentence) { return {QStringLiteral("Auth"), 400, sentence}; }

}  // namespace auth_web_flow_detail

platform::Error cancellationError() {
  return {QStringLiteral("CancellationError"), -999, QStringLiteral("The sign-in was cancelled.")};
}

bool isCancellation(const platform::Error &error) { return error.domain == QLatin1String("CancellationError"); }

// Held through shared_ptr by the flow, the suspended coroutine and the queued resume, so the
// result can still be read after the flow object is destroyed.
struct AuthWebFlow::State {
  std::optional<platform::Result<QUrl>> result;
  std::coroutine_handle<> waiter;
  QTimer timer;
  QString callbackScheme;
  QString expectedState;

  struct Awaiter {
    std::shared_ptr<State> state;
    // True when the page could not be opened: finish() has then run with no waiter to resume, so
    // suspending here would wait for a resume that nobody queues.
    bool await_ready() const noexcept { return state->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    platform::Result<QUrl> await_resume() const { return *state->result; }
  };
};

AuthWebFlow::AuthWebFlow() : state_(std::make_shared<State>()) { state_->timer.setSingleShot(true); }

AuthWebFlow::~AuthWebFlow() {
  // A flow dropped while someone waits ends as cancelled.
  if (!state_->result) finish(cancellationError());
}

int AuthWebFlow::timeoutMs() {
  return auth_web_flow_detail::timeoutOverrideMs > 0 ? auth_web_flow_detail::timeoutOverrideMs
                                                     : auth_web_flow_detail::kDefaultTimeoutMs;
}

void AuthWebFlow::setTimeoutMsForTesting(int ms) { auth_web_flow_detail::timeoutOverrideMs = ms; }

AuthWebFlow *AuthWebFlow::current() { return auth_web_flow_detail::currentFlow().get(); }

void AuthWebFlow::finish(platform::Result<QUrl> result) {
  // A late outcome is dropped: a link that arrives after the timeout does not replace the timeout
  // error.
  if (state_->result) return;
  state_->result = std::move(result);
  state_->timer.stop();
  // Taking the handle out of the state means it is queued for resumption once at most.
  if (std::coroutine_handle<> h = std::exchange(state_->waiter, nullptr)) {
    // Resume from the event loop, never from inside the caller (a timer slot or
    // the link router), so the flow may be released as the waiter goes on.
    std::shared_ptr<State> keep = state_;
    platform::onMain([keep, h] { h.resume(); });
  }
}

AuthWebFlow::Delivery AuthWebFlow::deliver(const QUrl &callback) {
  AuthWebFlow *flow = current();
  // A finished flow stays in the slot until its queued resume runs, so a stored result counts as
  // no running flow.
  if (!flow || flow->state_->result) return Delivery::notForFlow;
  if (callback.scheme().compare(flow->state_->callbackScheme, Qt::CaseInsensitive) != 0) return Delivery::notForFlow;
  // An empty expectedState switches this check off, and the scheme alone then decides.
  if (!flow->state_->expectedState.isEmpty() && AuthLinkCallback::stateOf(callback) != flow->state_->expectedState) {
    platform::logWarning(QStringLiteral("a callback link without this sign-in's state did not reach it"));
    return Delivery::notForFlow;
  }
  const std::optional<AuthLinkCallback::Outcome> outcome = AuthLinkCallback::parse(callback);
  if (!outcome || !(std::holds_alternative<AuthLinkCallback::Code>(*outcome) ||
                    std::holds_alternative<AuthLinkCallback::Failure>(*outcome))) {
    platform::logWarning(QStringLiteral(
        "ignored a callback link with this sign-in's state but neither a code nor an error; the sign-in keeps waiting"));
    return Delivery::ignored;
  }
  flow->finish(callback);
  return Delivery::taken;
}

bool AuthWebFlow::cancelCurrent() {
  AuthWebFlow *flow = current();
  if (!flow || flow->state_->result) return false;
  flow->finish(cancellationError());
  return true;
}

QCoro::Task<platform::Result<QUrl>> AuthWebFlow::run(QUrl url, QString callbackScheme, QString expectedState) {
  std::unique_ptr<AuthWebFlow> &slot = auth_web_flow_detail::currentFlow();
  // The old waiter gets its cancellation through the main loop, so it resumes after the slot has
  // been given to the new flow.
  if (slot) slot->finish(cancellationError());  // only one flow at a time
  slot.reset(new AuthWebFlow());
  AuthWebFlow *flow = slot.get();
  const platform::Result<QUrl> result = co_await flow->start(std::move(url), std::move(callbackScheme), std::move(expectedState));
  // By now the slot may hold a later run()'s flow, which must stay there.
  if (auth_web_flow_detail::currentFlow().get() == flow) auth_web_flow_detail::currentFlow().reset();
  co_return result;
}

QCoro::Task<platform::Result<QUrl>> AuthWebFlow::start(QUrl url, QString callbackScheme, QString expectedState) {
  // This local copy keeps the state alive across the await; the flow itself may be gone on
  // resumption, so nothing after the await touches `this`.
  std::shared_ptr<State> state = state_;
  state->callbackScheme = callbackScheme;
  state->expectedState = expectedState;
  if (!platform::openUrl(url)) {
    finish(auth_web_flow_detail::signInError(QStringLiteral("Couldn't open the sign-in page.")));
  } else {
    // The lambda holds a bare `this`; finish() stops the timer, and the destructor calls finish()
    // on an unsettled flow, so the timer does not outlast the flow while armed.
    QObject::connect(&state->timer, &QTimer::timeout, &state->timer, [this] {
      platform::logInfo(QStringLiteral("the web sign-in timed out"));
      finish(auth_web_flow_detail::signInError(QStringLiteral("That sign-in didn't finish. Try again.")));
    });
    state->timer.start(timeoutMs());
  }
  // A named awaiter: GCC 12 mishandles braced temporaries inside coroutines.
  State::Awaiter waiting;
  waiting.state = state;
  co_return co_await waiting;
}

}  // namespace vantry
