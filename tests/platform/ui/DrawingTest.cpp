// Drawing: paths, shapes, styles, effects and canvas, checked on rendered pixels.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/Image.h"
#include "platform/ui/ShapeSprites.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TurnedImages.h"
#include "support/ReferenceImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

using namespace ui;  // NOLINT: test file
using vantry_testing::largestDifference;

namespace {

QColor pixel(const QImage &img, QPointF logical) {
  const double s = img.devicePixelRatio();
  return img.pixelColor(int(logical.x() * s), int(logical.y() * s));
}

bool near(const QColor &a, const QColor &b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(Color, FromHueSaturationAndBrightness) {
  struct Row {
    double h, s, b;
    Color::Rgba rgba;
  };
  for (const Row &r : std::vector<Row>{
           {0, 1, 1, {1, 0, 0, 1}},
           {1.0 / 3, 1, 1, {0, 1, 0, 1}},
           {2.0 / 3, 1, 1, {0, 0, 1, 1}},
           {1, 1, 1, {1, 0, 0, 1}},            // the wheel closes on red
           {0.5, 0, 0.5, {0.5, 0.5, 0.5, 1}},  // no saturation: a grey of that brightness
           {0.6, 0.7, 1, {0.3, 0.58, 1, 1}},
           {0.965, 0.78, 1, {1, 0.22, 0.3838, 1}},
           {-0.25, 1, 1, {0.5, 0, 1, 1}},  // hue wraps around
           {0.1, 2, -1, {0, 0, 0, 1}},     // out of range saturation and brightness are limited
       }) {
    const Color::Rgba c = Color::hsb(r.h, r.s, r.b).components();
    EXPECT_NEAR(c.r, r.rgba.r, 1e-9) << r.h << " " << r.s << " " << r.b;
    EXPECT_NEAR(c.g, r.rgba.g, 1e-9) << r.h << " " << r.s << " " << r.b;
    EXPECT_NEAR(c.b, r.rgba.b, 1e-9) << r.h << " " << r.s << " " << r.b;
  }
  EXPECT_DOUBLE_EQ(Color::hsb(0.3, 0.5, 0.5, 0.4).components().a, 0.4);
}

TEST(Drawing, OpaqueImagesMadeInCodeDrawTheirPixels) {
  // Opaque pixels are kept without alpha and copied as they are, half and half.
  QImage opaque(40, 20, QImage::Format_RGB32);
  opaque.fill(QColor(10, 120, 200));
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) opaque.setPixelColor(x, y, QColor(250, 40, 30));
  ui::testing::Harness h(ZStack({Color::white(), Image::fromQImage(opaque, 2).resizable().frame(20, 10)}), {20, 10});
  const QImage img = h.render(2);
  EXPECT_EQ(img.pixelColor(5, 10), QColor(10, 120, 200));
  EXPECT_EQ(img.pixelColor(35, 10), QColor(250, 40, 30));
}

TEST(Path, ArcsFollowTheOriginalsDirection) {
  // Not clockwise: the angle grows, which turns clockwise on a y-down screen.
  Path p;
  p.addArc({50, 50}, 40, Angle::degrees(0), Angle::degrees(90), false);
  EXPECT_NEAR(p.currentPoint()->x(), 50, 1e-6);
  EXPECT_NEAR(p.currentPoint()->y(), 90, 1e-6);
  EXPECT_GT(p.boundingRect().right(), 89);   // passes the bottom-right quadrant
  EXPECT_GT(p.boundingRect().top(), 49);

  Path q;
  q.addArc({50, 50}, 40, Angle::degrees(0), Angle::degrees(90), true);  // the long way round
  EXPECT_NEAR(q.boundingRect().top(), 10, 0.5);
  EXPECT_NEAR(q.boundingRect().left(), 10, 0.5);
}

TEST(Path, TrimCutsByLength) {
  Path p;
  p.move({0, 0});
  p.addLine({100, 0});
  p.addLine({100, 100});
  const QRectF r = p.trimmed(0.25, 0.75).boundingRect();
  EXPECT_NEAR(r.left(), 50, 0.01);
  EXPECT_NEAR(r.bottom(), 50, 0.01);
  EXPECT_TRUE(p.trimmed(0.6, 0.6).isEmpty());
}

TEST(Path, ContinuousCornersStayInsideCircularOnes) {
  const QRectF r(0, 0, 100, 100);
  const Path smooth = Path::roundedRect(r, 20, RoundedCornerStyle::continuous);
  const Path round = Path::roundedRect(r, 20, RoundedCornerStyle::circular);
  // The smooth profile leaves the edge earlier than a circular corner does.
  EXPECT_FALSE(smooth.contains({18, 0.3}));
  EXPECT_TRUE(round.contains({18, 0.3}));
  EXPECT_TRUE(smooth.contains({50, 0.5}));
  // A radius past the shorter side's half becomes a capsule.
  EXPECT_TRUE(Path::roundedRect(QRectF(0, 0, 100, 20), 50).contains({50, 10}));
  EXPECT_FALSE(Path::roundedRect(QRectF(0, 0, 100, 20), 50).contains({1, 1}));
}

View scene() {
  const Color bg = Color::white(0.95);
  return ZStack(Alignment::topLeading(),
                {bg.frame(400, 300),
                 VStack(HorizontalAlignment::leading(), 20.0,
                        {HStack(20, {Circle().fill(Color::red()).frame(60, 60),
                                     RoundedRectangle(16).fill(Color::blue()).frame(80, 60).shadow(Color::black().opacity(0.5), 8, 0, 6),
                                     Capsule().stroke(Color::green(), 4).frame(80, 30),
                                     Circle().trim(0, 0.75).stroke(Color::orange(), StrokeStyle{8, LineCap::round}).frame(50, 50)}),
                         HStack(20, {Rectangle()
                                         .fill(LinearGradient({Color::red(), Color::blue()}, UnitPoint::leading(),
                                                              UnitPoint::trailing()))
                                         .frame(100, 40),
                                     Rectangle()
                                         .fill(ShapeStyle(AngularGradient(Gradient{Color::red(), Color::green(), Color::blue(), Color::red()},
                                                                          UnitPoint::center())))
                                         .frame(50, 50),
                                     Color::purple().frame(60, 40).opacity(0.5),
                                     Color::black().frame(60, 40).clipShape(Circle())}),
                         Canvas([](GraphicsContext &g, QSizeF size) {
                           Path p;
                           p.move({0, size.height()});
                           p.addCurve({size.width(), 0}, {size.width() * 0.3, -20}, {size.width() * 0.7, size.height() + 20});
                           g.stroke(p, Color::black(), StrokeStyle{3, LineCap::round, LineJoin::round, 10, {8, 6}});
                           GraphicsContext copy = g;
                           copy.translateBy(size.width() / 2, size.height() / 2);
                           copy.rotate(Angle::degrees(45));
                           copy.opacity = 0.5;
                           copy.fill(Path(QRectF(-10, -10, 20, 20)), Color::red());
                           g.fill(Path::ellipse(QRectF(0, 0, 12, 12)), Color::green());  // the original is unchanged
                         }).frame(300, 60)})
                     .padding(20)});
}

TEST(Drawing, SceneRendersShapesStylesAndEffects) {
  ui::testing::Harness h(scene(), {400, 300});
  const QImage img = h.render(2);
  EXPECT_TRUE(matchesReference(img, "drawing-scene"));
  EXPECT_TRUE(near(pixel(img, {50, 50}), QColor(0xFF, 0x3B, 0x30)));           // circle centre
  EXPECT_TRUE(near(pixel(img, {21, 21}), QColor::fromRgbF(0.95f, 0.95f, 0.95f)));  // outside the circle
  EXPECT_TRUE(near(pixel(img, {140, 50}), QColor(0x00, 0x7A, 0xFF)));           // rounded rectangle
  // The shadow darkens the background under the rectangle's bottom edge.
  const QColor shadow = pixel(img, {140, 84});
  EXPECT_LT(shadow.lightness(), QColor::fromRgbF(0.95f, 0.95f, 0.95f).lightness() - 10);
  // The gradient runs red to blue from leading to trailing.
  const QColor left = pixel(img, {22, 120}), right = pixel(img, {118, 120});
  EXPECT_GT(left.red(), left.blue());
  EXPECT_GT(right.blue(), right.red());
  // Half-transparent purple over the light background.
  const QColor purple = pixel(img, {220, 120});
  EXPECT_GT(purple.red(), 180);
  // Outside the clip circle of the black square, the background shows.
  EXPECT_TRUE(near(pixel(img, {281, 101}), QColor::fromRgbF(0.95f, 0.95f, 0.95f)));
  EXPECT_TRUE(near(pixel(img, {310, 120}), QColor(0, 0, 0)));
}

}  // namespace

