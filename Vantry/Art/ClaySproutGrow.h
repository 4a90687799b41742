// The clay sprout growing from seed to full plant as a flip-book of 48 frames
// cut from one sheet, and a player that runs it once from a start its owner
// sets. Without the sheet the drawn sprout, toned by the growth, stands in.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QImage>

#include <optional>
#include <vector>

namespace vantry {

struct ClaySproutGrowView : ui::Component<ClaySproutGrowView> {
  explicit ClaySproutGrowView(double growth) : growth(growth) {}
  double growth = 0;  // 0 seed, 1 fully grown

  static constexpr int columns = 8;
  static constexpr int rows = 6;

  // The bundled "ClaySproutGrowSheet", or none.
  static std::optional<QImage> loadSheet();
  // The 48 frames in reading order, or none unless all 48 could be cut.
  static std::vector<QImage> sliceSheet(const QImage &sheet);
  // The frames of the bundled sheet, cut on first use and kept for the process.
  static const std::vector<QImage> &sheetFrames();
  // The frame a growth shows among `count`: clamped, scaled to count − 1 and rounded.
  static int frameIndex(double growth, int count);
  static std::optional<QImage> frameImage(double growth);

  ui::View body() const;
};

struct ClaySproutGrowPlayer : ui::Component<ClaySproutGrowPlayer> {
  ClaySproutGrowPlayer(double restingGrowth, ui::Binding<std::optional<platform::Date>> playStartedAt, double duration)
      : restingGrowth(restingGrowth), playStartedAt(std::move(playStartedAt)), duration(duration) {}
  double restingGrowth = 0;
  // Set by the owner to play from that moment; none rests. The player never clears it.
  ui::Binding<std::optional<platform::Date>> playStartedAt;
  double duration = 1.8;  // seconds from 0 to 1

  // The growth shown at `date`: linear over the duration, then held at 1.
  static double growth(double restingGrowth, std::optional<platform::Date> playStartedAt, double duration,
                       platform::Date date);

  ui::View body() const;
};

}  // namespace vantry
