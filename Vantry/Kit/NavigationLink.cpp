#include "NavigationLink.h"

#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Gesture.h"
#include "platform/ui/Navigation.h"

#include <memory>
#include <optional>

namespace vantry {

ui::View NavigationLink::body() const {
  // The page is made when the link is first followed, not each time its row
  // is built (a day's timeline builds a hundred links); once made, it stays
  // as it was then, as a page made with the row did.
  auto made = std::make_shared<std::optional<ui::View>>();
  std::function<ui::View()> makePage = [destination = destination, made] {
    if (!*made) *made = ui::View(VTPushedPageChrome(destination ? destination() : ui::View()));
    return **made;
  };
  // The empty tap runs alongside the link's own handling and masks nothing.
  return ui::NavigationLink(std::move(makePage), label).simultaneousGesture(ui::TapGesture().onEnded([] {}));
}

}  // namespace vantry
