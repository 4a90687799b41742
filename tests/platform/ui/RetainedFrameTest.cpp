// The picture kept between frames: what each frame repaints, and that the
// picture always equals one painted whole.
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/RenderDetail.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowImage.h"

#include <QPainter>

#include <cmath>
#include <functional>

using namespace ui;  // NOLINT: test file

namespace {

const QColor kClear(236, 236, 236);

// What the rows show: one shared value per row, written by the test.
struct Shown {
  std::vector<int> values = std::vector<int>(100, 0);
};

struct ShownRow : Component<ShownRow> {
  int index;
  std::shared_ptr<Shown> shown;
  View body() const {
    const int v = shown->values[size_t(index)];
    return HStack(VerticalAlignment::center(), 8.0,
                  {Circle().fill(Color(0.2 + 0.006 * index, 0.5, 0.7 - 0.005 * index)).frame(14, 14),
                   Text(QStringLiteral("ShownRow %1 · %2").arg(index).arg(v)), Spacer()})
        .padding(EdgeInsets(3, 10, 3, 10))
        .frame(std::nullopt, 26)
        .background(v % 2 ? Color(0.9, 0.8, 0.6) : Color(0.95, 0.95, 0.92));
  }
};

View rows(std::shared_ptr<Shown> shown, int count) {
  return VStack(HorizontalAlignment::leading(), 0.0,
                Views{ForEach::range(0, count, [shown](int i) { return ShownRow{{}, i, shown}; })});
}

View scrollingRows(std::shared_ptr<Shown> shown, bool indicators = false) {
  return ScrollView(verticalAxis, indicators,
                    LazyVStack(HorizontalAlignment::leading(), 0.0,
                               Views{ForEach::range(0, 100, [shown](int i) { return ShownRow{{}, i, shown}; })}))
      .background(Color(0.8, 0.78, 0.74));
}

QImage paintedWhole(Host &host, double scale) {
  QImage image((host.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  QPainter p(&image);
  renderCleared(host, p, kClear);
  return image;
}

// Pixels whose channels differ by more than rounding.
int differingPixels(const QImage &a, const QImage &b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      n += std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                     std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))}) > 2;
    }
  }
  return n;
}

QRect pixelsOf(const QRectF &points, double scale) {
  return QRectF(points.topLeft() * scale, points.size() * scale).toAlignedRect();
}

TEST(RetainedFrame, AChangeInOneRowRepaintsOnlyThatRow) {
  auto shown = std::make_shared<Shown>();
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ui::testing::Harness h(rows(shown, 12), {320, 360});
    RetainedFrame frame;
    EXPECT_EQ(frame.update(h.host(), kClear, scale), QRegion(QRect(QPoint(), QSize(320, 360) * scale)));
    // Nothing changed: nothing is painted.
    h.host().invalidate();
    h.update();
    EXPECT_TRUE(frame.update(h.host(), kClear, scale).isEmpty());

    shown->values[4] = 7;
    h.host().invalidate();
    h.update();
    const QRegion painted = frame.update(h.host(), kClear, scale);
    // The twelve rows stand in the middle of the window.
    const QRect row = pixelsOf(QRectF(0, (360 - 12 * 26) / 2 + 4 * 26, 320, 26), scale).adjusted(-2, -2, 2, 2);
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_TRUE(row.contains(painted.boundingRect())) << painted.boundingRect().y() << " " << painted.boundingRect().height();
    EXPECT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), scale)), 0);
    shown->values[4] = 0;
  }
}

