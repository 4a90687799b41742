#include "platform/ui/ForEach.h"

#include "platform/ui/Builder.h"

namespace ui {

void ForEach::expand(std::vector<ExpandedChild> &out, Identity base) const {
  const int n = source_->count();
  for (int i = 0; i < n; ++i) {
    AnyHashable key = source_->key(i);
    const Identity slot = elementSlot(base, key);
    const size_t before = out.size();
    Builder::expandOne(source_->view(i), slot, out);
    // The element's key names its first view (what scrollTo and positions find).
    if (out.size() > before && !out[before].key.hasValue()) out[before].key = key;
  }
}

}  // namespace ui
