/*
 * Builds a form of one or two switches with a Done button. Each switch writes through its binding,
 * so Done only closes the sheet and undoes nothing, although it sits in the cancellation place.
 */
#include "ShingleSettingsSheet.h"

#include "ShinglesKit/src/ShinglesStyle.h"

#include "platform/ui/Button.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Toggle.h"

namespace shingles {

ui::View ShingleSettingsSheet::body(ui::Context &ctx) const {
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  ui::Views rows;
  // Without a session to attach, the row is left out rather than disabled, and the value behind
  // its binding is not touched here.
  if (canAttachSession)
    rows.push_back(ui::Toggle(QStringLiteral("Attach current session"), attachSession)
                       .accessibilityIdentifier(QStringLiteral("shingle-settings-attach-session")));
  rows.push_back(ui::Toggle(QStringLiteral("Add to queue (don't work on it yet)"), queueOnly)
                     .accessibilityIdentifier(QStringLiteral("shingle-settings-queue-only")));
  return shinglesThemed(ui::NavigationStack(
      ui::Form(std::move(rows))
          .navigationTitle(QStringLiteral("Shingle Settings"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                    ui::Button(QStringLiteral("Done"), [dismiss] { dismiss(); })
                                        .accessibilityIdentifier(QStringLiteral("shingle-settings-done"))}})));
}

}  // namespace shingles
