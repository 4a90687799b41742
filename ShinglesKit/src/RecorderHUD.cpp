/*
 * Builds the recorder panel from top to bottom: an optional warning, a row with the duration laid
 * over the controls, and the Send button. It only reads its members; taps leave through the
 * callbacks and the screenshot binding. A control whose callback or binding is absent is left out,
 * while Send is drawn in every case and merely disabled.
 */
#include "RecorderHUD.h"

#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace shingles {

namespace {

// The id is an identifier and not a spoken label, so a caller that needs a label or value adds it
// to the returned view.
ui::View iconButton(const QString &symbol, const ui::Color &color, std::function<void()> action, const QString &id) {
  return ui::View(ui::Button(std::move(action),
                             ui::View(ui::Image::system(symbol)).font(ui::Font::title3()).foregroundStyle(color)))
      .buttonStyle(ui::PlainButtonStyle())
      .accessibilityIdentifier(id);
}

}  // namespace

ui::View RecorderHUD::body() const {
  const ShinglesTheme &theme = ShinglesTheme::current();

  ui::Views stack;
  if (warning) {
    // The text is fixed in height only, so a long warning wraps within the card's width, and the
    // closing spacer keeps it at the leading edge.
    stack.push_back(
        ui::View(ui::HStack(ui::VerticalAlignment::top(), 8.0,
                            {ui::View(ui::Image::system(QStringLiteral("exclamationmark.triangle.fill")))
                                 .foregroundStyle(theme.warning),
                             ui::View(ui::Text(*warning)).font(ui::Font::footnote()).fixedSize(false, true),
                             ui::Spacer(0.0)}))
            .padding(ui::EdgeInsets(10, 12, 10, 12))
            .background(theme.warning.opacity(0.12), ui::AnyShape(ui::RoundedRectangle(10)))
            .accessibilityIdentifier(QStringLiteral("recorder-hud-warning")));
  }

  ui::Views controls;
  if (onSwitchToTyping)
    controls.push_back(iconButton(QStringLiteral("bubble.left.and.bubble.right"), theme.textPrimary, onSwitchToTyping,
                                  QStringLiteral("recorder-hud-typing")));
  // Added even without the typing button, so the buttons after it stay at the trailing edge.
  controls.push_back(ui::Spacer());
  if (includeScreenshot) {
    const ui::Binding<bool> on = *includeScreenshot;
    // Read once so that colour and spoken value agree. The tap reads the binding again and flips
    // the value of that moment; it captures a copy because it runs after body has returned.
    const bool value = on.get();
    controls.push_back(iconButton(QStringLiteral("camera.viewfinder"), value ? theme.accent : theme.icon.opacity(0.45),
                                  [on] { on.set(!on.get()); }, QStringLiteral("recorder-hud-screenshot"))
                           .accessibilityLabel(QStringLiteral("Include a screenshot of the current screen"))
                           .accessibilityValue(value ? QStringLiteral("On") : QStringLiteral("Off")));
  }
  if (onSettings)
    controls.push_back(iconButton(QStringLiteral("gearshape"), theme.textPrimary, onSettings,
                                  QStringLiteral("recorder-hud-settings")));

  // Monospaced digits keep the text from shifting sideways as the time counts up.
  const ui::View durationRow =
      ui::HStack(ui::VerticalAlignment::center(), 10.0,
                 {ui::View(ui::Circle().fill(theme.danger)).frame(12, 12),
                  ui::View(ui::Text(duration))
                      .font(ui::Font::system(metrics.durationFontSize, ui::Font::Weight::light, ui::Font::Design::monospaced))
                      .accessibilityIdentifier(QStringLiteral("recorder-hud-duration"))});
  // Layering keeps the duration centred on the full width however many buttons stand on either
  // side; in one shared row, uneven buttons would push it off centre.
  stack.push_back(ui::ZStack(ui::Alignment::center(),
                             {durationRow, ui::HStack(ui::VerticalAlignment::center(), 16.0, std::move(controls))}));

  // The disabled look changes only the fill and the shadow's opacity, so the button keeps its size
  // when sendDisabled flips.
  const ui::View sendLabel =
      ui::View(ui::HStack(ui::VerticalAlignment::center(), 6.0,
                          {ui::Image::system(QStringLiteral("stop.circle.fill")), ui::Text(QStringLiteral("Send"))}))
          .font(ui::Font::subheadline().bold())
          .foregroundStyle(theme.onAccent)
          .padding(ui::Edges::vertical(), metrics.sendVerticalPadding)
          .frameMaxWidth()
          .background(sendDisabled ? theme.neutral : theme.accentFill, ui::AnyShape(ui::Capsule()))
          .shadow(theme.shadow.opacity(sendDisabled ? 0.0 : 0.22), 6, 0, 3);
  // The label only looks disabled; this modifier is what blocks the tap.
  stack.push_back(ui::View(ui::Button(onSend, sendLabel))
                      .buttonStyle(ui::PlainButtonStyle())
                      .disabled(sendDisabled)
                      .accessibilityIdentifier(QStringLiteral("recorder-hud-send")));

  return ui::View(ui::VStack(ui::HorizontalAlignment::center(), metrics.stackSpacing, std::move(stack))).frameMaxWidth();
}

}  // namespace shingles
