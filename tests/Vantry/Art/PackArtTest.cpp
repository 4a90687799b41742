// The packs' objects, their drawings' edge cases and every pack rendered.
#include "Art/PackArt.h"
#include "Art/PackDrawings.h"

#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Environment.h"
#include "support/ReferenceImages.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>

using namespace vantry;

namespace pack_art_test {

// QPainterPath compares element by element with a small tolerance. Rounding passes, but the same
// outline built in another order counts as different.
bool samePath(const ui::Path &a, const ui::Path &b) { return a.qt() == b.qt(); }

bool samePaths(const PackObjectPaths &a, const PackObjectPaths &b) {
  return samePath(a.shapes, b.shapes) && samePath(a.lines, b.lines);
}

// Drawings side by side on stone, each in a square cell with the icon at `s`
// in its middle, as one image at the scale.
QImage renderRow(const std::vector<std::function<void(ui::GraphicsContext &)>> &cells, double side, double scale) {
  ui::Views views;
  for (const auto &draw : cells)
    views.push_back(ui::Canvas([draw](ui::GraphicsContext &g, QSizeF size) {
                      // Pack drawings are laid out around the origin, so it is moved from the
                      // cell's corner to its middle first.
                      g.translateBy(size.width() / 2, size.height() / 2);
                      draw(g);
                    }).frame(side, side));
  // With no spacing, cell i starts at i * side, so eight cells of 72 make a row 576 points wide.
  // The contact sheet's columns rely on this.
  ui::testing::Harness h(ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(views))
                             .background(ui::View(PaperPalette::backdrop())),
                         {side * double(cells.size()), side});
  h.update();
  return h.render(scale);
}

// The drawing's last argument is fixed at 0, here and in the contact sheet, so that renders can be
// compared.
QImage renderDrawing(PackDrawing drawing, int object, int variant, double s, double side, double scale) {
  return renderRow({[=](ui::GraphicsContext &g) { drawing(g, object, variant, s, 0); }}, side, scale);
}

// The mean difference of the colour channels, 0 to 3.
double pixelDistance(const QImage &a, const QImage &b) {
  // RGB32 gives both images one 32-bit QRgb per pixel, which the scan line casts below need.
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  // The size is taken from the first image alone, so both must have the same dimensions.
  const int width = x.width(), height = x.height();
  // A pixel adds up to 765, so a 64-bit sum leaves room for large images.
  qint64 sum = 0;
  for (int row = 0; row < height; ++row) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
    for (int col = 0; col < width; ++col)
      sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
             std::abs(qBlue(p[col]) - qBlue(q[col]));
  }
  // Dividing by 255 and by the pixel count makes black against white 3. One channel off by 51
  // everywhere gives 0.2.
  return double(sum) / 255 / (double(width) * height);
}

}  // namespace pack_art_test

using namespace pack_art_test;

TEST(PackArt, CollectsShapesAndLinesApart) {
  const PackObjectPaths boot = packObjectPaths(0, 0, 20);
  EXPECT_FALSE(boot.shapes.isEmpty());
  // At size 20 the lines span y = -12.4 to -7.6. Outline pieces collected among them would stretch
  // this box.
  EXPECT_NEAR(boot.lines.boundingRect().top(), -0.62 * 20, 1e-9);  // the laces
  EXPECT_NEAR(boot.lines.boundingRect().bottom(), -0.38 * 20, 1e-9);
  const PackObjectPaths canopy = packObjectPaths(1, 3, 20);
  EXPECT_NEAR(canopy.shapes.boundingRect().top(), 0, 1e-9);  // only the mattress
  EXPECT_NEAR(canopy.lines.boundingRect().top(), -0.85 * 20, 1e-9);
  const PackObjectPaths circle = packObjectPaths(7, 1, 20);
  EXPECT_TRUE(circle.shapes.isEmpty());
  // The open circle runs the long way round, leaving its gap near the top.
  EXPECT_NEAR(circle.lines.boundingRect().width(), 2 * 0.78 * 20, 0.05);
  // With y pointing down, 270° is the top and 255° lies 15° to its left, at about -15.07. A closed
  // circle would reach -15.6, far outside the tolerance, so this proves the gap. The 0.05 allows
  // for curves that only approximate a circle.
  EXPECT_NEAR(circle.lines.boundingRect().top(), std::sin(255 * M_PI / 180) * 0.78 * 20, 0.05);
  // Two calls in a row: the second returns only its own object.
  const PackObjectPaths first = packObjectPaths(2, 1, 30);
  const PackObjectPaths second = packObjectPaths(5, 2, 30);
  EXPECT_TRUE(second.lines.isEmpty());
  EXPECT_FALSE(samePaths(first, second));
}