#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace {

TEST(Drawing, HomeLikeScreenRendersCardsShadowsAndABar) {
  const Color parchment(0.788, 0.776, 0.737), ink(0.141, 0.110, 0.071);
  auto cell = [=](int i) {
    const Color tints[] = {Color(0.53, 0.61, 0.45), Color(0.70, 0.35, 0.33), Color(0.36, 0.46, 0.62), Color(0.80, 0.62, 0.30)};
    return VStack(HorizontalAlignment::center(), 8.0,
                  {RoundedRectangle(28).fill(tints[i % 4]).frame(std::nullopt, 150).shadow(Color::black().opacity(0.2), 10, 0, 6),
                   Text(QStringLiteral("Habit %1").arg(i + 1)).font(Font::headline()).foregroundColor(ink)})
        .padding(8);
  };
  Views items;
  for (const char *g : {"house.fill", "record.circle", "person.2.fill", "person.crop.circle"}) {
    items.push_back(Image::system(QString::fromLatin1(g)).font(Font::system(22)).foregroundColor(ink).frame(38, 38).frameMaxWidth());
  }
  View bar = HStack(0, items)
                 .padding(EdgeInsets(9, 6, 9, 6))
                 .background(RoundedRectangle(26).fill(parchment).shadow(Color::black().opacity(0.2), 11, 6, 6))
                 .padding(EdgeInsets(0, 16, 12, 16));
  View home = ScrollView(LazyVGrid({GridItem::flexible(), GridItem::flexible()}, HorizontalAlignment::center(), 18.0,
                                   Views{ForEach::range(0, 12, cell)})
                             .padding(16))
                  .safeAreaInset(Edge::bottom, bar)
                  .background(parchment);
  ui::testing::Harness h(home, {860, 900});
  EXPECT_TRUE(matchesReference(h, "home-like-screen"));
  EXPECT_TRUE(h.findText("Habit 1").exists());
  EXPECT_LT(h.findText("Habit 1").frame().top(), 200);
}

}  // namespace

