#include "Kit/VTTabGlyph.h"

#include "Kit/SpriteSheet.h"

#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace kit_tab_glyph_test {
using namespace vantry;

TEST(VTTabGlyph, PlayFrameRunsTwentyFourFramesOverSixTenthsThenRests) {
  const platform::Date start = platform::Date::fromReferenceSeconds(1000);
  struct Row {
    double elapsed;
    int frame;
  };
  for (const Row &row : std::vector<Row>{{0, 0}, {0.0249, 0}, {0.025, 1}, {0.3, 12}, {0.599, 23}, {0.6, 0}, {5, 0}, {-1, 0}}) {
    SCOPED_TRACE(row.elapsed);
    EXPECT_EQ(VTTabGlyph::playFrame(start, start.addingTimeInterval(row.elapsed)), row.frame);
  }
  EXPECT_EQ(VTTabGlyph::playFrame(std::nullopt, start), 0) << "nothing plays";
}

// Each cell painted its own grey, so a frame tells where it was cut from.
QImage numberedSheet(QSize size, int columns, int rows) {
  QImage sheet(size, QImage::Format_ARGB32);
  sheet.fill(Qt::red);  // the leftover edge
  QPainter p(&sheet);
  const int w = size.width() / columns, h = size.height() / rows;
  for (int i = 0; i < columns * rows; ++i) p.fillRect((i % columns) * w, (i / columns) * h, w, h, QColor(i, i, i));
  return sheet;
}

TEST(SpriteSheet, CutsEqualCellsRowByRowAndDropsLeftoverEdges) {
  struct Row {
    const char *name;
    QSize size;
    int columns, rows;
    QSize cell;
  };
  const std::vector<Row> rows = {{"tab sheet with a spare pixel", {601, 401}, 6, 4, {100, 100}},
                                 {"growth sheet", {1600, 1200}, 8, 6, {200, 200}},
                                 {"growth sheet with spare edges", {1605, 1203}, 8, 6, {200, 200}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto frames = cutSpriteSheet(numberedSheet(row.size, row.columns, row.rows), row.columns, row.rows);
    ASSERT_EQ(int(frames.size()), row.columns * row.rows);
    for (int i = 0; i < int(frames.size()); ++i) {
      ASSERT_EQ(frames[std::size_t(i)].size(), row.cell);
      // Uniform: no leftover red at any frame's edge.
      EXPECT_EQ(frames[std::size_t(i)].pixelColor(0, 0), QColor(i, i, i));
      EXPECT_EQ(frames[std::size_t(i)].pixelColor(row.cell.width() - 1, row.cell.height() - 1), QColor(i, i, i));
    }
  }
  EXPECT_TRUE(cutSpriteSheet(QImage(), 6, 4).empty());
  EXPECT_TRUE(cutSpriteSheet(numberedSheet({5, 3}, 1, 1), 6, 4).empty()) << "cells of no pixels cut nothing";
  // A sheet the bundle lacks is no frames and says nothing in the log.
  static QStringList messages;
  messages.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { messages << m; });
  EXPECT_TRUE(loadSpriteSheet("NoSuchSheet", 6, 4).empty());
  qInstallMessageHandler(previous);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST(VTTabGlyph, OnlyHabitsHasABundledSheetAndFramesClamp) {
  ASSERT_TRUE(VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 0));
  EXPECT_EQ(*VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, -3), *VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 0));
  EXPECT_EQ(*VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 99), *VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 23));
  EXPECT_NE(*VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 22), *VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 23));
  for (VTTabGlyphKind kind : {VTTabGlyphKind::record, VTTabGlyphKind::friends, VTTabGlyphKind::account})
    EXPECT_FALSE(VTTabGlyph::sheetFrame(kind, 0)) << VTTabGlyphKinds::sheetAssetName(kind).toStdString();
  EXPECT_EQ(VTTabGlyphKinds::sheetAssetName(VTTabGlyphKind::habits), "VTTabGlyphHabitsSheet");
}

TEST(VTGlyphCanvas, ShadingFadesOneColourOnlyWhenShaded) {
  const ui::Color ink = VTTabGlyph::unselectedInk();
  const auto faded = VTGlyphCanvas::shadingColors({ink}, true);
  ASSERT_EQ(faded.size(), 2u);
  EXPECT_EQ(faded[0], ink);
  EXPECT_EQ(faded[1], ink.opacity(0.55));
  EXPECT_EQ(VTGlyphCanvas::shadingColors(VTTabGlyph::selectedPalette(), true), VTTabGlyph::selectedPalette());
  EXPECT_EQ(VTGlyphCanvas::shadingColors({ink}, false).size(), 1u);
  EXPECT_EQ(VTGlyphCanvas::shading({}, QRectF(0, 0, 25, 25)), ui::ShapeStyle(ui::Color::clear()));
  EXPECT_EQ(VTTabGlyph::tintColors(false), std::vector<ui::Color>{ink});
}