// Pins what the flag means with y pointing down: false follows growing angles and covers 90°, true
// goes against them and covers 270°. Swapping the two would turn each short arc into its long
// complement.
TEST(PackArt, QuarterArcsTakeTheirClockwiseFlag) {
  ui::Path shortWay, longWay;
  shortWay.addArc({0, 0}, 10, ui::Angle::degrees(0), ui::Angle::degrees(90), false);
  longWay.addArc({0, 0}, 10, ui::Angle::degrees(0), ui::Angle::degrees(90), true);
  EXPECT_NEAR(shortWay.boundingRect().left(), 0, 1e-6);  // through 45°, lower right on screen
  EXPECT_NEAR(shortWay.boundingRect().bottom(), 10, 1e-6);
  EXPECT_NEAR(longWay.boundingRect().left(), -10, 1e-6);  // round through 180° and 270°
  EXPECT_NEAR(longWay.boundingRect().top(), -10, 1e-6);
}

TEST(PackArt, VariantsAndKindsFallBack) {
  // An unknown variant becomes 3 and does not wrap round: taken modulo 4, both 4 and 100 would
  // give variant 0.
  for (int kind = 0; kind <= 7; ++kind)
    for (int variant : {4, 7, 100, -1})
      EXPECT_TRUE(samePaths(packObjectPaths(kind, variant, 20), packObjectPaths(kind, 3, 20))) << kind << " " << variant;
  // Kinds outside 0 to 6 share the object of kind 7. It is drawn directly here, with its parts
  // collected through the into option, to compare with what packObjectPaths returns.
  for (int kind : {7, 8, -1, 40})
    for (int variant = 0; variant < 4; ++variant) {
      // Created afresh on each pass, so parts of an earlier variant cannot remain in the collected
      // paths.
      ui::DisplayList list;
      PackObjectPaths viaDraw;
      ui::GraphicsContext g(list, ui::EnvironmentValues{}, {});
      drawMindfulnessObject(g, variant, {.into = &viaDraw}, 20);
      EXPECT_TRUE(samePaths(packObjectPaths(kind, variant, 20), viaDraw)) << kind;
    }
}

TEST(PackArt, DoublingTheSizeDoublesAllButTheSolesShift) {
  for (int kind = 0; kind <= 7; ++kind)
    for (int variant = 0; variant < 4; ++variant) {
      const PackObjectPaths one = packObjectPaths(kind, variant, 10), two = packObjectPaths(kind, variant, 20);
      // This object has an offset in fixed points, so plain scaling does not hold for it. The
      // checks after the loop cover it.
      if (kind == 0 && variant == 1) continue;
      EXPECT_TRUE(samePath(one.shapes.transformed(QTransform::fromScale(2, 2)), two.shapes)) << kind << variant;
    }
  // The soles move 1.2 points sideways at every size.
  const QRectF soles10 = packObjectPaths(0, 1, 10).shapes.boundingRect();
  const QRectF soles20 = packObjectPaths(0, 1, 20).shapes.boundingRect();
  // At size 10 the left edge is -6.4 - 1.2 = -7.6. Doubling that would give -15.2, but size 20
  // gives -12.8 - 1.2 = -14, because only the first term scales.
  EXPECT_NEAR(soles10.left(), -0.64 * 10 - 1.2, 1e-9);
  EXPECT_NEAR(soles20.left(), -0.64 * 20 - 1.2, 1e-9);
}