TEST(RetainedFrame, AScrollMovesThePixelsAndPaintsOnlyTheNewStrip) {
  for (bool indicators : {false, true}) {
    SCOPED_TRACE(indicators ? "with the scroll indicator" : "without indicators");
    auto shown = std::make_shared<Shown>();
    ui::testing::Harness h(scrollingRows(shown, indicators), {320, 300});
    RetainedFrame frame;
    const double scale = 2;
    frame.update(h.host(), kClear, scale);
    for (double by : {-30.0, -13.0, 20.0}) {
      SCOPED_TRACE(by);
      h.scroll({160, 150}, {0, by});
      const QRegion changed = frame.update(h.host(), kClear, scale);
      const QRect strip = by < 0 ? pixelsOf(QRectF(0, 300 + by, 320, -by), scale) : pixelsOf(QRectF(0, 0, 320, by), scale);
      // The indicator at the trailing edge is painted where it was and where it is.
      const QRegion indicator = indicators ? QRegion(pixelsOf(QRectF(300, 0, 20, 300), scale)) : QRegion();
      EXPECT_TRUE(QRegion(strip).subtracted(frame.drawn()).isEmpty());
      EXPECT_EQ(frame.drawn().subtracted(strip).subtracted(indicator), QRegion());
      EXPECT_EQ(changed, QRegion(pixelsOf(QRectF(0, 0, 320, 300), scale)));
      EXPECT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), scale)), 0);
    }
  }
}

// A translucent bar above the scroll view reads only what lies beneath it, and
// an opaque bar over the rows is painted anyway: a scroll paints the strip that
// came into view and the bar over it, not the bar above, and moves no pixel
// the bar covers.
TEST(RetainedFrame, AScrollBetweenBarsPaintsOnlyTheStripAndTheBarOverIt) {
  auto shown = std::make_shared<Shown>();
  const View screen =
      VStack(HorizontalAlignment::center(), 0.0,
             {Rectangle().fill(ShapeStyle::material(Material::ultraThin)).frame(std::nullopt, 40),
              scrollingRows(shown).overlay(Rectangle().fill(Color(0.3, 0.3, 0.35)).frame(std::nullopt, 50), Alignment::bottom())});
  ui::testing::Harness h(screen, {320, 300});
  RetainedFrame frame;
  const double scale = 2;
  frame.update(h.host(), kClear, scale);
  for (double by : {-30.0, -13.0, 20.0, -7.0}) {
    SCOPED_TRACE(by);
    h.scroll({160, 150}, {0, by});
    frame.update(h.host(), kClear, scale);
    // Where the drawing may change: the strip, the bar over the rows with its
    // pixels' old place, and the bar above's edge the viewport shares.
    const QRectF strip = by < 0 ? QRectF(0, 250 + by, 320, -by) : QRectF(0, 40, 320, by);
    const QRegion allowed = QRegion(pixelsOf(strip, scale))
                                .united(pixelsOf(QRectF(0, 249 - std::abs(by), 320, 51 + std::abs(by)), scale))
                                .united(pixelsOf(QRectF(0, 40, 320, 1), scale).translated(0, by > 0 ? int(by * scale) : 0))
                                .united(pixelsOf(QRectF(0, 40, 320, 1), scale));
    EXPECT_TRUE(QRegion(pixelsOf(strip, scale)).subtracted(frame.drawn()).isEmpty());
    EXPECT_EQ(frame.drawn().subtracted(allowed), QRegion()) << frame.drawn().boundingRect().y();
    EXPECT_FALSE(frame.drawn().intersects(pixelsOf(QRectF(0, 0, 320, 40), scale)));
    EXPECT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), scale)), 0);
  }
}

// The picture's buffer, on huge pages when it is big enough, is laid out as a
// plain image of its size: painting draws the same pixels, and a copy written
// to leaves it as it was.
TEST(RetainedFrame, AWindowImageIsAPlainImageOfItsSize) {
  const struct {
    QSize size;
    QImage::Format format;
  } cases[] = {
      {{64, 48}, QImage::Format_ARGB32_Premultiplied},     // far below a huge page: a plain image
      {{1200, 800}, QImage::Format_ARGB32_Premultiplied},  // a window at 1x
      {{2401, 1603}, QImage::Format_ARGB32_Premultiplied}, // odd sizes at 2x
      {{2401, 1603}, QImage::Format_RGB888},               // rows padded past their last pixel
      {{2401, 1000}, QImage::Format_Grayscale8},           // a byte a pixel, rows padded to 4 bytes
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 format %3").arg(c.size.width()).arg(c.size.height()).arg(int(c.format)).toStdString());
    QImage kept = windowImage(c.size, c.format);
    QImage plain(c.size, c.format);
    ASSERT_EQ(kept.size(), plain.size());
    ASSERT_EQ(kept.format(), plain.format());
    ASSERT_EQ(kept.bytesPerLine(), plain.bytesPerLine());
    for (QImage *image : {&kept, &plain}) {
      image->fill(Qt::white);
      QPainter p(image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::black, 3));
      p.drawEllipse(QRectF(QPointF(1.5, 2.25), QSizeF(c.size) - QSizeF(4, 5)));
      p.drawLine(QPointF(0, c.size.height() - 1), QPointF(c.size.width() - 1, 0));
    }
    EXPECT_EQ(kept, plain);
    QImage copy = kept;
    copy.fill(Qt::black);
    EXPECT_EQ(kept, plain) << "writing to a copy changed the kept image";
  }
}

