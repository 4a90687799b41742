/*
 * Draws the mascot from shapes, front and back, with every measure a fraction of one side length s
 * so that it scales as a whole. TobbinCharacter steps through phases and builds a TobbinFace for
 * each; the face picks eyes, brows, mouth and extras from the mood and the sleeping flag, and the
 * phase sets just the blink and the breath. Both of those go through SteppedScale. The back view
 * shares the body and the ground shadow but has no phases. The shadow pictures are kept in a cache
 * shared by all mascots.
 */
#include "TobbinCharacter.h"

#include "TobbinShapes.h"

#include "platform/ui/Blur.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/Text.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace shingles {

namespace {

using ui::Color;
using ui::UnitPoint;
using ui::View;
using Phase = TobbinCharacter::Phase;

struct BodyColours {
  Color top, bottom, shadow;
};

// Starving alone has its own cool palette; fed and worried share the warm one and differ only in
// the face. Sleep does not change these colours.
BodyColours bodyColours(const TobbinMood &mood) {
  if (mood.isStarving()) return {Color(0.82, 0.84, 0.89), Color(0.42, 0.48, 0.56), Color(0.40, 0.48, 0.62)};
  return {Color(1.00, 0.82, 0.52), Color(0.98, 0.56, 0.30), Color::orange()};
}

// The ground shadow blurred once per size and kept: blurring it every frame
// (the face breathes and turns all the time) cost more than the rest of the drawing.
constexpr double kShadowBlur = 3, kShadowScale = 3;

// The size is keyed in quarter points, so nearly equal sizes share a picture: at s = 120 the
// ellipse is 62.4 by 10.8 and the key is 250, 43. The static cache has no lock, so calls must not
// overlap.
QImage blurredGroundShadow(double w, double h) {
  static QHash<QPair<int, int>, QImage> cache;
  const QPair<int, int> key(qRound(w * 4), qRound(h * 4));
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  // Three blur radii of empty border on each side give the soft edge room to fade out before the
  // picture ends. For the 62.4 by 10.8 ellipse this makes 242 by 87 pixels.
  const double margin = kShadowBlur * 3;
  QImage alpha(QSize(int(std::ceil((w + 2 * margin) * kShadowScale)), int(std::ceil((h + 2 * margin) * kShadowScale))),
               QImage::Format_Alpha8);
  alpha.fill(0);
  {
    QPainter p(&alpha);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kShadowScale, kShadowScale);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(std::lround(0.12 * 255))));
    p.drawEllipse(QRectF(margin, margin, w, h));
  }
  // The painter was scaled but the blur works on the finished pixels, so its radius is multiplied
  // by the picture scale here.
  ui::blur::gaussianAlpha(alpha, kShadowBlur * kShadowScale);
  // Turns the alpha mask into a drawable picture: opaque black is cut down by DestinationIn to the
  // mask's alpha.
  QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  {
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
  }
  // Keeps a changing size from filling memory: once 33 pictures are held, all are dropped before
  // the next goes in.
  if (cache.size() > 32) cache.clear();
  cache.insert(key, out);
  return out;
}

View groundShadow(double s) {
  const double w = 0.52 * s, h = 0.09 * s, margin = kShadowBlur * 3;
  // The height gives out first: below s of about 11.1 it is under one point and no shadow is
  // drawn.
  if (w < 1 || h < 1) return ui::EmptyView();
  // The frame includes the blur border, so the ellipse inside keeps its w by h size. groundShadow
  // must use the same margin as blurredGroundShadow, or the picture would be stretched.
  return ui::Image::fromQImage(blurredGroundShadow(w, h), kShadowScale)
      .resizable()
      .frame(w + 2 * margin, h + 2 * margin)
      .offset(0, 0.44 * s);
}

