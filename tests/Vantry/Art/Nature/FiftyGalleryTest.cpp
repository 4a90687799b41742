// "The fifty" hosted on its own: the table, the header, the lazy column, the
// sector taps and a detail-page change easing in every scene in view.
#include "Art/Nature/FiftyGallery.h"
#include "Art/Nature/NatureGalleries.h"
#include "Art/Parchment/RingScenes.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vantry;

namespace fifty_gallery_test {

QColor qt(const ui::Color &c) {
  const ui::Color::Rgba v = c.components();
  return QColor::fromRgbF(float(v.r), float(v.g), float(v.b), float(v.a));
}

// Whatever `draw` paints on a stone canvas of `size`, at scale 1.
QImage canvasImage(QSizeF size, const std::function<void(ui::GraphicsContext &)> &draw) {
  QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(qt(PaperPalette::backdrop()));
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), size);
  draw(g);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  list.replay(painter);
  return image;
}

FiftyCell cellFor(int row, int habitCount) {
  return FiftyCell{{}, FiftyScene::all()[std::size_t(row - 1)], PaperHabit::samples(habitCount), {},
                   ui::Binding<std::optional<PaperHabit>>::constant(std::nullopt)};
}

// The cell's frame, and the row's drawing alone, on a canvas of `size`.
QImage cellImage(const FiftyCell &cell, QSizeF size) {
  return canvasImage(size, [&](ui::GraphicsContext &g) { cell.drawLabels(g, size, platform::Date::now()); });
}
QImage sceneOnly(const FiftyCell &cell, QSizeF size) {
  return canvasImage(size, [&](ui::GraphicsContext &g) {
    cell.scene.draw(g, PaperGeom::forCanvas(size), ringItems(cell.habits, {}, platform::Date::now()),
                    platform::Date::now().timeIntervalSinceReferenceDate());
  });
}
// The rows where the two pictures differ, as [first, last], or none.
std::optional<std::pair<int, int>> differingRows(const QImage &a, const QImage &b, QRect within) {
  std::optional<std::pair<int, int>> rows;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        if (!rows) rows = std::pair{y, y};
        rows->second = y;
        break;
      }
  return rows;
}

ui::testing::Element scene(const ui::testing::Harness &h, int row) {
  return h.find(QStringLiteral("fifty-scene-%1").arg(row));
}
QString tally(const ui::testing::Harness &h) { return h.find(QStringLiteral("fifty-tally")).text(); }

// Scrolls the list until row `row`'s number sits just under the header.
void scrollToRow(ui::testing::Harness &h, int row) {
  const QPointF at(430, 600);
  for (int i = 0; i < 200 && !scene(h, row).exists(); ++i) {
    h.scroll(at, {0, -400});
    h.update();
  }
  const double headerBottom = h.find(QStringLiteral("fifty-list")).frame().top();
  const double numberTop = h.find(QStringLiteral("fifty-title-%1").arg(row)).frame().top() - 44;
  h.scroll(at, {0, -std::round(numberTop - headerBottom)}, true);
  h.advance(0.5);
}

// The tests stay in the namespace: a unity build joins test files.

// Fifty rows in order; the ring rows hold the ring scenes' own drawings.
TEST(FiftyGallery, TableInOrder) {
  const std::vector<FiftyScene> &all = FiftyScene::all();
  ASSERT_EQ(all.size(), 50u);
  EXPECT_EQ(&FiftyScene::all(), &all) << "built once";
  std::set<RingDrawing> drawings;
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(all[i].id, i + 1);
    EXPECT_EQ(all[i].customLabels, i == 0) << i;
    drawings.insert(all[i].draw);
  }
  EXPECT_EQ(drawings.size(), 50u) << "fifty different drawings";
  const int ringRows[] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38};
  for (int raw = 0; raw < kRingSceneCount; ++raw) {
    const FiftyScene &row = all[std::size_t(ringRows[raw] - 1)];
    const RingSceneEntry &ring = ringScene(*ringSceneAt(raw));
    EXPECT_EQ(row.draw, ring.draw) << row.id;
    EXPECT_EQ(row.title, QString::fromUtf8(ring.title)) << row.id;
  }
  EXPECT_EQ(all[5].subtitle, QString::fromUtf8("one wing per half \u2014 sleep flies on one"));
  EXPECT_EQ(all[2].title, "The wreath");
  EXPECT_EQ(all[39].title, "The zen stones");
  EXPECT_EQ(all[40].subtitle, "pods opening; the seed appears at half");
  EXPECT_EQ(all[49].subtitle, "silk winding round until wings show at the seam");
}