// Frames after all sorts of changes equal the same frames painted whole.
// A new clear (the colour scheme turned) repaints every pixel without
// comparing the drawing, so the frame after it has nothing to compare with and
// repaints everything too; from then on a frame repaints only what changed.
TEST(RetainedFrame, ANewClearRepaintsAllAndTheFrameAfterItToo) {
  auto shown = std::make_shared<Shown>();
  ui::testing::Harness h(rows(shown, 12), {320, 360});
  const double scale = 2;
  const QRegion all(QRect(QPoint(), QSize(320, 360) * scale));
  const QColor dark(30, 32, 36);
  auto wholeOver = [&](const QColor &clear) {
    QImage image((h.host().size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    renderCleared(h.host(), p, clear);
    return image;
  };
  auto pass = [&] {
    h.host().invalidate();
    h.update();
  };
  RetainedFrame frame;
  EXPECT_EQ(frame.update(h.host(), kClear, scale), all);
  pass();
  EXPECT_EQ(frame.update(h.host(), dark, scale), all);
  EXPECT_EQ(differingPixels(frame.image(), wholeOver(dark)), 0);
  pass();
  EXPECT_EQ(frame.update(h.host(), kClear, scale), all);
  pass();
  EXPECT_EQ(frame.update(h.host(), kClear, scale), all);
  pass();
  EXPECT_TRUE(frame.update(h.host(), kClear, scale).isEmpty());
  shown->values[4] = 7;
  pass();
  const QRegion painted = frame.update(h.host(), kClear, scale);
  EXPECT_FALSE(painted.isEmpty());
  EXPECT_LT(painted.boundingRect().height(), 26 * scale + 8);
  EXPECT_EQ(differingPixels(frame.image(), wholeOver(kClear)), 0);
}

TEST(RetainedFrame, EveryFrameEqualsAWholePainting) {
  struct Case {
    const char *name;
    std::function<View(std::shared_ptr<Shown>)> screen;
    std::vector<std::function<void(ui::testing::Harness &, Shown &)>> steps;
  };
  auto edit = [](int row, int value) {
    return [=](ui::testing::Harness &h, Shown &s) {
      s.values[size_t(row)] = value;
      h.host().invalidate();
      h.update();
    };
  };
  auto scroll = [](double by) { return [=](ui::testing::Harness &h, Shown &) { h.scroll({160, 150}, {0, by}); }; };
  const std::vector<Case> cases = {
      {"rows edited, one after another and together",
       [](auto s) { return rows(s, 12); },
       {edit(2, 1), edit(2, 2), edit(11, 3), edit(0, 5)}},
      {"scrolled by whole and part pixels, edited between, the indicator showing",
       [](auto s) { return scrollingRows(s, true); },
       {scroll(-20), scroll(-0.25), edit(3, 4), scroll(-7.5), scroll(33), edit(5, 9)}},
      {"a scroll view whose edges fall between pixels",
       [](auto s) { return scrollingRows(s).padding(EdgeInsets(10.25, 7.5, 12.75, 3.3)).background(Color(0.3, 0.5, 0.4)); },
       {scroll(-20), scroll(-9), scroll(15)}},
      {"a bar drawn over the scrolled rows, with a shadow",
       [](auto s) {
         return scrollingRows(s).overlay(
             RoundedRectangle(12).fill(Color(0.3, 0.3, 0.35)).frame(200, 40).shadow(Color::black().opacity(0.3), 6, 0, 3),
             Alignment::bottom());
       },
       {scroll(-25), scroll(-40), edit(10, 1)}},
      {"a material over the scrolled rows",
       [](auto s) {
         return scrollingRows(s).overlay(
             Rectangle().fill(ShapeStyle::material(Material::regular)).frame(std::nullopt, 50), Alignment::top());
       },
       {scroll(-30), edit(1, 2), scroll(-12)}},
      {"a canvas of marks over the rows: sharp joins and turned shapes reach into an edited row from outside it",
       [](auto s) {
         return rows(s, 12).overlay(Canvas([](GraphicsContext &g, QSizeF) {
           for (int i = 0; i < 48; ++i) {
             const QPointF at(6 + (i % 8) * 40, 4 + (i / 8) * 50);
             Path zig;
             zig.move(at);
             zig.addLine(at + QPointF(30, 22));
             zig.addLine(at + QPointF(2, 27));
             g.stroke(zig, Color(0.1 * (i % 10), 0.4, 0.6), StrokeStyle{5, LineCap::butt, LineJoin::miter, 10});
             GraphicsContext turned = g;
             turned.translateBy(at.x() + 20, at.y() + 38);
             turned.rotate(Angle::degrees(17 * i));
             turned.fill(Path::ellipse({-16, -3, 32, 6}), Color(0.8, 0.3, 0.2).opacity(0.6));
           }
         }));
       },
       {edit(2, 1), edit(5, 3), edit(9, 2), edit(5, 0)}},
      {"gradients whose ends move over shapes that stay put",
       [](auto s) {
         return rows(s, 12).overlay(Canvas([s](GraphicsContext &g, QSizeF) {
           const double v = s->values[0];
           Path band;
           band.addRect(QRectF(20, 30, 200, 50));
           g.fill(band, ShapeStyle::linear(Gradient{Color(0.9, 0.2, 0.1), Color(0.1, 0.3, 0.9)}, QPointF(20 + 30 * v, 0),
                                           QPointF(120 + 30 * v, 0)));
           g.fill(Path::ellipse({40, 120, 160, 120}),
                  ShapeStyle::radial(Gradient{Color(1, 1, 0.6), Color(0.2, 0.1, 0.4)}, QPointF(120 + 20 * v, 180), 0, 60 + 10 * v));
         }));
       },
       {edit(0, 1), edit(0, 2), edit(0, 3)}},
      {"rows under a blur and a rounded clip",
       [](auto s) { return rows(s, 12).blur(1.5).clipShape(RoundedRectangle(30)).padding(10); },
       {edit(3, 1), edit(7, 2)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = std::make_shared<Shown>();
    ui::testing::Harness h(c.screen(shown), {320, 300});
    RetainedFrame frame;
    frame.update(h.host(), kClear, 2);
    int step = 0;
    for (const auto &s : c.steps) {
      SCOPED_TRACE(step++);
      s(h, *shown);
      frame.update(h.host(), kClear, 2);
      ASSERT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), 2)), 0);
    }
  }
}