// The breath and the blink: a scale from 1 toward `to` by `amount` (0 to 1),
// whose animated steps land on a fixed set of amounts. An idle cycle then
// draws the same few pictures in every round, at any frame rate, and the
// mascot's drawing group lays them down again instead of drawing them anew
// (a frame equal to the last one paints nothing). 24 steps: one is at most a
// quarter point of the face's movement at 120 points (half a device pixel at
// 2x), and an idle window draws about 16 new frames a second instead of 33.
class SteppedScale final : public ui::detail::Modifier<SteppedScale, ui::detail::UnaryModifier> {
 public:
  static constexpr double kSteps = 24;
  SteppedScale(View content, QSizeF to, double amount, UnitPoint anchor)
      : Modifier(std::move(content)), to_(to), amount_(amount), anchor_(anchor) {}
  bool hasEffect() const override { return true; }
  // Qt applies the last call to a point first: the anchor moves to the origin, the scale acts
  // there, and the anchor moves back. The anchor thus stays fixed, which keeps a breathing body on
  // the ground.
  void effect(const ui::Node &node, ui::NodeEffect &e) const override {
    const QPointF a = anchor_.in(node.frame.size());
    QTransform t;
    t.translate(a.x(), a.y());
    t.scale(scaleAt(to_.width()), scaleAt(to_.height()));
    t.translate(-a.x(), -a.y());
    e.transform = t;
  }
  // The amount is the one animated value; the target scales and the anchor are not interpolated.
  void animatableData(std::vector<double> &out) const override { out.push_back(amount_); }
  std::shared_ptr<const ui::Primitive> withAnimatableData(const double *v) const override {
    auto c = std::make_shared<SteppedScale>(*this);
    // An animated 0.51 becomes 12/24, or 0.5, so a target of 1.04 is drawn as 1.02. The clamp
    // holds values that overshoot either end.
    c->amount_ = std::clamp(std::round(v[0] * kSteps) / kSteps, 0.0, 1.0);
    return c;
  }
  QString debugName() const override { return QStringLiteral("SteppedScale"); }

 private:
  // Both ends return exact values, free of rounding from the interpolation.
  double scaleAt(double to) const { return amount_ <= 0 ? 1 : amount_ >= 1 ? to : 1 + (to - 1) * amount_; }
  QSizeF to_;
  double amount_;
  UnitPoint anchor_;
};

// Always wraps the content, even when off, so that switching on changes a number on the same
// modifier and can be animated from 1 to the target.
View steppedScale(View content, double toX, double toY, bool on, UnitPoint anchor) {
  return View(std::make_shared<SteppedScale>(std::move(content), QSizeF(toX, toY), on ? 1.0 : 0.0, anchor));
}

// The body with its gloss and rim, without the shadow it casts.
View bodyShape(const BodyColours &c, double s) {
  return TobbinShingleShape()
      .fill(ui::LinearGradient({c.top, c.bottom}, UnitPoint::top(), UnitPoint::bottom()))
      .overlay(View(TobbinMineralTexture{{}, s}).clipShape(ui::AnyShape(TobbinShingleShape())))
      .overlay(TobbinShingleShape().stroke(Color::white().opacity(0.22), ui::StrokeStyle{0.016 * s}))
      .frame(s, s);
}

View pair(double spacing, View a, View b) { return ui::HStack(ui::VerticalAlignment::center(), spacing, {a, b}); }

View eye(const TobbinMood &mood, Phase phase, bool asleep, double s) {
  View e;
  if (asleep) {
    e = TobbinClosedEye()
            .stroke(Color::black().opacity(0.72), ui::StrokeStyle{0.026 * s, ui::LineCap::round})
            .frame(0.17 * s, 0.028 * s);
  } else if (mood.isStarving()) {
    e = ui::Circle()
            .fill(ui::RadialGradient(ui::Gradient({Color(0.20, 0.24, 0.34), Color::black().opacity(0.88)}),
                                     UnitPoint{0.35, 0.30}, 0, 0.13 * s))
            .overlay(ui::ZStack({ui::Circle().fill(Color::white()).frame(0.075 * s, 0.075 * s).offset(-0.035 * s, -0.055 * s),
                                 ui::Circle().fill(Color::white().opacity(0.92)).frame(0.042 * s, 0.042 * s).offset(0.045 * s, 0.045 * s),
                                 ui::Image::system("sparkle")
                                     .font(ui::Font::system(0.06 * s))
                                     .foregroundStyle(Color::white().opacity(0.95))
                                     .offset(0.05 * s, -0.045 * s)}))
            .frame(0.21 * s, 0.23 * s);
  } else {
    e = ui::Capsule()
            .fill(Color::black().opacity(0.82))
            .overlay(ui::Circle().fill(Color::white()).frame(0.035 * s, 0.035 * s).offset(0.02 * s, -0.03 * s))
            .frame(0.095 * s, 0.13 * s);
  }
  // The blink squeezes the height to 12 percent about the centre and leaves the width alone. It is
  // applied after the branches so both open eye forms share it, while a sleeping eye stays as
  // drawn.
  return steppedScale(std::move(e), 1, 0.12, !asleep && phase == Phase::blink, UnitPoint::center());
}

