// The gallery of test-run screenshots, and the sheet that shows the QA log for copying.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QStringList>

namespace vantry {

class QAScreenshotStore;

struct ScreenshotGalleryView : ui::Component<ScreenshotGalleryView> {
  QAScreenshotStore *store = nullptr;  // the shared store when none
  ui::View body(ui::Context &ctx) const;
};

// Each item on its own line, selectable, monospaced.
struct ShareSheet : ui::Component<ShareSheet> {
  QStringList items;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
