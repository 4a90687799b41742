// The tool's capsule buttons and the modifiers that put its palette on whole
// screens, bars, list rows, headers and icons. Every Shingles screen and sheet
// carries `shinglesThemed` at its root.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>

namespace shingles {

class ShinglesButtonStyle final : public ui::ButtonStyle {
 public:
  enum class Kind { primary, secondary };
  explicit ShinglesButtonStyle(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  // Callout type in a pill: primary white on blue, secondary text on the raised
  // surface inside a hairline; at 0.4 when disabled, 0.97 while pressed.
  ui::View makeBody(const ui::ButtonStyleConfiguration &configuration) const override;

 private:
  Kind kind_;
};

ui::View shinglesPrimaryButton(ui::View view);
ui::View shinglesSecondaryButton(ui::View view);

// The tool's colour scheme and tint at the root of a screen or sheet.
ui::View shinglesThemed(ui::View view);
// The scheme and tint for a subtree only.
ui::View shinglesLocalTheme(ui::View view);
// A bar's surface reaching under the safe areas, with a hairline along `hairline` (bottom bars pass top).
ui::View shinglesBarBackground(ui::View view, ui::Alignment hairline);
// Lists and forms draw no content background of their own here, so the screen's shows.
ui::View shinglesHiddenScrollBackground(ui::View view);
// A list row on the surface colour; give it as the row itself.
ui::View shinglesListRow(ui::View row);
ui::View shinglesSectionHeader(ui::View view);
ui::View shinglesIconStyle(ui::View view);
ui::View shinglesOverlayIcon(ui::View view);
ui::View shinglesScreenStyle(ui::View view);
// Fills its container over the background gradient.
ui::View shinglesFullBackground(ui::View view);
ui::View shinglesLineSpacing(ui::View view);
// A sheet's root: the background gradient under everything.
ui::View shinglesSheetBackground(ui::View view);

// How the banner's bottom panel closes: a tap on its scrim or Escape clears the
// flag, and the flag turning false runs the banner's dismissal once.
struct ShinglesPanelActions {
  ui::Binding<bool> isPresented;
  std::function<void()> onDismiss;
  void scrimTapped() const;
  void exitCommand() const;
  void presentedChanged(bool now) const;
};

}  // namespace shingles
