/*
 * Builds a bottom-docked sheet over a view while a binding is true. The binding is read once per
 * call to decide whether the sheet exists, and backdrop taps, the exit command and changes of the
 * flag all go to one ShinglesPanelActions, which holds the binding and the dismiss callback.
 */
#include "ShinglesViewModifiers.h"

#include "ShinglesStyle.h"
#include "ShinglesTheme.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Component.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Transition.h"


namespace shingles {

namespace {
constexpr double kBackdropOpacity = 0.28;
constexpr double kSlide = 0.2;
}  // namespace

ui::View shinglesOverlaySheet(ui::View view, ui::Binding<bool> isPresented, std::function<void()> onDismiss,
                              std::function<ui::View()> content) {
  const bool shown = isPresented.get();
  // onDismiss is moved in here and must not be used below; each closure keeps its own copy of
  // actions.
  const ShinglesPanelActions actions{isPresented, std::move(onDismiss)};
  ui::View sheet = ui::EmptyView();
  if (shown) {
    const auto scrimTapped = [actions] { actions.scrimTapped(); };
    const auto exitCommand = [actions] { actions.exitCommand(); };
    sheet = ui::ZStack(ui::Alignment::bottom(),
                       {ui::Rectangle()
                            .fill(ShinglesTheme::shadowColor().opacity(kBackdropOpacity))
                            .ignoresSafeArea()
                            .contentShape(ui::Rectangle())
                            .onTapGesture(scrimTapped)
                            .accessibilityIdentifier(QStringLiteral("shingles-overlay-backdrop")),
                        content ? content() : ui::View(ui::EmptyView()),
                        // Escape (the exit command) closes it like a tap on the backdrop.
                        ui::Button(QString(), exitCommand)
                            .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                            .frame(0, 0)
                            .opacity(0)
                            .accessibilityHidden()})
                .transition(ui::Transition::move(ui::Edge::bottom).combined(ui::Transition::fade()));
  }
  // These modifiers stay attached while EmptyView stands in for the sheet. So the transition can
  // run on removal too, and presentedChanged also hears a flag changed from outside.
  return view.overlay(sheet)
      .animation(ui::Animation::easeOut(kSlide), shown)
      .onChange(shown, [actions](const bool &, const bool &now) { actions.presentedChanged(now); });
}

}  // namespace shingles
