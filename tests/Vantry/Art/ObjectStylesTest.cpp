#include "Art/ObjectStyles.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;

namespace object_styles_test {

QColor qt(const ui::Color &c) {
  const ui::Color::Rgba v = c.components();
  return QColor::fromRgbF(float(v.r), float(v.g), float(v.b), float(v.a));
}

constexpr double kSize = 30;     // icon size o
constexpr double kCell = 150;    // points per object
constexpr double kScale = 2;

// One object in one style at f, centred in a cell of stone paper, at scale 2.
QImage rendered(const ObjectStyleSpec &spec, int habitId, double f, double t = 0) {
  QImage image(QSize(int(kCell * kScale), int(kCell * kScale)), QImage::Format_ARGB32_Premultiplied);
  image.fill(qt(PaperPalette::backdrop()));
  ui::DisplayList list;
  ui::GraphicsContext g(list, ui::EnvironmentValues(), {kCell, kCell});
  g.translateBy(kCell / 2, kCell / 2);
  spec.render(g, styleObjectArt(habitId, kSize), f, t);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(kScale, kScale);
  list.replay(painter);
  return image;
}
QImage rendered(int styleId, int habitId, double f) { return rendered(ObjectStyleSpec::withId(styleId), habitId, f); }

// The colour at a point given in points from the object's centre.
QColor at(const QImage &image, QPointF p) {
  return image.pixelColor(int((kCell / 2 + p.x()) * kScale), int((kCell / 2 + p.y()) * kScale));
}
bool isBackdrop(const QColor &c) {
  const QColor stone = qt(PaperPalette::backdrop());
  return std::abs(c.red() - stone.red()) < 4 && std::abs(c.green() - stone.green()) < 4 &&
         std::abs(c.blue() - stone.blue()) < 4;
}
bool isDark(const QColor &c) { return c.lightness() < 70; }
// Greener than the stone paper: sage or deep sage over it.
bool isSage(const QColor &c) { return c.green() > c.red() + 8 && c.green() > c.blue() + 8; }
bool isGold(const QColor &c) { return c.red() > c.blue() + 50 && c.red() > 150; }

// The share of pixels that differ by more than a small tolerance.
double difference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  long differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col)
      differing += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                       std::abs(qBlue(p[col]) - qBlue(q[col])) >
                   24;
  }
  return double(differing) / (x.width() * x.height());
}

// The eight sample objects in a row.
QImage row(int styleId, double f) {
  QImage sheet(QSize(int(8 * kCell * kScale), int(kCell * kScale)), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&sheet);
  for (int id = 0; id < 8; ++id) painter.drawImage(QPointF(id * kCell * kScale, 0), rendered(styleId, id, f));
  return sheet;
}

}  // namespace object_styles_test

using namespace object_styles_test;

TEST(ObjectStyles, TableOfTwenty) {
  const std::vector<ObjectStyleSpec> &all = ObjectStyleSpec::all();
  ASSERT_EQ(all.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(all[i].id, i + 1);
    EXPECT_NE(all[i].render, nullptr);
  }
  EXPECT_EQ(all[0].title, "Rising ink");
  EXPECT_EQ(all[6].title, "The stipple");
  EXPECT_EQ(all[18].subtitle, "ink floods the plate; done is white-on-ink");
  EXPECT_EQ(all[15].subtitle, QString::fromUtf8("left side then right \u2014 sleep's native tongue"));
  EXPECT_EQ(&ObjectStyleSpec::all(), &all) << "built once";
  for (int id : {0, 21, -4}) EXPECT_EQ(ObjectStyleSpec::withId(id).id, 1) << id;
  EXPECT_EQ(ObjectStyleSpec::withId(20).title, "The checkmark");
}

TEST(ObjectStyles, ObjectArtByHabitId) {
  for (int id = 0; id < 7; ++id)
    EXPECT_EQ(styleObjectArt(id, 40).bounds, objectArt(HabitObjectKind(id), 40)->bounds) << id;
  for (int id : {7, 8, -1}) {
    const ObjectArt sprig = styleObjectArt(id, 40);
    EXPECT_EQ(sprig.bounds, QRectF(-40, -36, 80, 68)) << id;
    EXPECT_EQ(sprig.fills.size(), 3u);
    EXPECT_EQ(sprig.strokes.size(), 1u);
  }
}

