// A habit's clay icon: the pre-rendered clay still its kind and progress call
// for (from the clay still store), toned for done and not done and given a
// soft two-layer shadow; a water habit's rising water behind its still; the
// drawn object icon for a kind without stills.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QString>

#include <optional>

namespace vantry {

// "Clay" + the kind's stem + "Complete" or "Incomplete"; none for `other`.
std::optional<QString> clayStillName(HabitObjectKind kind, bool done);

struct ClayHabitIcon : ui::Component<ClayHabitIcon> {
  HabitObjectKind kind = HabitObjectKind::other;
  double fraction = 0;  // not clamped
  std::optional<double> filterOffSeconds;
  ui::Color color;
  bool animated = false;

  // The still that stands for the habit in this state, or none for a kind without stills.
  static std::optional<QString> assetName(HabitObjectKind kind, std::optional<double> filterOffSeconds,
                                          double fraction);
  std::optional<QString> assetName() const { return assetName(kind, filterOffSeconds, fraction); }
  // Water is done at the full goal; tech use with an off time under a minute; the rest at half.
  bool isDone() const;

  ui::View body(ui::Context &ctx) const;
};

// A still in the chrome's tone for done or not done, made outside any pass
// (the store makes both when a still lands).
QImage clayTonedStill(const QImage &still, bool done, bool applyIncompleteGreyscale);

// The clay finish: the tone of done (brighter, richer) or not done (greyed,
// unless `applyIncompleteGreyscale` is off), flattened with two soft shadows.
ui::View clayHabitIconChrome(ui::View content, bool done, bool applyIncompleteGreyscale);

// The water column behind the water still, filled to the fraction.
struct ClayWaterLevel : ui::Component<ClayWaterLevel> {
  double fraction = 0;
  ui::Color color;
  bool animated = false;

  ui::View body() const;
};

// The water object's first fill (ease-out, 1.15 s) and later changes (ease-in-out, 0.65 s).
ui::Animation waterFirstFillAnimation();
ui::Animation waterChangeAnimation();

}  // namespace vantry
