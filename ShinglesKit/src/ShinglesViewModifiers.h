// Presentation pieces of the QA tool's shell.
#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>

namespace shingles {

// A sheet drawn inside the window: a dimmed backdrop over everything and the
// content docked at the bottom, sliding in from the bottom edge. A tap on the
// backdrop or Escape closes it; `onDismiss` runs each time `isPresented`
// turns false, whoever turned it.
ui::View shinglesOverlaySheet(ui::View view, ui::Binding<bool> isPresented, std::function<void()> onDismiss,
                              std::function<ui::View()> content);

}  // namespace shingles
