#include "ShinglesViewModifiers.h"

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
  ui::View sheet = ui::EmptyView();
  if (shown) {
    const auto close = [isPresented] { isPresented.set(false); };
    sheet = ui::ZStack(ui::Alignment::bottom(),
                       {ui::Rectangle()
                            .fill(ShinglesTheme::shadowColor().opacity(kBackdropOpacity))
                            .ignoresSafeArea()
                            .contentShape(ui::Rectangle())
                            .onTapGesture(close)
                            .accessibilityIdentifier(QStringLiteral("shingles-overlay-backdrop")),
                        content ? content() : ui::View(ui::EmptyView()),
                        // Escape (the exit command) closes it like a tap on the backdrop.
                        ui::Button(QString(), close)
                            .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                            .frame(0, 0)
                            .opacity(0)
                            .accessibilityHidden()})
                .transition(ui::Transition::move(ui::Edge::bottom).combined(ui::Transition::fade()));
  }
  return view.overlay(sheet)
      .animation(ui::Animation::easeOut(kSlide), shown)
      .onChange(shown, [onDismiss](const bool &, const bool &now) {
        if (!now && onDismiss) onDismiss();
      });
}

}  // namespace shingles