View brows(const TobbinMood &mood, double s) {
  struct Brow {
    double space, y, w, h, opacity, angle;
  };
  // The last row serves starving, with the highest brows, clear of its larger eyes. Space,
  // position and size are fractions of s; the angle is in degrees and is mirrored between the two
  // sides.
  const Brow b = mood.kind() == TobbinMood::Kind::fed       ? Brow{0.26, -0.17, 0.11, 0.022, 0.70, 6}
                 : mood.kind() == TobbinMood::Kind::worried ? Brow{0.27, -0.19, 0.10, 0.021, 0.55, 15}
                                                            : Brow{0.265, -0.28, 0.095, 0.020, 0.45, 16};
  auto one = [&](double deg) {
    return ui::Capsule().fill(Color::black().opacity(b.opacity)).frame(b.w * s, b.h * s).rotationEffect(ui::Angle::degrees(deg));
  };
  return pair(b.space * s, one(-b.angle), one(b.angle)).offset(0, b.y * s);
}

View mouth(const TobbinMood &mood, bool asleep, double s) {
  const Color ink(0.34, 0.12, 0.12);
  if (asleep) return ui::Ellipse().fill(ink.opacity(0.75)).frame(0.085 * s, 0.065 * s);
  if (mood.isStarving()) {
    return TobbinMouth(false)
        .stroke(Color::black().opacity(0.5), ui::StrokeStyle{0.03 * s, ui::LineCap::round})
        .frame(0.16 * s, 0.075 * s);
  }
  // The offset comes before the mask, so the mask stays in place while the ellipse moves down by
  // half its height. What remains is the ellipse's upper half, cut to the mouth shape.
  View tongue = ui::Ellipse()
                    .fill(Color::pink().opacity(0.9))
                    .frame(0.16 * s, 0.09 * s)
                    .offset(0, 0.045 * s)
                    .mask(TobbinMouth(true).frame(0.16 * s, 0.09 * s));
  return ui::ZStack({TobbinMouth(true).fill(ink), tongue}).frame(0.3 * s, 0.2 * s);
}

View extra(const TobbinMood &mood, bool asleep, double s) {
  // Sleep is tested before the mood, so a sleeping mascot shows the letters and no sparkle or
  // tear. The letters shrink downwards and shift left, the largest at the top right.
  if (asleep) {
    const Color z = Color(0.42, 0.52, 0.70).opacity(0.85);
    auto letter = [&](double size) {
      return ui::Text(QStringLiteral("z")).font(ui::Font::system(size * s, ui::Font::Weight::heavy, ui::Font::Design::rounded)).foregroundStyle(z);
    };
    return ui::VStack(ui::HorizontalAlignment::leading(), -0.015 * s,
                      {letter(0.19).offset(0.09 * s, 0), letter(0.14).offset(0.04 * s, 0), letter(0.1)})
        .accessibilityHidden()
        .offset(0.35 * s, -0.33 * s);
  }
  // Starving leaves the switch for the large tear below, which also gives the function a return on
  // every path.
  switch (mood.kind()) {
    case TobbinMood::Kind::fed:
      return TobbinSparkle().fill(Color(1.00, 0.91, 0.64)).frame(0.14 * s, 0.14 * s).offset(0.34 * s, -0.30 * s);
    case TobbinMood::Kind::worried:
      return TobbinTear()
          .fill(ui::LinearGradient({Color(0.73, 0.85, 1.00), Color(0.30, 0.62, 0.95)}, UnitPoint::top(), UnitPoint::bottom()))
          .frame(0.06 * s, 0.10 * s)
          .offset(0.30 * s, -0.30 * s);
    case TobbinMood::Kind::starving:
      break;
  }
  return TobbinTear()
      .fill(ui::LinearGradient({Color(0.62, 0.83, 1.00), Color(0.30, 0.62, 0.95)}, UnitPoint::top(), UnitPoint::bottom()))
      .overlay(ui::Circle().fill(Color::white().opacity(0.8)).frame(0.022 * s, 0.022 * s).offset(-0.012 * s, 0.012 * s))
      .frame(0.075 * s, 0.12 * s)
      .offset(-0.18 * s, 0.17 * s);
}

// The square of the smaller offered side at the top-left corner.
View inSquare(std::function<View(double)> draw) {
  // Offered 200 by 120, the drawing gets s = 120 and sits at the left; the outer frame still fills
  // the whole area.
  return ui::GeometryReader([draw](const ui::GeometryProxy &g) {
    const double s = std::min(g.size().width(), g.size().height());
    return draw(s).frame(g.size().width(), g.size().height(), ui::Alignment::topLeading());
  });
}

}  // namespace

TobbinMood TobbinMood::forCount(int count) {
  if (count == 0) return starving();
  if (count == 1) return worried();
  return fed(count);
}