// Arcs keep their direction: from the top toward the right, a quarter with
// the flag false, three quarters the other way round.
TEST(ObjectStyles, QuarterArcEachWay) {
  ui::Path shortWay, longWay;
  shortWay.addArc({0, 0}, 10, ui::Angle::degrees(-90), ui::Angle::degrees(0), false);
  longWay.addArc({0, 0}, 10, ui::Angle::degrees(-90), ui::Angle::degrees(0), true);
  const QRectF quarter = shortWay.boundingRect();
  EXPECT_NEAR(quarter.left(), 0, 1e-6);
  EXPECT_NEAR(quarter.top(), -10, 1e-6);
  EXPECT_NEAR(quarter.right(), 10, 1e-6);
  EXPECT_NEAR(quarter.bottom(), 0, 1e-6);
  EXPECT_NEAR(longWay.boundingRect().left(), -10, 1e-6);
  EXPECT_NEAR(longWay.boundingRect().bottom(), 10, 1e-6);
}

// What each style shows where its Part says it changes. The bed (id 1) is
// wider than tall: bounds 63 × 37.5 at o = 30, foot at y = 18.
TEST(ObjectStyles, StagesShowWhereTheyShould) {
  const QRectF b = styleObjectArt(1, kSize).bounds;
  const double coin = 0.68 * b.width() * 0.9;
  // The coin: at 0.5 the two right-hand quarters, top first.
  const QImage coinHalf = rendered(3, 1, 0.5), coinNone = rendered(3, 1, 0);
  const auto onCoin = [&](double degrees) {
    const double a = degrees * M_PI / 180;
    return QPointF(coin * std::cos(a), coin * std::sin(a));
  };
  EXPECT_TRUE(isSage(at(coinHalf, onCoin(-45))));
  EXPECT_TRUE(isSage(at(coinHalf, onCoin(45))));
  EXPECT_FALSE(isSage(at(coinHalf, onCoin(135))));
  EXPECT_FALSE(isSage(at(coinHalf, onCoin(-135))));
  EXPECT_FALSE(isSage(at(coinNone, onCoin(-45))));
  EXPECT_TRUE(isDark(at(rendered(3, 1, 0.98), onCoin(135)))) << "done flips the coin dark";

  // The frame: at 0.5 its full left side and top, nothing of the right side.
  const QImage frame = rendered(4, 1, 0.5);
  EXPECT_TRUE(isSage(at(frame, {b.left() - 10, b.bottom()})));
  EXPECT_TRUE(isSage(at(frame, {b.right(), b.top() - 10})));
  EXPECT_TRUE(isBackdrop(at(frame, {b.right() + 10, b.center().y()})));
  EXPECT_TRUE(isBackdrop(at(rendered(4, 1, 0.02), {b.left() - 10, b.bottom() - 1}))) << "no dot-sized side";

  // The stamp's gold dot from 0.98, above the top-right corner.
  EXPECT_TRUE(isGold(at(rendered(2, 1, 0.98), {b.right() + 6, b.top() - 2})));
  EXPECT_FALSE(isGold(at(rendered(2, 1, 0.979), {b.right() + 6, b.top() - 2})));

  // The halves at 0.5: the left of the mattress inked, the right not.
  const QImage halves = rendered(16, 1, 0.5);
  const double mattress = kSize * 0.19;  // the mattress's middle line
  EXPECT_TRUE(isDark(at(halves, {-0.5 * kSize, mattress})));
  EXPECT_FALSE(isDark(at(halves, {0.5 * kSize, mattress})));

  // The reversal at 0.5: the plate's lower half in ink, the object knocked out
  // in stone; its upper half still paper.
  const QImage reversal = rendered(19, 1, 0.5);
  EXPECT_TRUE(isDark(at(reversal, {b.left() - 6, b.bottom() + 6})));
  EXPECT_TRUE(isBackdrop(at(reversal, {-0.5 * kSize, mattress})));
  EXPECT_TRUE(isBackdrop(at(reversal, {b.left() - 6, b.top() - 6})));

  // The checkmark at 0.3: pip 0 full, pip 1 faint (share 0.2), pips 2 and 3 rings.
  const QImage pips = rendered(20, 1, 0.3);
  const auto pip = [&](int i) { return at(pips, {b.center().x() + (i - 1.5) * 13, b.bottom() + 12}); };
  EXPECT_TRUE(isSage(pip(0)));
  EXPECT_TRUE(isSage(pip(1)));
  EXPECT_GT(pip(1).lightness(), pip(0).lightness());
  EXPECT_TRUE(isBackdrop(pip(2)));
  EXPECT_TRUE(isBackdrop(pip(3)));
  EXPECT_TRUE(isGold(at(rendered(20, 1, 1), {b.right() + 5, b.top() - 5}))) << "the check's arm ends outside";
}

