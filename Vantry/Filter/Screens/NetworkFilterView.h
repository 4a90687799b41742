// The network filter page: the filter's state and sync with the daemon, the
// switch, today's coverage, and one level down the filter's lists; the
// edit-delay padlock and the banner of changes waiting out the delay. Shown
// inside a navigation stack (it pushes pages of its own).
#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace vantry {

class NetworkFilterPageModel;

struct NetworkFilterView : ui::Component<NetworkFilterView> {
  // Tests hand in a model; the page makes its own otherwise.
  std::shared_ptr<NetworkFilterPageModel> model;

  static constexpr double catalogLogoSize = 36;

  // The page without its tasks and reactions (what a render shows).
  struct Content : ui::Component<Content> {
    std::shared_ptr<NetworkFilterPageModel> model;
    ui::View body(ui::Context &ctx) const;
  };

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