// The header's percentage is the rounded mean of the stored fractions, halves
// up; no habits read 0.
TEST(FiftyGallery, HeaderAverage) {
  const auto with = [](std::vector<double> fractions) {
    std::vector<PaperHabit> habits;
    for (double f : fractions) habits.push_back({qint64(habits.size()), "h", {}, PaperHabit::Kind::simple, f});
    return fiftyHeaderText(habits);
  };
  EXPECT_EQ(with({}), QString::fromUtf8("Today 0% · 0 habits"));
  EXPECT_EQ(with({0.0049}), QString::fromUtf8("Today 0% · 1 habits"));
  EXPECT_EQ(with({0.005}), QString::fromUtf8("Today 1% · 1 habits"));
  EXPECT_EQ(with({1, 0.5, 0}), QString::fromUtf8("Today 50% · 3 habits"));
  EXPECT_EQ(fiftyHeaderText(PaperHabit::samples(7)), QString::fromUtf8("Today 47% · 7 habits"));
}

// The first screen, the count limits and fractions kept across a resize.
TEST(FiftyGallery, FirstScreenAndCountLimits) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitNatureFiftyGalleryView{}));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("fifty-title-1")).text(), "THE BLOOM GAUGE");
  EXPECT_EQ(tally(h), QString::fromUtf8("Today 47% · 7 habits"));
  EXPECT_FALSE(scene(h, 50).exists()) << "rows far below are not built";

  // Exercise (id 2) marked done keeps its fraction through a resize.
  const QRectF picture = scene(h, 1).frame();
  const QPointF c(picture.left() + 0.5 * picture.width(), picture.top() + 0.47 * picture.height());
  const double a = 2.5 / 7 * 2 * M_PI;  // Exercise's sector of seven
  h.tap(c + QPointF(60 * std::sin(a), -60 * std::cos(a)));
  h.update();
  h.tap(h.findText(QStringLiteral("Mark done")));
  h.update();
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.advance(2);
  EXPECT_EQ(tally(h), QString::fromUtf8("Today 62% · 7 habits"));

  for (int i = 0; i < 6; ++i) h.tap(h.find(QStringLiteral("fifty-fewer")));
  h.update();
  EXPECT_EQ(tally(h), QString::fromUtf8("Today 83% · 3 habits"));  // Walk 1, Sleep 0.5, Exercise 1
  EXPECT_FALSE(h.find(QStringLiteral("fifty-fewer")).isEnabled());
  for (int i = 0; i < 7; ++i) h.tap(h.find(QStringLiteral("fifty-more")));
  h.update();
  // The newcomers bring their sample fractions: 0.82, 0, 1, 0, 0.
  EXPECT_EQ(tally(h), QString::fromUtf8("Today 54% · 8 habits"));
  EXPECT_FALSE(h.find(QStringLiteral("fifty-more")).isEnabled());
}

// The column scrolls to "· fifty ·" and back, building only what is near.
TEST(FiftyGallery, ScrollsEndToEndLazily) {
  ui::testing::Harness h(ui::NavigationStack(HabitNatureFiftyGalleryView{}));
  h.update();
  std::set<int> seen;
  std::size_t mostBuilt = 0;
  const auto look = [&] {
    std::size_t built = 0;
    for (int row = 1; row <= 50; ++row)
      if (scene(h, row).exists()) {
        seen.insert(row);
        ++built;
      }
    mostBuilt = std::max(mostBuilt, built);
  };
  for (int i = 0; i < 120 && !h.findText(QString::fromUtf8("· fifty ·")).exists(); ++i) {
    h.scroll({430, 600}, {0, -420});
    h.update();
    look();
  }
  EXPECT_TRUE(h.findText(QString::fromUtf8("· fifty ·")).exists());
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_LE(mostBuilt, 6u) << "only the rows in view and a margin";
  EXPECT_FALSE(scene(h, 1).exists()) << "a row far above is let go";
  for (int i = 0; i < 120 && !scene(h, 1).exists(); ++i) {
    h.scroll({430, 600}, {0, 420});
    h.update();
  }
  EXPECT_EQ(h.find(QStringLiteral("fifty-title-1")).text(), "THE BLOOM GAUGE");
  EXPECT_LE(FiftyStill::holding(), int(mostBuilt)) << "a row let go lets go of its kept picture";
}

