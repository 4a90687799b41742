#include "NavigationLink.h"

#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Gesture.h"
#include "platform/ui/Navigation.h"

namespace vantry {

ui::View NavigationLink::body() const {
  const ui::View page = VTPushedPageChrome(destination ? destination() : ui::View());
  // The empty tap runs alongside the link's own handling and masks nothing.
  const std::function<ui::View()> makePage = [page] { return page; };
  return ui::NavigationLink(makePage, label).simultaneousGesture(ui::TapGesture().onEnded([] {}));
}

}  // namespace vantry
