#include "NetworkFilterView.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View NetworkFilterView::body() const {
  // Blocked and allowed sites, categories and status, once the list editor is built.
  platform::notBuiltYet("NetworkFilterView::body");
  return ui::EmptyView();
}

}  // namespace vantry
