// Chrome of pages pushed onto a navigation stack: the page learns it is
// pushed (isPushedPage), the platform's back button is hidden, and the kit's
// back button takes its place in the navigation bar when one shows over the
// page, else floats in the top-leading corner on a backing that reads over
// any page; a page that shows one itself (a page bar reports that through
// VTPageOwnsBackKey) gets neither.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

// True inside every page that carries the pushed-page chrome.
struct VTPushedPageKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};

// True when something in the page shows its own back button or hides the system one.
struct VTPageOwnsBackKey {
  using Value = bool;
  static Value defaultValue() { return false; }
  static void reduce(Value &value, const Value &next) {
    if (!value) value = next;
  }
};

struct VTPushedPageChrome : ui::Component<VTPushedPageChrome> {
  explicit VTPushedPageChrome(ui::View content) : content(std::move(content)) {}

  ui::View content;

  static constexpr double floatingBackSpace = 40;

  ui::View body(ui::Context &ctx) const;
};

// `view` with a page pushed while `isPresented` holds; the page gets fresh chrome.
ui::View pushedPageDestination(ui::View view, ui::Binding<bool> isPresented, std::function<ui::View()> destination);

}  // namespace vantry
