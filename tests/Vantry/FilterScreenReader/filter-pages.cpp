// The filter page as the habit's page opens it, alone in a window, for a screen reader to walk.
#include "Filter/NetworkFilterController.h"
#include "Habits/Screens/HabitDetailView.h"
#include "Habits/Screens/NetworkFilterPageHooks.h"
#include "Kit/NavigationLink.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include <QGuiApplication>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  using namespace vantry;
  // Runs after the application object exists and before any view is made, so the hooks are in
  // place when the habit page is opened.
  installNetworkFilterPageSupport();
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  // The set is stored before the window is built, so the page cannot be drawn ahead of it.
  saveFilterBlockSet(set, filterAppGroupDefaults());
  UserHabit tech;
  tech.id = QUuid::createUuid();
  tech.templateName = QStringLiteral("Vadezav Urer Ide");
  ui::WindowHost::Options o;
  o.title = QStringLiteral("Filter pages");
  o.defaultSize = QSize(430, 820);
  // The link's closure holds its own copy of the habit and makes the page from it when called.
  ui::WindowHost window(ui::NavigationStack(NavigationLink([tech] { return ui::View(HabitDetailView{{}, tech.id, tech, false}); },
                                                           ui::Text(QStringLiteral("Open the filter")))),
                        o);
  window.show();
  return app.exec();
}
