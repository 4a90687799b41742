// Presentation modifiers: sheets, covers, full-window overlays, alerts,
// confirmation dialogs and context menus, each driven by a binding.
#pragma once

#include "platform/ui/PresentationTypes.h"
#include "platform/ui/State.h"

#include <functional>
#include <optional>
#include <vector>

namespace ui {

class View;

namespace detail {
// kind: 0 sheet, 1 cover, 5 overlay, 6 popover.
View makeContentPresentation(View content, int kind, std::function<bool()> isPresented, std::function<void()> dismiss,
                             std::function<View()> make, std::function<void()> onDismiss, double scrimOpacity,
                             bool dismissOnScrimTap);
View makeAlertPresentation(View content, bool dialog, QString title, std::function<bool()> isPresented,
                           std::function<void()> dismiss, std::vector<AlertButton> buttons,
                           std::optional<QString> message, bool titleVisible);
View makeContextMenu(View content, std::vector<View> items);
View makeDetents(View content, std::vector<PresentationDetent> detents);
View makeInteractiveDismissDisabled(View content, bool disabled);
}  // namespace detail

template <class Self>
class PresentationModifiers {
 public:
  View sheet(Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss = {}) const;
  template <class T, class F>
  View sheet(Binding<std::optional<T>> item, F content, std::function<void()> onDismiss = {}) const;
  View fullScreenCover(Binding<bool> isPresented, std::function<View()> content,
                       std::function<void()> onDismiss = {}) const;
  // The content over the whole window above a black scrim of the given opacity.
  View fullWindowOverlay(Binding<bool> isPresented, std::function<View()> content, double scrimOpacity = 0.3,
                         bool dismissOnScrimTap = false) const;
  View alert(const QString &title, Binding<bool> isPresented, std::vector<AlertButton> buttons = {},
             std::optional<QString> message = std::nullopt) const;
  View confirmationDialog(const QString &title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                          std::optional<QString> message = std::nullopt, bool titleVisible = true) const;
  // A small panel of content next to the view (below it, or above when there is no room).
  View popover(Binding<bool> isPresented, std::function<View()> content) const;
  // A menu of items (buttons, dividers) that opens with a secondary click.
  View contextMenu(std::vector<View> items) const;
  // Inside a sheet: the sizes it may take, and whether the user may close it.
  View presentationDetents(std::vector<PresentationDetent> detents) const;
  View interactiveDismissDisabled(bool disabled = true) const;

 private:
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
