// The filter page with its tasks, alone in a window, for a screen reader to walk.
#include "Filter/NetworkFilterController.h"
#include "Filter/Screens/NetworkFilterPageModel.h"
#include "Filter/Screens/NetworkFilterView.h"
#include "Habits/Screens/NetworkFilterPageHooks.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/WindowHost.h"

#include <QGuiApplication>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  using namespace vantry;
  installNetworkFilterPageSupport();
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  saveFilterBlockSet(set, filterAppGroupDefaults());
  auto page = std::make_shared<NetworkFilterPageModel>();
  ui::WindowHost::Options o;
  o.title = QStringLiteral("Filter pages");
  o.defaultSize = QSize(430, 820);
  ui::WindowHost window(ui::NavigationStack(NetworkFilterView{{}, page}), o);
  window.show();
  return app.exec();
}
