// What the filter page needs from the layers above the filter's: the account's
// device history (backend), today's coverage figures (day history), the lock
// colour and history page (home screen), and the edit-delay padlock, page and
// banner (edit delay). The habits layer installs them before it shows the page
// (`installNetworkFilterPageSupport`); until then the page shows none of them.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"

#include "filter-model/src/FilterBlockSet.h"

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class NetworkFilterPageModel;

// One waiting list change as the banner shows it; the delay's own row is the
// edit-delay layer's.
struct FilterPendingChangeRow {
  QString id;              // the pending edit's id ("allowDomain:example.com")
  QString label;           // the site, or the service's name
  QString from;
  QString to;
  platform::Date landsAt;
  QString waiverSubject;   // "Allow example.com"
  std::function<void()> cancel;
};

struct NetworkFilterPageSupport {
  using Devices = std::vector<FilterDeviceShareStatus>;
  using Events = std::vector<FilterStatusEvent>;

  std::function<Devices(const QString &userId)> cachedDevices;
  std::function<Events(const QString &userId)> cachedHistory;
  std::function<QCoro::Task<Devices>(QString userId)> fetchDevices;  // force on
  std::function<QCoro::Task<Events>(QString userId)> fetchHistory;   // force on
  // Over the day of `now`, up to `now`.
  std::function<double(const Events &, platform::Date now, const Devices &)> dayCoverage;
  std::function<double(const Events &, platform::Date now, const Devices &)> dayOffSeconds;
  std::function<ui::Color(const Devices &, bool thisComputerOn)> lockColor;
  std::function<ui::View(QString ownerId, Devices, Events, bool liveSelfOn)> historyPage;
  std::function<ui::View(const FilterBlockSet &, std::function<void()> open)> padlock;
  std::function<ui::View(const FilterBlockSet &, std::function<void(double)> onSet, std::function<void()> onKeep)>
      delayPage;
  std::function<ui::View(const FilterBlockSet &, std::vector<FilterPendingChangeRow> rows, std::function<void()> cancelDelay)>
      banner;

  static void install(NetworkFilterPageSupport support);
  static const NetworkFilterPageSupport &current();
};

}  // namespace vantry
