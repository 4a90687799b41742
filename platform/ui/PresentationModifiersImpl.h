// Inline definitions of PresentationModifiers (included by View.h).
#pragma once

namespace ui {

// The sheet holds no presented flag of its own: two closures copy the binding, one reading it to
// decide visibility and one writing false to close, so the caller's state stays the single source.
// Kind 0 matches the position of sheet in PresentationSpec::Kind. The content function is handed
// on uncalled.
template <class Self>
View PresentationModifiers<Self>::sheet(Binding<bool> isPresented, std::function<View()> content,
                                        std::function<void()> onDismiss) const {
  return detail::makeContentPresentation(View(self_()), 0, [isPresented] { return isPresented.get(); },
                                         [isPresented] { isPresented.set(false); }, std::move(content),
                                         std::move(onDismiss), -1, false);
}
// Presence of an item stands in for the flag: a set optional presents and writing nullopt closes.
// Swapping one item for another keeps has_value() true, so the sheet still counts as presented.
// Whatever content returns must convert to View.
template <class Self>
template <class T, class F>
View PresentationModifiers<Self>::sheet(Binding<std::optional<T>> item, F content,
                                        std::function<void()> onDismiss) const {
  // The sheet shows the item it was opened with, even while the binding clears.
  return detail::makeContentPresentation(
      View(self_()), 0, [item] { return item.get().has_value(); }, [item] { item.set(std::nullopt); },
      [item, content] {
        // Reading the binding once into a local makes the check and the dereference see the same
        // value; an empty optional gives an empty view instead of calling content.
        const std::optional<T> v = item.get();
        return v ? View(content(*v)) : View();
      },
      std::move(onDismiss), -1, false);
}
// Differs from the Boolean sheet only in kind 1.
template <class Self>
View PresentationModifiers<Self>::fullScreenCover(Binding<bool> isPresented, std::function<View()> content,
                                                  std::function<void()> onDismiss) const {
  return detail::makeContentPresentation(View(self_()), 1, [isPresented] { return isPresented.get(); },
                                         [isPresented] { isPresented.set(false); }, std::move(content),
                                         std::move(onDismiss), -1, false);
}
// There is no onDismiss parameter here, so an empty function is passed; closing shows up only as
// the binding turning false.
template <class Self>
View PresentationModifiers<Self>::popover(Binding<bool> isPresented, std::function<View()> content) const {
  return detail::makeContentPresentation(View(self_()), 6, [isPresented] { return isPresented.get(); },
                                         [isPresented] { isPresented.set(false); }, std::move(content), {}, -1, false);
}
// The one content presentation whose scrim opacity and tap behaviour come from the caller; the
// others pass -1 and false. Kind 5 must stay in step with the list beside makeContentPresentation.
template <class Self>
View PresentationModifiers<Self>::fullWindowOverlay(Binding<bool> isPresented, std::function<View()> content,
                                                    double scrimOpacity, bool dismissOnScrimTap) const {
  return detail::makeContentPresentation(View(self_()), 5, [isPresented] { return isPresented.get(); },
                                         [isPresented] { isPresented.set(false); }, std::move(content), {},
                                         scrimOpacity, dismissOnScrimTap);
}
// Shares makeAlertPresentation with confirmationDialog. The false selects an alert, and the final
// true keeps its title visible, as callers get no choice here.
template <class Self>
View PresentationModifiers<Self>::alert(const QString &title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                                        std::optional<QString> message) const {
  return detail::makeAlertPresentation(View(self_()), false, title, [isPresented] { return isPresented.get(); },
                                       [isPresented] { isPresented.set(false); }, std::move(buttons), std::move(message),
                                       true);
}
template <class Self>
View PresentationModifiers<Self>::confirmationDialog(const QString &title, Binding<bool> isPresented,
                                                     std::vector<AlertButton> buttons, std::optional<QString> message,
                                                     bool titleVisible) const {
  return detail::makeAlertPresentation(View(self_()), true, title, [isPresented] { return isPresented.get(); },
                                       [isPresented] { isPresented.set(false); }, std::move(buttons), std::move(message),
                                       titleVisible);
}
// Takes no binding, unlike the presentations above, so callers can neither open nor observe the
// menu through state.
template <class Self>
View PresentationModifiers<Self>::contextMenu(std::vector<View> items) const {
  return detail::makeContextMenu(View(self_()), std::move(items));
}
template <class Self>
View PresentationModifiers<Self>::presentationDetents(std::vector<PresentationDetent> detents) const {
  return detail::makeDetents(View(self_()), std::move(detents));
}
template <class Self>
View PresentationModifiers<Self>::interactiveDismissDisabled(bool disabled) const {
  return detail::makeInteractiveDismissDisabled(View(self_()), disabled);
}

}  // namespace ui
