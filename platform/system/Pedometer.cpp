#include "Pedometer.h"

#include "platform/core/Log.h"

namespace platform {
namespace pedometer_detail {

// No motion coprocessor on a desktop: nothing counts steps.
class AbsentPedometer : public Pedometer::Source {
 public:
  bool isStepCountingAvailable() override { return false; }
  void query(Date, Date, Pedometer::Handler handler) override {
    logOnce(QStringLiteral("pedometer.absent"), QStringLiteral("no pedometer on this computer; step counts are unavailable"));
    handler(std::nullopt, QStringLiteral("Step counting is not available on this computer."));
  }
  void startUpdates(const void *, Date, Pedometer::Handler) override {}
  void stopUpdates(const void *) override {}
};

// Leaked on purpose: a pedometer held by a static object is destroyed at exit,
// possibly after a static here would be, and still tells the source it goes.
std::shared_ptr<Pedometer::Source> &source() {
  static auto *s = new std::shared_ptr<Pedometer::Source>(std::make_shared<AbsentPedometer>());
  return *s;
}

}  // namespace pedometer_detail

Pedometer::~Pedometer() { pedometer_detail::source()->stopUpdates(this); }

bool Pedometer::isStepCountingAvailable() { return pedometer_detail::source()->isStepCountingAvailable(); }

void Pedometer::queryPedometerData(Date from, Date to, Handler handler) {
  pedometer_detail::source()->query(from, to, std::move(handler));
}

void Pedometer::startPedometerUpdates(Date from, Handler handler) {
  pedometer_detail::source()->startUpdates(this, from, std::move(handler));
}

void Pedometer::stopPedometerUpdates() { pedometer_detail::source()->stopUpdates(this); }

void Pedometer::setSourceForTesting(std::shared_ptr<Source> s) {
  pedometer_detail::source() = s ? std::move(s) : std::make_shared<pedometer_detail::AbsentPedometer>();
}

}  // namespace platform
