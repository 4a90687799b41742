#include "ShinglesBannerView.h"

#include "platform/core/Log.h"

namespace shingles {

ui::View ShinglesBannerView::body(ui::Context &) const {
  // The banner and the screens it opens come with the QA tool's issue.
  platform::notBuiltYet("ShinglesBannerView");
  return ui::EmptyView();
}

}  // namespace shingles