namespace {

// A clip set by an ancestor (clipped, a scroll view) holds for the shapes under it.
TEST(Drawing, AncestorClipsHoldForDrawnShapes) {
  View v = ZStack({Color::white(),
                   ZStack({Rectangle().fill(Color(1, 0, 0)).frame(200, 200)}).frame(50, 50).clipped()});
  ui::testing::Harness h(v, {300, 300});
  const QImage img = h.render(1);
  EXPECT_TRUE(near(pixel(img, {150, 150}), QColor(255, 0, 0)));
  EXPECT_TRUE(near(pixel(img, {100, 150}), QColor(255, 255, 255)));
  EXPECT_TRUE(near(pixel(img, {150, 100}), QColor(255, 255, 255)));

  // A canvas's own clip narrows the ancestor's: only the left half of the 50-point square fills.
  View c = ZStack({Color::white(), ZStack({Canvas([](GraphicsContext &g, QSizeF) {
                                             Path left;
                                             left.addRect(QRectF(0, 0, 100, 200));
                                             g.clip(left);
                                             Path all;
                                             all.addRect(QRectF(0, 0, 200, 200));
                                             g.fill(all, Color(1, 0, 0));
                                           }).frame(200, 200)})
                                       .frame(50, 50)
                                       .clipped()});
  ui::testing::Harness hc(c, {300, 300});
  const QImage ci = hc.render(1);
  EXPECT_TRUE(near(pixel(ci, {140, 150}), QColor(255, 0, 0)));
  EXPECT_TRUE(near(pixel(ci, {160, 150}), QColor(255, 255, 255)));
  EXPECT_TRUE(near(pixel(ci, {100, 150}), QColor(255, 255, 255)));
  EXPECT_TRUE(near(pixel(ci, {140, 110}), QColor(255, 255, 255)));
}

}  // namespace

