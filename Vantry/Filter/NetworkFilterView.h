// The network filter page. So far only its name: the page comes with the
// filter list editor.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

struct NetworkFilterView : ui::Component<NetworkFilterView> {
  ui::View body() const;
};

}  // namespace vantry