// Asleep, every phase lasts 2.6 seconds, so breathing slows down. Awake, the blink takes a tenth
// of a second and any other phase 1.2.
double TobbinCharacter::phaseDuration(Phase phase, bool asleep) {
  if (asleep) return 2.6;
  return phase == Phase::blink ? 0.1 : 1.2;
}

View TobbinCharacter::body() const {
  const TobbinMood m = mood;
  const bool sleeping = asleep;
  // The closures capture copies of the mood and the flag, not this object. The 4 passed below is
  // the number of phases, so kPhases must hold at least that many entries.
  auto face = [m, sleeping](int phase) { return View(TobbinFace{{}, m, kPhases[phase], sleeping}); };
  auto ease = [sleeping](int phase) { return ui::Animation::easeInOut(phaseDuration(kPhases[phase], sleeping)); };
  if (cycleTrigger) return ui::PhaseAnimator::triggered(*cycleTrigger, 4, face, ease);
  return ui::PhaseAnimator(4, face, ease);
}

View TobbinFace::drawn(double s) const {
  const BodyColours c = bodyColours(mood);
  const bool awake = !asleep;
  const double eyeY = asleep ? -0.05 : (mood.isStarving() ? 0 : -0.03);
  // This is the gap between the eye frames, not their centres. Starving eyes are 0.21 wide and
  // normal ones 0.095, so the centres end up about equally far apart: 0.36 and 0.37 of s.
  const double eyeGap = awake && mood.isStarving() ? 0.15 : 0.275;
  const double cheeks = mood.isStarving() ? 0.26 : 0.38;
  // Listed from back to front: the shadow lies under the body, and the features are drawn over it.
  View face = ui::ZStack({
      groundShadow(s),
      bodyShape(c, s).shadow(c.shadow.opacity(0.3), 0.06 * s, 0, 0.03 * s),
      pair(0.37 * s, ui::Circle().fill(Color::pink().opacity(cheeks)).frame(0.13 * s, 0.13 * s),
           ui::Circle().fill(Color::pink().opacity(cheeks)).frame(0.13 * s, 0.13 * s))
          .offset(0, 0.06 * s),
      pair(eyeGap * s, eye(mood, phase, asleep, s), eye(mood, phase, asleep, s)).offset(0, eyeY * s),
      ui::when(awake, [&] { return brows(mood, s); }),
      mouth(mood, asleep, s).offset(0, 0.15 * s),
      extra(mood, asleep, s),
  });
  const bool breathing = phase == Phase::breathe;
  // The breath scales the whole stack from its bottom edge, a little narrower and taller. The
  // fixed 0.86 then leaves a border for parts that reach beyond the body, and the last frame keeps
  // the layout size at s.
  return steppedScale(face.frame(s, s), 0.98, 1.04, breathing, UnitPoint::bottom())
      .scaleEffect(0.86)
      .saturation(asleep ? 0.72 : 1)
      .opacity(asleep ? 0.88 : 1)
      .frame(s, s);
}

View TobbinFace::body() const {
  const TobbinFace self = *this;
  return inSquare([self](double s) { return self.drawn(s); });
}

// The mood affects just the colours here. The same 0.86 scale and outer frame as on the face keep
// the body the same size when one view replaces the other.
View TobbinBack::drawn(double s) const {
  const BodyColours c = bodyColours(mood);
  auto lobe = [&] {
    return ui::Circle()
        .fill(ui::LinearGradient({c.bottom, c.bottom.opacity(0.82)}, UnitPoint::top(), UnitPoint::bottom()))
        .overlay(ui::Circle().strokeBorder(Color::white().opacity(0.3), 0.015 * s))
        .frame(0.26 * s, 0.26 * s);
  };
  return ui::ZStack({
                        groundShadow(s),
                        bodyShape(c, s),
                        ui::Capsule().fill(Color::black().opacity(0.08)).frame(0.018 * s, 0.3 * s).offset(0, -0.02 * s),
                        ui::Capsule()
                            .fill(c.top)
                            .frame(0.08 * s, 0.11 * s)
                            .rotationEffect(ui::Angle::degrees(18))
                            .offset(0.04 * s, -0.34 * s),
                        ui::ZStack({ui::HStack(ui::VerticalAlignment::center(), 0, {lobe(), lobe()}),
                                    ui::Capsule().fill(Color::black().opacity(0.12)).frame(0.02 * s, 0.18 * s)})
                            .offset(0, 0.21 * s),
                    })
      .frame(s, s)
      .scaleEffect(0.86)
      .frame(s, s);
}

View TobbinBack::body() const {
  const TobbinBack self = *this;
  return inSquare([self](double s) { return self.drawn(s); });
}

}  // namespace shingles