// An animated scroll whose last frame drawn fell before its end (a busy
// machine draws few frames): the frame after it shows where it landed, with
// nothing of the rows it passed, whether or not something else animates then.
TEST(RetainedFrame, AnAnimatedScrollThatEndsBetweenFramesShowsWhereItLanded) {
  for (bool alsoAnimating : {false, true}) {
    SCOPED_TRACE(alsoAnimating ? "a dot fading meanwhile" : "nothing else moving");
    auto shown = std::make_shared<Shown>();
    auto proxy = std::make_shared<ScrollViewProxy>();
    auto fade = std::make_shared<State<bool>>();
    struct Screen : Component<Screen> {
      std::shared_ptr<Shown> shown;
      std::shared_ptr<ScrollViewProxy> proxy;
      std::shared_ptr<State<bool>> fade;
      View body(Context &ctx) const {
        *fade = ctx.state(false);
        auto keep = proxy;
        return VStack(HorizontalAlignment::leading(), 0.0,
                      {Circle().fill(Color(0.2, 0.5, 0.9)).frame(20, 20).opacity(**fade ? 0.2 : 1.0),
                       ScrollViewReader([keep, s = shown](const ScrollViewProxy &p) {
                         *keep = p;
                         return scrollingRows(s, true);
                       })});
      }
    };
    ui::testing::Harness h(Screen{{}, shown, proxy, fade}, {320, 300});
    RetainedFrame frame;
    frame.update(h.host(), kClear, 1);
    if (alsoAnimating) withAnimation(Animation::linear(2), [&] { *fade = true; });
    withAnimation(Animation::easeOut(0.25), [&] { proxy->scrollTo(AnyHashable(60), UnitPoint::bottom()); });
    h.update();
    h.advance(0.05);
    frame.update(h.host(), kClear, 1);
    h.advance(0.5);
    frame.update(h.host(), kClear, 1);
    EXPECT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), 1)), 0);
  }
}

