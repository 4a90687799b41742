// Presentations above the window's content: sheets (with detents), full
// window covers, alerts, confirmation dialogs, menus and full-window
// overlays with a scrim. Each is driven by a binding and closes through the
// environment's dismiss action; the modifiers that present them are on
// every view (PresentationModifiers).
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/PresentationTypes.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

struct PresentationSpec {
  enum class Kind { sheet, fullScreenCover, alert, confirmationDialog, menu, overlay, popover };
  Kind kind = Kind::sheet;
  std::function<bool()> isPresented;
  std::function<void()> dismiss;
  std::function<View()> content;
  std::function<void()> onDismiss;
  QString title;
  bool titleVisible = true;
  std::optional<QString> message;
  std::vector<AlertButton> buttons;
  std::optional<QPointF> anchorPoint;  // menus at a point (context menus)
  double scrimOpacity = 0.3;
  bool dismissOnScrimTap = false;
};

namespace detail {
View makePresentation(View content, std::shared_ptr<const PresentationSpec> spec);
}

// A button that opens a menu of items (buttons, dividers) below itself.
class Menu final : public Component<Menu> {
 public:
  Menu(View label, std::vector<View> items) : label_(std::move(label)), items_(std::move(items)) {}
  Menu(const QString &title, std::vector<View> items);
  View body(Context &ctx) const;

 private:
  View label_;
  std::vector<View> items_;
};

}  // namespace ui
