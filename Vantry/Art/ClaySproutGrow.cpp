/*
 * Shows a growth value as one frame of a sprite sheet and plays that value over time. The sheet is
 * loaded and cut once, then frameIndex picks from the kept frames; if there are none, the layered
 * sprout is shown instead. The player computes a growth for each timeline tick from the owner's
 * start date and passes it to a fresh ClaySproutGrowView.
 */
#include "ClaySproutGrow.h"

#include "Art/ClaySprout.h"

#include "Kit/SpriteSheet.h"

#include "platform/ui/Image.h"
#include "platform/ui/TimelineView.h"

#include <cmath>

namespace vantry {

std::optional<QImage> ClaySproutGrowView::loadSheet() {
  // The resource has to be registered before the ":/assets" path is opened, or the image could
  // come back null.
  ClaySproutLayers::ensureBundled();
  QImage sheet(QStringLiteral(":/assets/ClaySproutGrowSheet.png"));
  if (sheet.isNull()) return std::nullopt;
  return sheet;
}

std::vector<QImage> ClaySproutGrowView::sliceSheet(const QImage &sheet) { return cutSpriteSheet(sheet, columns, rows); }

const std::vector<QImage> &ClaySproutGrowView::sheetFrames() {
  // An empty result is kept too, so a failed load is not tried again in this process.
  static const std::vector<QImage> frames = [] {
    const auto sheet = loadSheet();
    return sheet ? sliceSheet(*sheet) : std::vector<QImage>{};
  }();
  return frames;
}

// Needs a count of at least 1, which frameImage ensures. With 48 frames, 0.5 gives 23.5 and so
// frame 24, and 1 gives frame 47. NaN is caught first because clamping wouldn't remove it and
// converting it to int is undefined.
int ClaySproutGrowView::frameIndex(double growth, int count) {
  const double g = std::isnan(growth) ? 0 : std::clamp(growth, 0.0, 1.0);
  return int(std::round(g * (count - 1)));  // halves away from zero
}

std::optional<QImage> ClaySproutGrowView::frameImage(double growth) {
  const auto &frames = sheetFrames();
  if (frames.empty()) return std::nullopt;
  return frames[std::size_t(frameIndex(growth, int(frames.size())))];
}

ui::View ClaySproutGrowView::body() const {
  const auto frame = frameImage(growth);
  if (!frame) return ClaySproutView(growth, ClayLeafLayout::neutral()).accessibilityHidden(true);
  return ui::Image::fromQImage(*frame, 1)
      .resizable()
      .interpolation(ui::ImageInterpolation::high)
      .scaledToFit()
      .accessibilityHidden(true);
}

// The order of the checks matters: a start still in the future shows 0 rather than the resting
// growth, and a duration of zero or less jumps to 1 before the division is reached. After 0.9 s of
// 1.8 the growth is 0.5.
double ClaySproutGrowPlayer::growth(double restingGrowth, std::optional<platform::Date> playStartedAt, double duration,
                                    platform::Date date) {
  if (!playStartedAt) return restingGrowth;
  const double elapsed = date.timeIntervalSince(*playStartedAt);
  if (std::isnan(elapsed) || elapsed < 0) return 0;
  if (duration <= 0) return 1;
  return std::min(elapsed / duration, 1.0);
}

ui::View ClaySproutGrowPlayer::body() const {
  const auto start = playStartedAt.get();
  return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30, !start),
                          [resting = restingGrowth, start, d = duration](const ui::TimelineContext &t) {
                            return ClaySproutGrowView(growth(resting, start, d, t.date));
                          });
}

}  // namespace vantry