// A screen of rows with one animated part: a badge scaled inside a kept
// layer, a dot fading as its own drawing, or a bar whose frame grows.
struct Animated : Component<Animated> {
  std::shared_ptr<Shown> shown;
  int kind = 0;
  std::function<void(State<bool>)> expose;
  View body(Context &ctx) const {
    auto on = ctx.state(false);
    expose(on);
    View part;
    if (kind == 0) {
      part = ZStack({Circle().fill(Color(0.9, 0.5, 0.2)).frame(40, 40), Text(QStringLiteral("7"))})
                 .scaleEffect(*on ? 1.3 : 1.0)
                 .drawingGroup();
    } else if (kind == 1) {
      part = Circle().fill(Color(0.2, 0.5, 0.9)).frame(40, 40).opacity(*on ? 0.2 : 1.0);
    } else {
      part = Capsule().fill(Color(0.3, 0.7, 0.4)).frame(*on ? 140 : 40, 20);
    }
    return VStack(HorizontalAlignment::leading(), 0.0, {part.padding(6), rows(shown, 12)});
  }
};

// While only animations run, a frame walks the animating part alone (and the
// layer around it), not the rows; a frame something else asked for (an edit)
// walks everything. Every picture equals one painted whole.
TEST(RetainedFrame, AFrameOfAnimationStepsWalksOnlyWhatAnimates) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind);
    auto shown = std::make_shared<Shown>();
    State<bool> on;
    ui::testing::Harness h(Animated{{}, shown, kind, [&](State<bool> s) { on = s; }}, {320, 400});
    RetainedFrame frame;
    frame.update(h.host(), kClear, 2);
    const size_t whole = frame.walkedNodes();
    ASSERT_GT(whole, 60u);
    // Half of an animation, an edit, the whole way back and the still frames after it.
    auto animate = [&](bool to, int frames) {
      withAnimation(Animation::easeInOut(0.5), [&] { on = to; });
      h.update();
      frame.update(h.host(), kClear, 2);
      EXPECT_EQ(frame.walkedNodes(), whole);  // the pass that started it
      for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE(::testing::Message() << "to " << to << ", frame " << i);
        h.advance(1.0 / 60);
        const QRegion painted = frame.update(h.host(), kClear, 2);
        if (i < 28) {
          EXPECT_LT(frame.walkedNodes(), whole / 4);
          EXPECT_FALSE(painted.isEmpty());
        } else if (i > 30) {
          EXPECT_EQ(frame.walkedNodes(), 0u);
          EXPECT_TRUE(painted.isEmpty());
        }
        ASSERT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), 2)), 0);
      }
    };
    animate(true, 15);
    shown->values[4] = 1;
    h.host().invalidate();
    h.update();
    frame.update(h.host(), kClear, 2);
    EXPECT_EQ(frame.walkedNodes(), whole);
    ASSERT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), 2)), 0);
    animate(false, 36);
    EXPECT_FALSE(h.host().isAnimating());
  }
}

// A fade whose animated amount lands on quarters, as a stepped mascot's does.
class QuarterFade final : public detail::Modifier<QuarterFade, detail::UnaryModifier> {
 public:
  QuarterFade(View content, double amount) : Modifier(std::move(content)), amount_(amount) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override { e.opacity = 1 - 0.6 * amount_; }
  void animatableData(std::vector<double> &out) const override { out.push_back(amount_); }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    auto c = std::make_shared<QuarterFade>(*this);
    c->amount_ = std::round(v[0] * 4) / 4;
    return c;
  }
  QString debugName() const override { return QStringLiteral("QuarterFade"); }

 private:
  double amount_;
};