// How much black ink (0…255) covers a pixel of the canvas on the harness's white page.
int alphaAt(const QImage &img, double x, double y) { return 255 - img.pixelColor(int(x), int(y)).red(); }

TEST(VTGlyphCanvas, DrawsInTheCentredSquareWithItsFillOpacity) {
  // A knockout without fills is the whole rounded square.
  const VTGlyphDrawing square{.knockout = true};
  ui::testing::Harness h(VTGlyphCanvas(square, {ui::Color::black()}, false), {40, 25});
  h.update();
  QImage img = h.render(1);
  EXPECT_EQ(alphaAt(img, 5, 12), 0) << "left of the 25-point square (dx 7.5)";
  EXPECT_EQ(alphaAt(img, 34, 12), 0) << "right of it";
  EXPECT_EQ(alphaAt(img, 9, 12), 255);
  EXPECT_EQ(alphaAt(img, 20, 12), 255);
  EXPECT_EQ(alphaAt(img, 8, 1), 0) << "the rounded corner";

  struct Row {
    double fillOpacity;
    int alpha;
  };
  for (const Row &row : std::vector<Row>{{1, 255}, {0.34, 87}}) {
    SCOPED_TRACE(row.fillOpacity);
    const VTGlyphDrawing d{.fills = {ui::Path(QRectF(0.1, 0.1, 0.8, 0.8))}, .fillOpacity = row.fillOpacity};
    h.setRoot(VTGlyphCanvas(d, {ui::Color::black()}, false));
    h.update();
    EXPECT_NEAR(alphaAt(h.render(1), 20, 12), row.alpha, 2);
  }
  // Even-odd: a second rectangle inside the first is a hole.
  const VTGlyphDrawing ring{.fills = {ui::Path(QRectF(0.1, 0.1, 0.8, 0.8)), ui::Path(QRectF(0.3, 0.3, 0.4, 0.4))}};
  h.setRoot(VTGlyphCanvas(ring, {ui::Color::black()}, false));
  h.update();
  img = h.render(1);
  EXPECT_EQ(alphaAt(img, 20, 12), 0);
  EXPECT_EQ(alphaAt(img, 12, 12), 255);
}

TEST(VTTabGlyph, RendersEveryKindSelectedAndNot) {
  ui::Views row;
  for (bool selected : {false, true})
    for (VTTabGlyphKind kind : allTabGlyphKinds) {
      VTTabGlyph glyph;
      glyph.kind = kind;
      glyph.isSelected = selected;
      row.push_back(glyph);
    }
  // Eight 25-point glyphs 12 apart and the padding take 304 points.
  ui::testing::Harness h(ui::HStack(ui::VerticalAlignment::center(), 12.0, row).padding(10), {320, 50});
  h.update();
  EXPECT_TRUE(matchesReference(h, "tab-glyphs", {.scale = 2}));
}

// A habits glyph whose ping the test raises, as the tab bar item does.
struct TappedGlyph : ui::Component<TappedGlyph> {
  ui::View body(ui::Context &ctx) const {
    const ui::State<long long> pings = ctx.state(0LL);
    VTTabGlyph glyph;
    glyph.pingCount = *pings;
    glyph.size = 50;
    return ui::Button([pings] { pings.set(*pings + 1); }, ui::View(glyph)).buttonStyle(ui::PlainButtonStyle())
        .accessibilityIdentifier("glyph");
  }
};

TEST(VTTabGlyph, ANewTapRestartsThePlayAndTheEarlierTapCannotEndIt) {
  FixedClock clock;
  ui::testing::Harness h(TappedGlyph{}, {60, 60});
  h.advance(0.1);
  const QImage rest = h.render(1);
  h.tap(h.find("glyph"));
  h.advance(0.3);
  EXPECT_NE(h.render(1), rest) << "playing (and popping)";
  h.tap(h.find("glyph"));
  // The pop is over after 0.57 s; the second play shows frame 23 until 0.6 s after its tap.
  h.advance(0.585);
  EXPECT_NE(h.render(1), rest) << "the second play runs whole";
  h.advance(0.05);
  EXPECT_EQ(h.render(1), rest) << "and ends 0.6 s after its tap";
}

}  // namespace kit_tab_glyph_test