TEST(PackDrawings, TableAndSharedPieces) {
  const auto &all = ObjectPackSpec::all();
  ASSERT_EQ(all.size(), 30u);
  for (const ObjectPackSpec &p : all) {
    // Variants cycle with the id, which starts at 1: id 5 gets variant 0 and id 12 gets variant 3.
    EXPECT_EQ(p.variant, (p.id - 1) % 4);
    EXPECT_TRUE(p.style.plain && p.style.done);
  }
  // Other tests here pick packs by position, with id - 1 as the index, so these titles also guard
  // the table's order.
  EXPECT_EQ(all[11].title, QStringLiteral("Pixel"));
  EXPECT_EQ(all[21].title, QStringLiteral("Wire & halo"));
  // The range is half open, and the negative inputs matter: a fraction taken by truncation would
  // come out negative for them.
  for (double x : {-3.0, 4.0, 12345.6, -0.5}) {
    EXPECT_GE(packHash(x), 0);
    EXPECT_LT(packHash(x), 1);
  }
  const ui::Path patch = packPatchOutline(10, 0);
  EXPECT_NEAR(patch.qt().elementAt(0).x, 0, 1e-9);
  EXPECT_NEAR(patch.qt().elementAt(0).y, -10 * (1 + 0.05 * std::sin(0.0) + 0.03 * std::sin(0.0)), 1e-9);
  // Elements 0 and 48 must coincide for the wavy outline to meet itself after a full turn, without
  // a step at the top.
  EXPECT_NEAR(patch.qt().elementAt(48).x, patch.qt().elementAt(0).x, 1e-9);
  EXPECT_NEAR(patch.qt().elementAt(48).y, patch.qt().elementAt(0).y, 1e-9);
}

TEST(PackDrawings, GridEngravingAndPostageCounts) {
  for (int object = 0; object <= 7; ++object) {
    const auto sparse = pixelPackCells(object, 3, 24, true);
    const auto full = pixelPackCells(object, 3, 24, false);
    // QRectF has no ordering, so cells are keyed by their corner. The lookup is exact, which
    // requires both calls to compute a cell's position identically.
    std::set<std::pair<double, double>> all;
    for (const QRectF &c : full) all.insert({c.x(), c.y()});
    EXPECT_LT(sparse.size(), full.size()) << object;
    for (const QRectF &c : sparse) EXPECT_TRUE(all.count({c.x(), c.y()})) << object;  // a superset
  }
  // A size of 0 makes the grid step 0, which would never reach the end, and -5 makes it negative,
  // running from 5.5 to -5.5. Both must give an empty result.
  for (double s : {0.0, -5.0}) {
    EXPECT_TRUE(pixelPackCells(0, 0, s, false).empty());
    EXPECT_TRUE(packGridRange(-1.1 * s, 1.1 * s, 0.17 * s).empty());
  }
  // 46 / 2.8 is about 16.4, so 16 steps fit and the last rule is at 21.8. A smaller size gets
  // fewer rules, not the same number packed closer.
  EXPECT_EQ(engravingRuleHeights(20).size(), 17u);  // −23 through 23 by 2.8
  EXPECT_LT(engravingRuleHeights(8).size(), 17u);
  EXPECT_EQ(packGridRange(0, 1, 0.5).size(), 3u);   // the end itself when reached exactly
  const auto holes = postageHoleCentres(30);
  const double edge = 1.32 * 30;
  for (const auto &[name, onEdge] : std::vector<std::pair<const char *, std::function<bool(QPointF)>>>{
           {"top", [&](QPointF p) { return std::abs(p.y() + edge) < 1e-9; }},
           {"bottom", [&](QPointF p) { return std::abs(p.y() - edge) < 1e-9; }},
           {"left", [&](QPointF p) { return std::abs(p.x() + edge) < 1e-9; }},
           {"right", [&](QPointF p) { return std::abs(p.x() - edge) < 1e-9; }}})
    EXPECT_EQ(std::count_if(holes.begin(), holes.end(), onEdge), 11) << name;  // 9, and the two corners again
  // Four sides of 9 holes, with each corner listed by both sides that meet there. The top edge
  // therefore counts its own 9 plus one corner hole from each neighbouring side, which is 11.
  EXPECT_EQ(holes.size(), 36u);
}

