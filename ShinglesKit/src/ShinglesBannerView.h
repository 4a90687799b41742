// The floating QA banner a developer account sees over the app: three glyphs
// (flask opens the panel, wrench the developer screens, mic the new-item
// composer) pinned to one of nine places, the panel itself, and a hidden hot
// zone at the top centre whose double tap hides or shows all of it.
#pragma once

#include "ShinglesKit/src/DevScreen.h"
#include "ShinglesKit/src/ShinglesOverlayPinning.h"
#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace shingles {

// Where the banner rests, as the pinning gesture chooses it.
class BannerAnchor {
 public:
  enum class Case { topLeading, topCenter, topTrailing, centerLeading, center, centerTrailing, bottomLeading,
                    bottomCenter, bottomTrailing };
  BannerAnchor(Case c) : case_(c) {}  // NOLINT(google-explicit-constructor): reads like the enumeration
  Case value() const { return case_; }
  bool operator==(const BannerAnchor &) const = default;

  static const std::vector<BannerAnchor> &allCases();
  static BannerAnchor fallback() { return Case::bottomCenter; }
  static double distance(QPointF a, QPointF b);
  // Exactly a case's name; anything else is none.
  static std::optional<BannerAnchor> fromRawValue(const QString &raw);
  QString rawValue() const;
  // The banner's resting centre: 16 pt from the sides, touching the top, 60 pt
  // clear below; trailing and bottom never cross leading and top-with-margin.
  QPointF center(QSizeF container, QSizeF banner) const;

 private:
  Case case_;
};

// The banner row's measured size; a zero size (before layout) keeps the last one.
struct BannerSizePreferenceKey {
  using Value = QSizeF;
  static Value defaultValue() { return QSizeF(0, 0); }
  static void reduce(Value &value, const Value &next) {
    if (next.width() != 0 || next.height() != 0) value = next;
  }
};

inline const QString kPanelOpenKey = QStringLiteral("shingles.panelOpen");
inline const QString kBannerAnchorKey = QStringLiteral("shingles.bannerAnchor.v2");

struct ShinglesBannerView : ui::Component<ShinglesBannerView> {
  ShinglesConfig config;
  std::vector<DevScreen> screens;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