struct Fading : Component<Fading> {
  std::shared_ptr<Shown> shown;
  bool stepped = true;
  std::function<void(State<bool>)> expose;
  View body(Context &ctx) const {
    auto on = ctx.state(false);
    expose(on);
    View dot = Circle().fill(Color(0.8, 0.3, 0.5)).frame(40, 40);
    dot = stepped ? View(std::make_shared<QuarterFade>(dot, *on ? 1.0 : 0.0)) : dot.opacity(*on ? 0.4 : 1.0);
    return VStack(HorizontalAlignment::leading(), 0.0, {dot.padding(6), rows(shown, 8)});
  }
};

// While every running animation lands on steps, the host names the frame at
// which the next step shows, and the frames before it paint nothing: a window
// waits for that frame instead of drawing each one. A free animation wants
// the next frame; nothing running, none.
TEST(RetainedFrame, AStepwiseAnimationWantsFramesOnlyAtItsSteps) {
  const double frameTime = 1.0 / 60;
  for (const bool stepped : {true, false}) {
    SCOPED_TRACE(stepped ? "stepped" : "free");
    auto shown = std::make_shared<Shown>();
    State<bool> on;
    ui::testing::Harness h(Fading{{}, shown, stepped, [&](State<bool> s) { on = s; }}, {320, 300});
    RetainedFrame frame;
    frame.update(h.host(), kClear, 2);
    EXPECT_TRUE(std::isinf(h.host().nextVisibleChange(frameTime)));
    withAnimation(Animation::linear(1), [&] { on = true; });
    h.update();
    frame.update(h.host(), kClear, 2);
    const double start = clock::now();
    if (!stepped) {
      for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(h.host().nextVisibleChange(frameTime), clock::now() + frameTime, 1e-9);
        h.advance(frameTime);
        EXPECT_FALSE(frame.update(h.host(), kClear, 2).isEmpty());
      }
      continue;
    }
    // The amount passes a quarter's half at 0.125 s: the eighth frame shows
    // it, then every fifteenth; the end (the last quarter again) shows nothing new.
    int shows = 0;
    for (int k = 1; k <= 66; ++k) {
      SCOPED_TRACE(k);
      const double due = h.host().nextVisibleChange(frameTime);
      const int step = k <= 8 ? 8 : k <= 23 ? 23 : k <= 38 ? 38 : k <= 53 ? 53 : 60;
      EXPECT_NEAR(due, start + step * frameTime, 1e-6);
      h.advance(frameTime);
      const QRegion painted = frame.update(h.host(), kClear, 2);
      EXPECT_EQ(painted.isEmpty(), k != step || k == 60);
      shows += !painted.isEmpty();
      ASSERT_EQ(differingPixels(frame.image(), paintedWhole(h.host(), 2)), 0);
      if (k >= 60) break;
    }
    EXPECT_EQ(shows, 4);
    h.advance(frameTime);  // past the end, whatever the clock's rounding
    EXPECT_TRUE(frame.update(h.host(), kClear, 2).isEmpty());
    EXPECT_TRUE(std::isinf(h.host().nextVisibleChange(frameTime)));
  }
}

// A page whose background is a rectangle filled with one opaque colour: that
// fill stands for the window's clear. One whose background is an image
// without alpha, drawn as it is over the whole window, covers every pixel
// itself: the window is not cleared beneath it. The pixels equal the clear
// painted first and the page over it, also once the background turns
// translucent (a colour or an image with alpha, or at half opacity), leaves
// part of the window or changes colour.
struct Backed : Component<Backed> {
  std::shared_ptr<Shown> shown;
  bool picture = false;
  View body() const {
    const int look = shown->values[99];
    View back;
    if (picture) {
      QImage image(64, 60, look == 1 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qPremultiply(qRgba(4 * x, 200 - 3 * y, 90, look == 1 ? 128 : 255)));
      }
      back = Image::fromQImage(image).resizable();
      if (look == 3) back = back.opacity(0.5);
    } else {
      const Color colour = look == 3 ? Color(0.25, 0.4, 0.3) : Color(0.85, 0.8, 0.7);
      back = Rectangle().fill(look == 1 ? colour.opacity(0.5) : colour);
    }
    if (look == 2) back = back.offset(40, 30);
    return rows(shown, 6).frame(FrameLimits{.maxWidth = infinity, .maxHeight = infinity}).background(back);
  }
};