TEST(PackDrawings, GridPacksAtNoSizeDrawNothing) {
  const auto &all = ObjectPackSpec::all();
  // An empty drawing rendered the same way gives the bare paper at the same size, so the images
  // can be compared exactly.
  const QImage blank = renderDrawing([](ui::GraphicsContext &, int, int, double, double) {}, 0, 0, 0, 40, 1);
  for (PackDrawing d : {all[11].style.plain, all[11].style.done, all[14].style.done})
    EXPECT_EQ(renderDrawing(d, 3, 3, 0, 40, 1), blank);
}

// Every pack, plain and done, for the eight objects: one contact sheet to look
// at, references for packs 5, 12 and 21 done, and no two packs alike.
TEST(PackDrawings, EveryPackRendered) {
  const auto &all = ObjectPackSpec::all();
  // Half a cell is 36 points, or 1.8 times the icon size, which leaves room for frames such as the
  // postage edge at 1.32 * 20 = 26.4.
  const double cell = 72, s = 20, scale = 2;
  // Sixteen columns hold eight plain and eight done drawings, with one row per pack: 2304 by 4320
  // pixels.
  QImage sheet(QSize(int(cell * 16 * scale), int(cell * 30 * scale)), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  std::vector<QImage> doneOfPack;
  for (const ObjectPackSpec &pack : all) {
    std::vector<std::function<void(ui::GraphicsContext &)>> plains, dones;
    for (int object = 0; object < 8; ++object) {
      // The pack can be captured by reference because these closures run within this iteration,
      // but object changes with each pass and is copied.
      plains.push_back([&pack, object, s](ui::GraphicsContext &g) { pack.style.plain(g, object, pack.variant, s, 0); });
      dones.push_back([&pack, object, s](ui::GraphicsContext &g) { pack.style.done(g, object, pack.variant, s, 0); });
    }
    QImage plain = renderRow(plains, cell, scale), done = renderRow(dones, cell, scale);
    plain.setDevicePixelRatio(1);  // placed pixel for pixel on the sheet
    done.setDevicePixelRatio(1);
    EXPECT_GT(pixelDistance(plain, done), 0.001) << pack.title.toStdString();
    // Rows are 144 pixels high, so pack 12 starts at 11 * 144 = 1584. The done half starts at x =
    // 1152.
    painter.drawImage(QPointF(0, (pack.id - 1) * cell * scale), plain);
    painter.drawImage(QPointF(8 * cell * scale, (pack.id - 1) * cell * scale), done);
    // Kept as the comparisons below read them, converted once.
    doneOfPack.push_back(done.convertToFormat(QImage::Format_RGB32));
  }
  // Ends painting before the sheet is read and saved.
  painter.end();
  ui::testing::writeArtifact(sheet, QStringLiteral("packs-contact-sheet"));
  // Ten packs a page, at one point a pixel, for looking at.
  for (int part = 0; part < 3; ++part)
    ui::testing::writeArtifact(
        sheet.copy(0, int(part * 10 * cell * scale), sheet.width(), int(10 * cell * scale))
            .scaled(sheet.width() / 2, int(5 * cell * scale), Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
        QStringLiteral("packs-contact-sheet-%1").arg(part + 1));
  // Images were added in table order, so a pack's render is at its id minus one.
  for (int id : {5, 12, 21})
    EXPECT_TRUE(matchesReference(doneOfPack[std::size_t(id - 1)], QStringLiteral("pack-%1-done").arg(id), {.scale = 2}));
  // Starting b at a + 1 compares each pair once and no pack with itself. The 0.004 limit is about
  // one colour level per pixel, summed over the three channels.
  for (std::size_t a = 0; a < doneOfPack.size(); ++a)
    for (std::size_t b = a + 1; b < doneOfPack.size(); ++b)
      EXPECT_GT(pixelDistance(doneOfPack[a], doneOfPack[b]), 0.004) << all[a].title.toStdString() << " vs "
                                                               << all[b].title.toStdString();
}