// A tap anywhere in a scene opens the habit of its sector: with three habits
// 3 o'clock is Walk's, 6 o'clock Sleep's, a far corner Exercise's.
TEST(FiftyGallery, SectorTapsOpenTheDetailPage) {
  struct Case {
    double degrees, distance;
    QString shows;  // on the detail page
  };
  const Case cases[] = {
      {90, 50, QStringLiteral("Mark not done")},    // Walk, done
      {180, 20, QStringLiteral("Bed on time")},     // Sleep
      {300, 400, QStringLiteral("Mark done")},      // Exercise, far from the circle
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.degrees);
    ui::testing::Harness h(ui::NavigationStack(HabitNatureFiftyGalleryView{}));
    h.update();
    for (int i = 0; i < 4; ++i) h.tap(h.find(QStringLiteral("fifty-fewer")));
    h.update();
    const QRectF picture = scene(h, 1).frame();
    const QPointF centre(picture.left() + 0.5 * picture.width(), picture.top() + 0.47 * picture.height());
    const double a = c.degrees * M_PI / 180;
    QPointF at = centre + QPointF(c.distance * std::sin(a), -c.distance * std::cos(a));
    at.setY(std::clamp(at.y(), picture.top() + 1, picture.bottom() - 1));
    at.setX(std::clamp(at.x(), picture.left() + 1, picture.right() - 1));
    h.tap(at);
    h.update();
    EXPECT_TRUE(h.findLabel(c.shows).exists());
  }
}

// With no habits a tap selects nothing, and the floret disc draws its disc.
TEST(FiftyGallery, NoHabitsTapNothing) {
  std::optional<PaperHabit> picked;
  FiftyCell cell = cellFor(13, 3);
  cell.habits.clear();
  cell.selected = ui::Binding<std::optional<PaperHabit>>([&] { return picked; },
                                                         [&](const std::optional<PaperHabit> &p) { picked = p; });
  cell.habitIndexAt({10, 10}, {400, 420});
  EXPECT_FALSE(picked.has_value());
  const QImage empty = cellImage(cell, {400, 420});
  EXPECT_NE(empty.pixelColor(200, 197), qt(PaperPalette::backdrop())) << "the disc";
  cell.habits = PaperHabit::samples(3);
  cell.habitIndexAt({10, 10}, {400, 420});  // up and left: the last sector
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->id, 2);
}

// Row 1's drawing writes its own names; every other row gets the cell's, held
// off the edges: 44 points at the sides, 50 from the bottom.
TEST(FiftyGallery, LabelsAndTheirClamps) {
  FixedClock clock;
  const QSizeF size(400, 420);
  EXPECT_EQ(cellImage(cellFor(1, 7), size), sceneOnly(cellFor(1, 7), size));
  EXPECT_NE(cellImage(cellFor(2, 7), size), sceneOnly(cellFor(2, 7), size));
  // Short: the lower labels would sit near y = 119; they stop at 120 − 50.
  const QSizeF flat(400, 120);
  const auto rows = differingRows(cellImage(cellFor(3, 7), flat), sceneOnly(cellFor(3, 7), flat), {0, 0, 400, 120});
  ASSERT_TRUE(rows);
  EXPECT_LE(rows->second, 70 + 13 + 8);
  EXPECT_GE(rows->first, 34 - 9);
  // Narrow: Walk's label would be centred at x = 75; it stops at 100 − 44.
  const QSizeF narrow(100, 420);
  const QImage withNames = cellImage(cellFor(5, 3), narrow), without = sceneOnly(cellFor(5, 3), narrow);
  EXPECT_FALSE(differingRows(withNames, without, {86, 195, 14, 40})) << "nothing beyond Walk's clamped label";
  EXPECT_TRUE(differingRows(withNames, without, {44, 195, 20, 40}));
}

