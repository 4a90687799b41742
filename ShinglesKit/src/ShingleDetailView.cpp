#include "ShingleDetailView.h"

#include "platform/core/Log.h"

namespace shingles {

bool ShingleDetailView::operator==(const ShingleDetailView &other) const {
  return feedbackDisabled == other.feedbackDisabled && bool(onPushVerdict) == bool(other.onPushVerdict) &&
         bool(downloadMedia) == bool(other.downloadMedia) && item == other.item;
}

ui::View ShingleDetailView::body(ui::Context &) const {
  platform::notBuiltYet("ShingleDetailView");
  return ui::EmptyView();
}

}  // namespace shingles
