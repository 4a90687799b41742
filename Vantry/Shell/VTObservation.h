// Lets a view observe a service. Services publish through
// platform::ObservableObject; the UI host listens to ui::ObservableObject. A
// view calls observe(ctx, service) at the top of its body (like ctx.state, the
// same calls in the same order on every pass); from then on every change the
// service publishes schedules one rebuild of the view's host, for as long as
// the view's identity lives. Services live until the process ends, so the
// subscription never outlives its service outside tests that reset services
// while a host still shows them.
#pragma once

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/Observable.h"

namespace vantry {

namespace observation_detail {
class Bridge final : public ui::ObservableObject {
 public:
  Bridge() = default;
  ~Bridge() override { detach(); }
  void attach(const platform::ObservableObject &object) {
    if (object_ == &object) return;
    detach();
    object_ = &object;
    token_ = object.subscribe([this] { publishChange(); });
  }

 private:
  void detach() {
    if (object_) object_->unsubscribe(token_);
    object_ = nullptr;
  }
  const platform::ObservableObject *object_ = nullptr;
  platform::ObservableObject::Token token_ = 0;
};
}  // namespace observation_detail

template <class O>
O &observe(ui::Context &ctx, O &object) {
  auto bridge = ctx.stateObject<observation_detail::Bridge>([] { return new observation_detail::Bridge(); });
  bridge->attach(object);
  bridge->observed();
  return object;
}

}  // namespace vantry