namespace {

// A page whose first drawing is an opaque fill over the whole window is the
// window's clear: the picture is exactly that of clearing and drawing it all.
TEST(Drawing, AnOpaquePageBackgroundBecomesTheWindowsClear) {
  const Color paper(0.788, 0.776, 0.737);
  auto content = [] {
    return VStack({RoundedRectangle(12).fill(Color(0.2, 0.4, 0.6).opacity(0.5)).frame(100, 60),
                   Text(QStringLiteral("Habit"))})
        .padding(20);
  };
  struct Row {
    const char *name;
    View view;
  };
  const std::vector<Row> rows = {
      {"opaque colour behind the page", ScrollView(content()).background(View(paper).ignoresSafeArea())},
      {"opaque colour first in a stack", ZStack({paper, ScrollView(content())})},
      {"opaque style background", ScrollView(content()).background(paper)},
      {"opaque gradient background",
       ScrollView(content()).background(LinearGradient({paper, Color(0.3, 0.4, 0.5)}, UnitPoint::top(), UnitPoint::bottom()))},
      {"gradient through a translucent stop",
       ScrollView(content()).background(LinearGradient({paper, Color(0.3, 0.4, 0.5).opacity(0.5)}, UnitPoint::top(), UnitPoint::bottom()))},
      {"translucent background", ScrollView(content()).background(paper.opacity(0.5))},
      {"background short of the window", ScrollView(content()).background(paper).padding(10)},
      {"background under opacity", ScrollView(content()).background(paper).opacity(0.7)},
      {"moved background", ScrollView(content()).background(paper).offset(5, 0)},
      {"no background", content()},
      // Fills tall enough that Qt would split them over its thread pool.
      {"large fills and strokes",
       ZStack({paper, Circle().fill(Color(0.8, 0.3, 0.2).opacity(0.6)).frame(180, 180),
               RoundedRectangle(30).strokeBorder(Color(0.1, 0.2, 0.7), 3).frame(260, 170), content()})},
  };
  for (const Row &row : rows) {
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(::testing::Message() << row.name << " at " << scale);
      ui::testing::Harness h(row.view, {300, 200});
      h.host().update();
      auto draw = [&](bool asClear) {
        QImage img((QSizeF(300, 200) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(scale);
        img.fill(asClear ? Qt::red : Qt::white);  // the clear covers whatever was there
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (asClear) renderCleared(h.host(), p, QColor(Qt::white));
        else h.host().render(p);
        return img;
      };
      EXPECT_TRUE(draw(true) == draw(false));
    }
  }
}

// A frame asked for on a pool thread is painted there, like any other, also
// when that thread is the pool's only one.
TEST(Drawing, AFrameAskedForOnAPoolThreadIsPaintedThere) {
  ui::testing::Harness h(
      ZStack({Color(0.9, 0.9, 0.85), Circle().fill(Color(0.2, 0.5, 0.3).opacity(0.7)).frame(150, 150)}),
      {200, 200});
  h.host().update();
  auto draw = [&](bool cleared) {
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (cleared) renderCleared(h.host(), p, QColor(Qt::white));
    else h.host().render(p);
    return img;
  };
  const QImage expected = draw(false);
  EXPECT_TRUE(draw(true) == expected);
  QThreadPool *pool = QThreadPool::globalInstance();
  const int saved = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QImage onPool;
  QSemaphore done;
  pool->start([&] {
    onPool = draw(true);
    done.release();
  });
  const bool finished = done.tryAcquire(1, 30000);  // a wait for itself would never end
  pool->setMaxThreadCount(saved);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(onPool == expected);
}

// Qt hands a fill of many spans to the global pool and waits for it; the
// kit's fills stay on the thread that paints. With the pool's only thread
// held until the frame is painted, a fill handed to it would wait for its
// release, which never comes before the hold times out.
TEST(Drawing, FillsStayOnThePaintingThread) {
  ui::testing::Harness h(ZStack({Color(0.9, 0.9, 0.85), Circle().fill(Color(0.2, 0.5, 0.3).opacity(0.7)).frame(560, 560)}),
                         {600, 600});
  h.host().update();
  QThreadPool *pool = QThreadPool::globalInstance();
  const int saved = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  QSemaphore holding, letGo;
  std::atomic<bool> releasedInTime = false;
  pool->start([&] {
    holding.release();
    releasedInTime = letGo.tryAcquire(1, 10000);
  });
  holding.acquire();
  RetainedFrame frame;
  frame.update(h.host(), QColor(Qt::white), 2);
  letGo.release();
  pool->waitForDone();
  pool->setMaxThreadCount(saved);
  EXPECT_TRUE(releasedInTime);
  QImage whole(frame.image().size(), QImage::Format_ARGB32_Premultiplied);
  whole.setDevicePixelRatio(2);
  QPainter p(&whole);
  renderCleared(h.host(), p, QColor(Qt::white));
  p.end();
  EXPECT_TRUE(frame.image() == whole);
}

// The harness's page painted whole over white into a picture of `pixels`
// (two a point) in `format`.
QImage paintedWhole(ui::testing::Harness &h, QSize pixels, QImage::Format format) {
  h.host().invalidate();
  h.host().update();
  QImage image(pixels, format);
  image.setDevicePixelRatio(2);
  QPainter p(&image);
  renderCleared(h.host(), p, QColor(Qt::white));
  p.end();
  return image;
}

// A shape met again (the same outline, colour, pen and place between pixels,
// elsewhere on the grid) is laid down from the picture kept the first time:
// pixel for pixel what Qt paints. Qt paints into 8-bit premultiplied RGBA
// with the same arithmetic, and no picture is kept for that format.
TEST(Drawing, ShapesDrawnAgainPaintWhatQtPaints) {
  auto shape = [](QPointF at) {
    Path p;
    p.move(at);
    p.addCurve(at + QPointF(60, 20), at + QPointF(20, -40), at + QPointF(40, 60));
    p.addQuadCurve(at + QPointF(0, 40), at + QPointF(30, 50));
    return p;
  };
  auto shift = std::make_shared<double>(0);
  // Whole points, quarter points and a clip that is a path, with a dashed pen, over and over.
  View scene = ZStack({Color(0.93, 0.92, 0.88), Canvas([=](GraphicsContext &g, QSizeF) {
                                                    for (int i = 0; i < 12; ++i) {
                                                      const QPointF at(20 + 70 * (i % 6) + *shift + (i >= 6 ? 0.25 : 0), 50 + 100 * (i / 6));
                                                      g.fill(shape(at), Color(0.2 + 0.05 * (i % 2), 0.5, 0.7, 0.6));
                                                      g.stroke(shape(at), Color(0.1, 0.2, 0.3),
                                                               i % 3 ? StrokeStyle{2, LineCap::round, LineJoin::round}
                                                                     : StrokeStyle{1.5, LineCap::butt, LineJoin::miter, 4, {6, 3}});
                                                    }
                                                    GraphicsContext clipped = g;
                                                    clipped.clip(Path::ellipse(QRectF(40, 230, 200, 60)));
                                                    for (int i = 0; i < 4; ++i) clipped.fill(shape(QPointF(40 + 60 * i + *shift, 220)), Color(0.8, 0.3, 0.2));
                                                  }).opacity(0.9)});
  ui::testing::Harness h(std::move(scene), {480, 300});
  auto painted = [&](QImage::Format format) {
    return paintedWhole(h, QSize(960, 600), format).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  const int keptBefore = shape_sprites::keptCount();
  for (double by : {0.0, 3.0, 7.0}) {
    *shift = by;
    const QImage qt = painted(QImage::Format_RGBA8888_Premultiplied);
    for (int again = 0; again < 2; ++again) EXPECT_TRUE(painted(QImage::Format_ARGB32_Premultiplied) == qt) << by << " " << again;
  }
  EXPECT_GT(shape_sprites::keptCount(), keptBefore);
}

// A shape's picture is made when the shape comes back soon, also past shapes
// drawn once; not when more than the pictures' budget of shapes drawn again
// came between (an animation's loop): the picture would be gone before its
// next use. A fill from a picture returns true; false leaves it to Qt.
TEST(Drawing, ShapesBackOnlyAfterMoreThanThePicturesBudgetAreNotKept) {
  QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QBrush brush(QColor(40, 90, 160));
  auto disc = [](double d) {
    QPainterPath path;
    path.addEllipse(QRectF(4.25, 4.25, d, d));
    return path;
  };
  auto fill = [&](const QPainterPath &path) { return shape_sprites::fill(p, path, brush); };
  // 120 discs of some 300 by 300 pixels, each once: over 32 MB of pictures' worth.
  auto discs = [&](double from) {
    for (int i = 0; i < 120; ++i) fill(disc(from + 0.1 * i));
  };
  const QPainterPath mark = disc(40), late = disc(41);
  EXPECT_FALSE(fill(mark));
  discs(290);
  EXPECT_TRUE(fill(mark));
  EXPECT_FALSE(fill(late));
  discs(270);
  discs(270);  // drawn again
  EXPECT_FALSE(fill(late));
  EXPECT_TRUE(fill(late));  // back soon this time
}

// A soft blob whose edge pixels are faint (as the art's blurred sprites), or
// with a solid frame that reaches the edge.
QImage blob(bool faint) {
  QImage image(180, 240, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QRadialGradient glow(90, 120, 88);
  glow.setColorAt(0, QColor(250, 180, 60, 230));
  glow.setColorAt(1, QColor(250, 180, 60, 0));
  p.fillRect(image.rect().adjusted(1, 1, -1, -1), glow);
  if (!faint) {
    p.setPen(QPen(QColor(30, 90, 200), 2));
    p.drawRect(QRectF(image.rect()).adjusted(1, 1, -1, -1));
  }
  return image;
}

TEST(Drawing, TurnedImagesLayDownWhatQtDoes) {
  // The blit alone, turned and scaled, at full and part opacity, cut by a
  // clip. A sample on the line between two pixels may take the other one: a
  // level or two of this gentle blob.
  const QImage sprite = blob(true);
  EXPECT_TRUE(turned_images::faintEdges(sprite));
  EXPECT_FALSE(turned_images::faintEdges(blob(false)));
  // The kept footprint keeps that answer; one with solid edges covers the whole image.
  const QImage solid = blob(false);
  EXPECT_TRUE(turned_images::keptFootprint(sprite).faint);
  const turned_images::Footprint &whole = turned_images::keptFootprint(solid);
  EXPECT_FALSE(whole.faint);
  EXPECT_FALSE(whole.clear);
  EXPECT_LE(whole.low[0], 0);
  EXPECT_GE(whole.high[0], solid.width());
  for (const bool wide : {true, false}) {
    if (!turned_images::useWideRowsForTesting(wide)) continue;
    // Upright and enlarged, the rows are fetched without gathers.
    for (const auto &[smooth, opacity, degrees, enlarged] :
         {std::tuple{false, 1.0, 33.0, false}, {false, 0.6, 33.0, false}, {true, 1.0, 33.0, false}, {true, 0.6, 33.0, false},
          {false, 0.6, 0.0, false}, {true, 0.6, 0.0, false}, {false, 1.0, 0.0, true}, {false, 0.6, 0.0, true}}) {
      QImage qt(300, 260, QImage::Format_ARGB32_Premultiplied);
      qt.fill(QColor(20, 40, 60));
      QImage ours = qt.copy();
      QTransform turn;
      turn.translate(150, 130);
      turn.rotate(degrees);
      if (enlarged) turn.scale(1.1, 1.05);
      else turn.scale(0.85, 0.8);
      turn.translate(-90, -120);
      const QRect clip(40, 30, 200, 150);
      {
        QPainter p(&qt);
        p.setClipRect(clip);
        p.setOpacity(opacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        p.setTransform(turn);
        p.drawImage(QPointF(0, 0), sprite);
      }
      ASSERT_TRUE(turned_images::draw(ours, sprite, turn, opacity, clip, smooth));
      EXPECT_LE(largestDifference(qt, ours, QImage::Format_ARGB32_Premultiplied), 3)
          << wide << " " << smooth << " " << opacity << " " << degrees << " " << enlarged;
      EXPECT_EQ(ours.pixelColor(20, 20), QColor(20, 40, 60)) << "outside the clip";
    }
  }
  turned_images::useWideRowsForTesting(true);
  // Through a drawing: smoothed and unsmoothed images turned inside plain,
  // clipped and rounded clips, with a framed image Qt still draws, paint what Qt paints
  // (the kit's blit takes only premultiplied ARGB targets; Qt paints the RGBA one).
  const QImage framed = blob(false);
  // The last is upright, scaled, at part opacity: the blit takes that too.
  View turned = ZStack({Color(0.1, 0.12, 0.2), Canvas([=](GraphicsContext &g, QSizeF) {
                          for (int i = 0; i < 5; ++i) {
                            GraphicsContext c = g;
                            c.opacity = i % 2 ? 0.7 : 1;
                            c.translateBy(60 + 80 * i, 90);
                            if (i < 4) c.rotate(Angle::degrees(17 + 40 * i));
                            else c.opacity = 0.55;
                            const Image image = Image::fromQImage(i == 3 ? framed : sprite, 1).resizable();
                            c.draw(i == 1 ? image : image.interpolation(ImageInterpolation::none), QRectF(-45, -60, 90, 120));
                          }
                        })});
  for (const View &scene : {turned, View(turned).frame(300, 150).clipped(), View(turned).clipShape(RoundedRectangle(30))}) {
    ui::testing::Harness h(View(scene).frame(440, 200), {440, 200});
    auto painted = [&](QImage::Format format) { return paintedWhole(h, QSize(880, 400), format); };
    EXPECT_LE(largestDifference(painted(QImage::Format_RGBA8888_Premultiplied), painted(QImage::Format_ARGB32_Premultiplied),
                                QImage::Format_ARGB32_Premultiplied),
              3);
  }
}

TEST(Drawing, TurnedImagesNarrowedToTheirFootprintDrawTheSamePixels) {
  // Rows narrowed to where a sprite is not clear skip only clear samples:
  // the soft blob's clear corners, and a sprite lit at one corner pixel and
  // a lone pixel in the middle, whose pixels sit right on the bands.
  QImage corners(90, 70, QImage::Format_ARGB32_Premultiplied);
  corners.fill(Qt::transparent);
  corners.setPixel(0, 0, qRgba(200, 40, 40, 255));
  corners.setPixel(44, 33, qRgba(40, 200, 40, 200));
  QImage clear(40, 40, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  EXPECT_TRUE(turned_images::footprintOf(clear).clear);
  for (const QImage &sprite : {blob(true), corners}) {
    const turned_images::Footprint footprint = turned_images::footprintOf(sprite);
    ASSERT_FALSE(footprint.clear);
    for (const bool wide : {true, false}) {
      if (!turned_images::useWideRowsForTesting(wide)) continue;
      for (const double angle : {0.0, 7.0, 33.0, 90.0, 151.0, 222.5})
        for (const bool smooth : {false, true}) {
          QImage plain(300, 260, QImage::Format_ARGB32_Premultiplied);
          plain.fill(QColor(20, 40, 60));
          QImage narrowed = plain.copy();
          QTransform turn;
          turn.translate(150.3, 130.6);
          turn.rotate(angle);
          turn.scale(1.7, 1.9);
          turn.translate(-sprite.width() / 2.0, -sprite.height() / 2.0);
          ASSERT_TRUE(turned_images::draw(plain, sprite, turn, 0.8, plain.rect(), smooth));
          ASSERT_TRUE(turned_images::draw(narrowed, sprite, turn, 0.8, plain.rect(), smooth, footprint));
          EXPECT_EQ(largestDifference(plain, narrowed, QImage::Format_ARGB32_Premultiplied), 0)
              << wide << " " << angle << " " << smooth;
        }
    }
  }
  turned_images::useWideRowsForTesting(true);
}

// A frame after a pass records every drawing again into the storage the last
// frame used: what changed and what did not must draw exactly as a fresh host
// draws the same page, through clips, shadows, z-order, offsets and opacity.
struct RedrawModel : ObservableObject {
  Published<int> count{this, 0};
  Published<bool> unrelated{this, false};
};

struct RedrawPage : Component<RedrawPage> {
  RedrawModel *model = nullptr;
  View body(Context &ctx) const {
    ctx.observe(*model);
    const int n = model->count;
    return ZStack({Color(0.93, 0.92, 0.88),
                   VStack({Text(QStringLiteral("Count %1").arg(n)),
                           HStack({Circle().fill(Color(0.8, 0.3, 0.2)).frame(40, 40).zIndex(1),
                                   RoundedRectangle(8).fill(Color(0.2, 0.4, 0.7).opacity(0.6)).frame(60, 40).offset(-20, 0),
                                   Rectangle()
                                       .fill(Color(0.3, 0.6, 0.3))
                                       .frame(30.0 + 10 * n, 30)
                                       .shadow(Color(0, 0, 0, 0.4), 3, 0, 2)}),
                           Text(QStringLiteral("Unchanged"))
                               .padding(6)
                               .background(Color(1, 1, 1, 0.7))
                               .clipShape(RoundedRectangle(6))
                               .opacity(0.8),
                           Capsule().strokeBorder(Color(0.1, 0.1, 0.1), 2).frame(120, 24).clipped()})
                       .padding(12)});
  }
};

TEST(Drawing, AFrameAfterAPassDrawsAsAFreshHost) {
  auto draw = [](ui::Host &host) {
    QImage img(260, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderCleared(host, p, QColor(Qt::white));
    return img;
  };
  struct Step {
    const char *name;
    std::function<void(RedrawModel &)> change;
  };
  const std::vector<Step> steps = {
      {"state nothing draws", [](RedrawModel &m) { m.unrelated = !m.unrelated.get(); }},
      {"a text and a size", [](RedrawModel &m) { m.count = m.count.get() + 1; }},
      {"nothing", [](RedrawModel &) {}},
  };
  RedrawModel model;
  ui::testing::Harness h(RedrawPage{{}, &model}, {260, 200});
  h.host().update();
  draw(h.host());
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    const std::uint64_t passes = h.host().passCount();
    step.change(model);
    h.host().invalidate();
    h.host().update();
    EXPECT_GT(h.host().passCount(), passes);
    RedrawModel freshModel;
    freshModel.count = model.count.get();
    ui::testing::Harness fresh(RedrawPage{{}, &freshModel}, {260, 200});
    fresh.host().update();
    EXPECT_TRUE(draw(h.host()) == draw(fresh.host()));
  }
}

}  // namespace

namespace {

TEST(Drawing, ASymbolTakesAGradientForegroundStyle) {
  const ShapeStyle sideways = LinearGradient({Color::red(), Color::blue()}, UnitPoint::leading(), UnitPoint::trailing());
  ui::testing::Harness h(Image::system("square.grid.2x2.fill").font(Font::system(80)).foregroundStyle(sideways).frame(100, 100),
                         {100, 100});
  h.update();
  const QImage img = h.render(1);
  // The grid's top-left and top-right tiles, inside the symbol's box.
  const QColor left = img.pixelColor(28, 30), right = img.pixelColor(72, 30);
  EXPECT_GT(left.red(), left.blue() + 60) << "red at the leading side";
  EXPECT_GT(right.blue(), right.red() + 60) << "blue at the trailing side";
}

// Dash lengths are points along the line at every width: a pen of Qt's own
// counts them in line widths, so a width of 3 would triple them.
TEST(Drawing, DashLengthsStayInPointsAtEveryWidth) {
  for (double width : {1.0, 3.0}) {
    const StrokeStyle dashed{.lineWidth = width, .dash = {6, 4}};
    auto line = [](double y) {
      Path p;
      p.move({0, y});
      p.addLine({60, y});
      return p;
    };
    View view = ZStack(Alignment::topLeading(),
                       {
                           Color::white(),
                           Canvas([=](GraphicsContext &g, QSizeF) { g.stroke(line(10), Color::black(), dashed); })
                               .frame(60.0, 20.0),
                           PathShape([=](const QRectF &) { return line(30); }).stroke(Color::black(), dashed).frame(60.0, 40.0),
                       });
    ui::testing::Harness h(view.frame(60.0, 40.0, Alignment::topLeading()), {60, 40});
    const QImage img = h.render(2);  // a line of width 1 covers two whole pixel rows
    for (double y : {10.0, 30.0}) {
      SCOPED_TRACE(QStringLiteral("width %1, line at %2").arg(width).arg(y).toStdString());
      for (double x : {3.0, 13.0, 23.0, 53.0}) EXPECT_LT(pixel(img, {x, y}).lightness(), 80) << "dash at " << x;
      for (double x : {8.0, 18.0, 28.0, 58.0}) EXPECT_GT(pixel(img, {x, y}).lightness(), 200) << "gap at " << x;
    }
  }
}

}  // namespace
