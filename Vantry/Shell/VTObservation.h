// Lets a view observe a service: observe(ctx, service) subscribes the view's
// host, so every change the service publishes schedules one rebuild. Services
// and screens share one observation system (platform::ObservableObject), so
// this is ctx.observe; reading a published field in a body subscribes as well.
#pragma once

#include "platform/ui/Context.h"

namespace vantry {

template <class O>
O &observe(ui::Context &ctx, O &object) {
  return ctx.observe(object);
}

}  // namespace vantry