TEST(RetainedFrame, AnOpaqueBackgroundShapeStandsForTheClear) {
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "image" : "shape");
    auto shown = std::make_shared<Shown>();
    ui::testing::Harness h(Backed{{}, shown, picture}, {320, 300});
    const double scale = 2;
    // Painted over pixels the clear must hide, or over the clear.
    auto painted = [&](const QColor &beneath, bool clears) {
      QImage image((h.host().size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(scale);
      image.fill(beneath);
      QPainter p(&image);
      if (clears) renderCleared(h.host(), p, kClear);
      else h.host().render(p);
      return image;
    };
    RetainedFrame frame;
    for (int look : {0, 1, 0, 2, 0, 3, 3, 1, 0}) {
      SCOPED_TRACE(look);
      shown->values[99] = look;
      shown->values[2] = look;
      h.host().invalidate();
      h.update();
      const auto backdrop = render_detail::findBackdrop(*h.host().impl().root, QRectF(0, 0, 320, 300));
      EXPECT_EQ(bool(backdrop), look == 0 || (look == 3 && !picture));
      frame.update(h.host(), kClear, scale);
      const QImage expected = painted(kClear, false);
      EXPECT_EQ(differingPixels(painted(Qt::magenta, true), expected), 0);
      EXPECT_EQ(differingPixels(frame.image(), expected), 0);
    }
  }
}

// A drawing group keeps its finished layer; whatever changes, it draws what
// the same compositing group (made afresh every frame) draws.
TEST(DrawingGroup, DrawsAsAFreshGroupThroughChangesAndMoves) {
  struct Look {
    double hue;
    QPointF at;
    bool opaque = false;  // a card over its own background, no shadow: a layer opaque to its edges
  };
  auto scene = [](Look look, bool kept) {
    const Text figure = Text(QStringLiteral("%1").arg(int(look.hue * 100))).font(Font::headline());
    View badge = look.opaque ? View(ZStack({Rectangle().fill(Color::hsb(look.hue, 0.6, 0.9)), figure}).frame(80, 60))
                             : ZStack({Circle().fill(Color::hsb(look.hue, 0.6, 0.9)).frame(60, 60), figure})
                                   .compositingGroup()
                                   .shadow(Color::black().opacity(0.3), 4, 2, 3);
    badge = kept ? badge.drawingGroup() : badge.compositingGroup();
    return ZStack({Color(0.95, 0.94, 0.9), badge.offset(look.at.x(), look.at.y())}).frame(200, 160);
  };
  const std::vector<Look> looks = {
      {0.1, {0, 0}}, {0.1, {0, 0}},   // the same again: the kept layer
      {0.1, {3, 2}},                  // moved by whole pixels
      {0.1, {3.2, 2.2}}, {0.1, {3.4, 2.4}}, {0.1, {3.6, 2.6}},  // moved between pixels
      {0.1, {3.25, 2.5}},
      {0.55, {3.25, 2.5}},            // another colour and figure
      {0.1, {0, 0}},                  // back to the first
      {0.3, {0, 0}, true}, {0.3, {0, 0}, true},  // an opaque layer, kept
      {0.3, {3, 2}, true},
      {0.3, {3.25, 2.5}, true},       // between pixels: its edges let the background through
  };
  for (double scale : {1.0, 2.0}) {
    for (size_t i = 0; i < looks.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", look " << i);
      ui::testing::Harness kept(scene(looks[i], true), {200, 160});
      ui::testing::Harness fresh(scene(looks[i], false), {200, 160});
      EXPECT_EQ(differingPixels(kept.render(scale), fresh.render(scale)), 0);
    }
  }
}

}  // namespace
