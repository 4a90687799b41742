// The control block shown while a voice note records: the running duration
// with a red dot, small icon controls (switch to typing, include a screenshot,
// settings), an optional warning above and a wide "Send" below. A pure view:
// its owner passes every value and action and re-creates it when they change.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>

namespace shingles {

struct RecorderHUD : ui::Component<RecorderHUD> {
  // Layout sizes in points; the owner passes all three.
  struct Metrics {
    double stackSpacing;
    double durationFontSize;
    double sendVerticalPadding;
  };

  QString duration;
  std::function<void()> onSwitchToTyping;  // the typing button shows when set
  std::function<void()> onSettings;        // the settings button shows when set
  std::optional<ui::Binding<bool>> includeScreenshot;  // the screenshot switch shows when set
  std::function<void()> onSend;
  bool sendDisabled = false;
  std::optional<QString> warning;
  Metrics metrics;

  ui::View body() const;
};

}  // namespace shingles
