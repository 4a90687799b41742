// The "On parchment" and "In the round" screens through ui::testing: first
// screens, count and scene limits, page dots, a tap in a scene, the screens
// opened from the prototypes hub, and their reference pictures.
#include "Art/Parchment/PaperScenes.h"
#include "Art/Parchment/ParchmentGalleries.h"
#include "Art/Parchment/RoundScenes.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;

namespace {

bool galleryShows(ui::testing::Harness &h, const QString &text) { return h.findText(text).exists(); }

void pressTimes(ui::testing::Harness &h, const QString &id, int times = 1) {
  for (int k = 0; k < times; ++k) {
    h.tap(h.find(id));
    h.update();
  }
}

// The scene's frame in the page: below the header, as wide as the page.
QRectF gallerySceneArea(ui::testing::Harness &h, const QString &prefix) {
  const QRectF dots = h.find(prefix + "-dots").frame();
  return QRectF(0, dots.bottom() + 6, 860, 900 - dots.bottom() - 6);
}

}  // namespace

TEST(NatureGalleries, ParchmentFirstScreenLimitsAndDots) {
  FixedClock clock;
  ui::testing::Harness h(HabitNaturePaperGalleryView{}, {860, 900});
  h.update();
  EXPECT_TRUE(galleryShows(h, "THE LAUREL"));
  EXPECT_TRUE(galleryShows(h, "6 HABITS"));
  EXPECT_TRUE(galleryShows(h, "2 OF 6 KEPT"));  // Sleep and Write
  EXPECT_FALSE(h.find("paper-gallery-previous").isEnabled());
  EXPECT_TRUE(h.find("paper-gallery-next").isEnabled());
  EXPECT_TRUE(h.find("paper-gallery-fewer").isEnabled());
  EXPECT_TRUE(h.find("paper-gallery-more").isEnabled());
  EXPECT_EQ(h.find("paper-gallery-dots").value(), QStringLiteral("1 of 20"));

  pressTimes(h, "paper-gallery-fewer", 3);
  EXPECT_TRUE(galleryShows(h, "3 HABITS"));
  EXPECT_FALSE(h.find("paper-gallery-fewer").isEnabled());
  pressTimes(h, "paper-gallery-more");  // Water comes in undone
  EXPECT_TRUE(galleryShows(h, "1 OF 4 KEPT"));
  pressTimes(h, "paper-gallery-more");  // and Write too, though it starts done in the first list
  EXPECT_TRUE(galleryShows(h, "1 OF 5 KEPT"));
  pressTimes(h, "paper-gallery-more", 3);
  EXPECT_TRUE(galleryShows(h, "8 HABITS"));
  EXPECT_FALSE(h.find("paper-gallery-more").isEnabled());

  pressTimes(h, "paper-gallery-next", 19);
  EXPECT_TRUE(galleryShows(h, "THE CROWN"));
  EXPECT_TRUE(galleryShows(h, "1 OF 8 IN LEAF"));
  EXPECT_FALSE(h.find("paper-gallery-next").isEnabled());
  EXPECT_EQ(h.find("paper-gallery-dots").value(), QStringLiteral("20 of 20"));
}

TEST(NatureGalleries, ParchmentTapTogglesTheHabitOfItsSectorAndItEasesIn) {
  FixedClock clock;
  ui::testing::Harness h(HabitNaturePaperGalleryView{}, {860, 900});
  h.update();
  const QRectF area = gallerySceneArea(h, "paper-gallery");
  const QPointF c(area.left() + 0.5 * area.width(), area.top() + 0.47 * area.height());
  const double R = 0.29 * std::min(area.width(), area.height());
  h.tap(polarPoint(c, R, 0.3));  // habit 0 of six owns 0...60°
  h.update();
  EXPECT_TRUE(galleryShows(h, "3 OF 6 KEPT"));
  h.advance(0.9);  // half the laurel's 1.8 s
  EXPECT_TRUE(matchesReference(h, "paper-laurel", {.scale = 2}));
  // Just left of twelve o'clock: the last habit.
  h.tap(polarPoint(c, R, 2 * 3.14159265358979 - 0.01));
  h.update();
  EXPECT_TRUE(galleryShows(h, "4 OF 6 KEPT"));
}

TEST(NatureGalleries, ParchmentShellReference) {
  FixedClock clock;
  ui::testing::Harness h(HabitNaturePaperGalleryView{}, {860, 900});
  h.update();
  pressTimes(h, "paper-gallery-next", 17);
  EXPECT_TRUE(galleryShows(h, "THE SHELL"));
  h.advance(1);  // the page dots finish moving to the shell's
  EXPECT_TRUE(matchesReference(h, "paper-shell", {.scale = 2}));
}

TEST(NatureGalleries, RoundFirstScreenLimitsAndSettledReturn) {
  FixedClock clock;
  ui::testing::Harness h(HabitNatureRoundGalleryView{}, {860, 900});
  h.update();
  EXPECT_TRUE(galleryShows(h, "THE WEB"));
  EXPECT_TRUE(galleryShows(h, "2 OF 6 STRUNG"));  // Move and Sleep
  EXPECT_FALSE(h.find("round-gallery-previous").isEnabled());
  EXPECT_TRUE(h.find("round-gallery-fewer").isEnabled());
  EXPECT_TRUE(h.find("round-gallery-more").isEnabled());
  EXPECT_EQ(h.find("round-gallery-dots").value(), QStringLiteral("1 of 10"));

  // Tick Walk (at twelve o'clock), step to the rings and back: the web shows it settled.
  const QRectF area = gallerySceneArea(h, "round-gallery");
  h.tap(area.center() + QPointF(0, -0.3 * area.height()));
  h.update();
  EXPECT_TRUE(galleryShows(h, "3 OF 6 STRUNG"));
  pressTimes(h, "round-gallery-next");
  EXPECT_TRUE(galleryShows(h, "3 OF 6 GROWN"));
  pressTimes(h, "round-gallery-previous");
  const QImage back = h.render(1);
  h.advance(3);
  EXPECT_LT(differingShare(back, h.render(1)), 0.01) << "no toggle was carried over";

  pressTimes(h, "round-gallery-next", 12);  // past the end: held at the swifts
  EXPECT_TRUE(galleryShows(h, "THE SWIFTS"));
  EXPECT_FALSE(h.find("round-gallery-next").isEnabled());
  pressTimes(h, "round-gallery-more", 4);
  EXPECT_TRUE(galleryShows(h, "8 HABITS"));
  EXPECT_FALSE(h.find("round-gallery-more").isEnabled());
}

TEST(NatureGalleries, RoundSunflowerAndDahliaReferences) {
  FixedClock clock;
  ui::testing::Harness h(HabitNatureRoundGalleryView{}, {860, 900});
  h.update();
  pressTimes(h, "round-gallery-next", 2);
  EXPECT_TRUE(galleryShows(h, "THE SUNFLOWER"));
  // A tap on the head's centre lights habit 0's florets; halfway through its 2.4 s.
  const QRectF area = gallerySceneArea(h, "round-gallery");
  h.tap(area.center());
  h.update();
  EXPECT_TRUE(galleryShows(h, "3 OF 6 ALIGHT"));
  h.advance(1.2);
  EXPECT_TRUE(matchesReference(h, "round-sunflower", {.scale = 2}));
  pressTimes(h, "round-gallery-next", 3);
  EXPECT_TRUE(galleryShows(h, "THE DAHLIA"));
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "round-dahlia", {.scale = 2}));
}
