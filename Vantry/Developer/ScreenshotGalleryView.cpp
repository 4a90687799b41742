/*
 * Builds the screenshot gallery sheet and the log sheet. The gallery draws no images: it looks at
 * whether the store holds any, picks one of two placeholder messages to match, and adds a second
 * toolbar button when there are some. The log sheet joins its items into one scrollable text. The
 * process-wide store is also defined here.
 */
#include "ScreenshotGalleryView.h"

#include "QAScreenshotStore.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

QAScreenshotStore &QAScreenshotStore::shared() {
  static QAScreenshotStore store;
  return store;
}

ui::View ScreenshotGalleryView::body(ui::Context &ctx) const {
  QAScreenshotStore &s = store ? *store : QAScreenshotStore::shared();
  // Subscribes this view to the store, so the publishChange() in setScreenshots() can rebuild it
  // and switch between the two messages.
  ctx.observe(s);
  const bool empty = s.screenshots().empty();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  // The dismiss action is captured by value because the button runs it after body() has returned.
  std::vector<ui::ToolbarItem> toolbar{ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                                       ui::Button(QStringLiteral("Close"), [dismiss] { dismiss(); })}};
  // Saving has nothing to do here: no screenshots are captured on this platform.
  if (!empty)
    toolbar.push_back(ui::ToolbarItem{ui::ToolbarPlacement::primaryAction, ui::Button(QStringLiteral("Save All"), [] {})});
  return ui::NavigationStack(
      ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                 {empty ? ui::ContentUnavailableView(QStringLiteral("No Screenshots"), QStringLiteral("photo.on.rectangle"),
                                                     QStringLiteral("Run a UI Tour or test to capture screenshots"))
                        : ui::ContentUnavailableView(QStringLiteral("Screenshots are iOS-only"),
                                                     QStringLiteral("photo.on.rectangle"),
                                                     QStringLiteral("In-app screenshot capture is only available on iOS."))})
          .navigationTitle(QStringLiteral("Test Screenshots"))
          .toolbar(std::move(toolbar)));
}

ui::View ShareSheet::body(ui::Context &) const {
  // One Text for the joined lines, so a selection can span items; the items "a" and "b" show as
  // two lines.
  return ui::ScrollView(ui::Text(items.join(QLatin1Char('\n')))
                            .font(ui::Font::body().monospaced())
                            .textSelection(true)
                            .padding()
                            .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()}))
      .frame(ui::FrameLimits{.minWidth = 360, .minHeight = 240})
      .accessibilityIdentifier(QStringLiteral("qa-log-share"));
}

}  // namespace vantry
