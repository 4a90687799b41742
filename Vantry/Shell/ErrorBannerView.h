// The newest errors of the global error store as rounded cards at the bottom
// of the main window. A card closes early with its close button; a tap on it
// opens a sheet with the whole record and a Copy button for its report.
//
// The banner and its cards read the store from the environment: the root
// content sets GlobalErrorStoreKey to the shared store (without it they fall
// back to the shared store and log once).
#pragma once

#include "Shell/AppError.h"

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

class GlobalErrorStore;

struct GlobalErrorStoreKey {
  using Value = GlobalErrorStore *;
  static Value defaultValue() { return nullptr; }
};

// Colour and symbol of a severity, shared by the card and the sheet.
struct ErrorSeverityStyle {
  ui::Color color;
  QString symbol;
  static ErrorSeverityStyle of(ErrorSeverity severity);
};

struct ErrorBannerView : ui::Component<ErrorBannerView> {
  static constexpr int visibleCount = 3;
  ui::View body(ui::Context &ctx) const;
};

struct ErrorBannerItem : ui::Component<ErrorBannerItem> {
  explicit ErrorBannerItem(AppError error) : error(std::move(error)) {}
  AppError error;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