// Thresholds: where a style must not change, and where it must.
TEST(ObjectStyles, ThresholdsAndSteadyRanges) {
  struct Case {
    int style;
    double a, b;
    bool same;
  };
  const Case cases[] = {
      {7, 0, 0.02, true},        // the stipple draws no dot up to 0.02
      {7, 0.96, 0.975, true},    // all 130 dots from 0.96
      {7, 0.5, 0.6, false},
      {18, 0.375, 0.624, true},  // step 2
      {18, 0.374, 0.375, false},
      {18, 0.875, 0.97, true},   // step 4 is solid
      {8, 0.979, 0.98, false},   // the seal closes
      {5, 0, 0.02, true},        // no blot
      {17, 0.5, 0.75, false},
      {13, 0.5, 0.504, true},    // a piece under 0.02 of its share draws nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " at " << c.a << " and " << c.b);
    const double d = difference(rendered(c.style, 4, c.a), rendered(c.style, 4, c.b));
    if (c.same)
      EXPECT_EQ(d, 0);
    else
      EXPECT_GT(d, 0);
  }
  // The sketch's three passes sit in the same places on every frame.
  EXPECT_EQ(difference(rendered(ObjectStyleSpec::withId(15), 2, 0.3, 0), rendered(ObjectStyleSpec::withId(15), 2, 0.3, 99)),
            0);
}

// Every style, every object: changes with the fraction, and no two styles look
// alike. Contact sheets (five styles a sheet, each object at 0, 0.5 and 1) land
// in the build tree to be looked at.
TEST(ObjectStyles, EveryStyleEveryObject) {
  const double fractions[] = {0, 0.5, 1};
  constexpr double cell = 100;  // pixels a drawing on the sheet
  std::vector<QImage> sheets(4);
  for (QImage &sheet : sheets) {
    sheet = QImage(QSize(int(24 * cell), int(5 * cell)), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
  }
  // Each style's eight objects at 0.3, 0.5 and 0.7, halved, for the distances.
  std::vector<std::vector<QImage>> looks;
  for (const ObjectStyleSpec &spec : ObjectStyleSpec::all()) {
    SCOPED_TRACE(spec.title.toStdString());
    QPainter painter(&sheets[(spec.id - 1) / 5]);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int id = 0; id < 8; ++id) {
      QImage images[3];
      for (int k = 0; k < 3; ++k) {
        images[k] = rendered(spec, id, fractions[k]);
        painter.drawImage(QRectF((3 * id + k) * cell, ((spec.id - 1) % 5) * cell, cell, cell), images[k]);
      }
      EXPECT_GT(difference(images[0], images[1]), 0.002) << "object " << id;
      EXPECT_GT(difference(images[1], images[2]), 0.002) << "object " << id;
    }
    looks.push_back({});
    for (double f : {0.3, 0.5, 0.7}) looks.back().push_back(row(spec.id, f).scaled(int(4 * kCell), int(kCell / 2)));
  }
  for (size_t i = 0; i < sheets.size(); ++i)
    EXPECT_FALSE(ui::testing::writeArtifact(sheets[i], QStringLiteral("object-styles-%1").arg(i + 1)).isEmpty());
  // The closest pair (the stamp and rising ink differ only in their outlines)
  // still differs in about 0.8% of the pixels.
  double closest = 1;
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) {
      double farthest = 0;
      for (size_t k = 0; k < looks[i].size(); ++k) farthest = std::max(farthest, difference(looks[i][k], looks[j][k]));
      closest = std::min(closest, farthest);
      EXPECT_GT(farthest, 0.005) << "styles " << i + 1 << " and " << j + 1;
    }
  std::printf("closest two styles differ in %.2f%% of the pixels\n", 100 * closest);
}

TEST(ObjectStyles, References) {
  for (int style : {1, 7, 19})
    EXPECT_TRUE(matchesReference(row(style, 0.5), QStringLiteral("object-style-%1-half").arg(style)));
}