// Marking Exercise done eases it in every scene in view over 1.6 s; a second
// change during the ease starts from the stored fraction.
TEST(FiftyGallery, DetailChangeEasesInEveryVisibleScene) {
  FixedClock clock;
  ui::testing::Harness h(ui::NavigationStack(HabitNatureFiftyGalleryView{}));
  h.update();
  const auto visibleScenes = [&] {
    std::vector<int> rows;
    const QRectF window(0, 0, 860, 900);
    for (int row = 1; row <= 50; ++row)
      if (scene(h, row).exists() && scene(h, row).frame().intersects(window)) rows.push_back(row);
    return rows;
  };
  // Every scene in view shows Exercise within `slack` of `percent` (the
  // timeline's date trails the clock by up to a frame).
  const auto everyShows = [&](int percent, int slack = 0) {
    const std::vector<int> rows = visibleScenes();
    if (rows.size() < 2) return testing::AssertionFailure() << "fewer than two scenes in view";
    const QRegularExpression exercise(QStringLiteral("Exercise (\\d+)%"));
    for (int row : rows) {
      const QString value = scene(h, row).value();
      const QRegularExpressionMatch m = exercise.match(value);
      if (!m.hasMatch() || std::abs(m.captured(1).toInt() - percent) > slack)
        return testing::AssertionFailure() << "row " << row << ": " << value.toStdString();
    }
    return testing::AssertionSuccess();
  };
  EXPECT_EQ(scene(h, 1).value(),
            QStringLiteral("Walk 100%, Sleep 50%, Exercise 0%, Tech use 82%, Writing 0%, Reading 100%, Brush teeth 0%"));

  const QRectF picture = scene(h, 1).frame();
  const QPointF c(picture.left() + 0.5 * picture.width(), picture.top() + 0.47 * picture.height());
  const double a = 2.5 / 7 * 2 * M_PI;
  const auto openExercise = [&] {
    h.tap(c + QPointF(60 * std::sin(a), -60 * std::cos(a)));
    h.update();
  };
  openExercise();
  h.tap(h.findText(QStringLiteral("Mark done")));
  h.update();
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.update();
  EXPECT_TRUE(everyShows(0));
  h.advance(0.8);
  EXPECT_TRUE(everyShows(50, 4));
  // Undone mid-ease: it starts again from the stored 1, not the shown 0.5.
  openExercise();
  h.tap(h.findText(QStringLiteral("Mark not done")));
  h.update();
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.update();
  EXPECT_TRUE(everyShows(100));
  h.advance(0.8);
  EXPECT_TRUE(everyShows(50, 4));
  h.advance(0.9);
  EXPECT_TRUE(everyShows(0));
}

// Rows 3, 13, 35 and 46 with the seven samples at their table fractions.
TEST(FiftyGallery, ReferenceRows) {
  FixedClock clock;
  for (int row : {3, 13, 35, 46}) {
    SCOPED_TRACE(row);
    ui::testing::Harness h(ui::NavigationStack(HabitNatureFiftyGalleryView{}));
    h.update();
    scrollToRow(h, row);
    // The next row, partly in view, belongs to its own drawing.
    const double below = scene(h, row).frame().bottom() + 12;
    EXPECT_TRUE(matchesReference(h, QStringLiteral("fifty-row-%1").arg(row, 2, 10, QLatin1Char('0')),
                                 {.scale = 2, .ignoredAreas = {QRectF(0, below, 860, 900 - below)}}));
  }
}

// A still row is copied from its kept picture, made again when a shown
// fraction changes; a moving row or an easing habit is drawn live.
TEST(FiftyGallery, KeptPictureOfStillRows) {
  FixedClock clock;
  const QSizeF size(430, 420);
  const auto framed = [&](const FiftyCell &cell, FiftyStill &kept) {
    return canvasImage(size, [&](ui::GraphicsContext &g) { cell.drawFrame(g, size, platform::Date::now(), kept); });
  };
  FiftyStill kept;
  FiftyCell rings = cellFor(15, 5);
  EXPECT_LT(differingShare(framed(rings, kept), cellImage(rings, size)), 0.0005);
  ASSERT_FALSE(kept.image().isNull());
  const std::uint64_t first = kept.key();
  rings.habits[2].fraction = 0.5;  // Exercise: three ripples half closed
  const QImage changed = framed(rings, kept);
  EXPECT_NE(kept.key(), first);
  EXPECT_LT(differingShare(changed, cellImage(rings, size)), 0.0005);
  EXPECT_GT(differingShare(changed, cellImage(cellFor(15, 5), size)), 0.0005);
  // Easing: drawn live, the kept picture left as it was.
  const std::uint64_t settled = kept.key();
  rings.transitions[2] = {0, platform::Date::now()};
  framed(rings, kept);
  EXPECT_EQ(kept.key(), settled);
  FiftyStill moving;
  framed(cellFor(3, 5), moving);
  EXPECT_TRUE(moving.image().isNull());
}

}  // namespace fifty_gallery_test
