// The parchment scenes' kept circle: a copy of a kept outline has to land on
// the pixels the stroke itself would cover, wherever the centre falls between
// pixels and at either density, and fade by its opacity alone.
#include "Art/Parchment/PaperSceneKit.h"

#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>

using namespace vantry;
using namespace vantry::parchment;

namespace {

// The pixels of two pictures of one size whose colours differ by more than
// `tolerance` in some channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      differing += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) >
                   tolerance;
    }
  return differing;
}

struct RingCase {
  QPointF centre;
  double radius, opacity;
  ui::StrokeStyle style;
  double scale;
};

// The ring on white, stroked or copied from its kept image.
QImage ringPicture(const RingCase &c, bool kept) {
  ui::testing::Harness h(ui::Canvas([c, kept](ui::GraphicsContext &g, QSizeF) {
                           if (kept) strokeKeptCircle(g, c.centre, c.radius, ink(), c.opacity, c.style);
                           else g.stroke(circle(c.centre, c.radius), ink().opacity(c.opacity), c.style);
                         }).background(ui::Color::white()),
                         {400, 300});
  h.host().setDisplayScale(c.scale);  // as a window of that density tells its host
  return h.render(c.scale);
}

}  // namespace

TEST(PaperSceneKit, KeptCircleLandsWhereItsStrokeWould) {
  const RingCase cases[] = {
      {{200.3, 150.7}, 90, 0.13, dashed(0.9, 1.5, 6), 2},
      {{200, 150}, 120, 0.6, dashed(0.9, 1.5, 6), 1},
      {{199.75, 151.2}, 60, 1, roundCapped(1.6), 2},
  };
  for (const RingCase &c : cases) {
    const QImage stroked = ringPicture(c, false), copied = ringPicture(c, true);
    ASSERT_EQ(stroked.size(), copied.size());
    // Rounding apart (a few pixels where a dash ends mid-pixel): a ring one
    // pixel off would differ all the way round.
    EXPECT_LE(differingPixels(stroked, copied, 3), 12) << c.radius;
    EXPECT_EQ(differingPixels(stroked, copied, 16), 0) << c.radius;
    // And it is there at all: a ring of ink on the white.
    int inked = 0;
    for (int y = 0; y < copied.height(); ++y)
      for (int x = 0; x < copied.width(); ++x) inked += qRed(copied.pixel(x, y)) < 250;
    EXPECT_GT(inked, 100) << c.radius;
  }
}
