/*
 * Captures a signature, draws it again elsewhere, and provides the swipe track that submits.
 * Points are kept as fractions of the pad's width and height, so the same strokes can be painted
 * at another size. A drag gathers points in local state and joins the bound strokes only when it
 * ends; a key press can instead fill an empty pad with the outline of the signer's name. The track
 * keeps its travel in state, runs the action on a release past the threshold or from the keyboard,
 * and springs back when the work ends.
 */
#include "Social/Screens/ContractSignature.h"

#include "Kit/ColorHex.h"
#include "Kit/VTPalette.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vantry {
namespace {

const QColor kSignatureInk(0x24, 0x1C, 0x12);

// Multiplies each fraction by the target size: the point 0.5, 0.25 on a 300 by 100 area lands at
// 150, 25. The axes scale separately, so another aspect ratio stretches the drawing, while the
// line width stays as given.
void paintSignature(ui::GraphicsContext &g, QSizeF size, const SignatureStrokes &strokes, double lineWidth) {
  ui::StrokeStyle style;
  style.lineWidth = lineWidth;
  style.cap = ui::LineCap::round;
  style.join = ui::LineJoin::round;
  style.miterLimit = 10;
  for (const SignatureStroke &stroke : strokes) {
    // One point makes no line, and an empty stroke has no first point to read.
    if (stroke.size() < 2) continue;
    ui::Path path;
    path.move(QPointF(stroke[0].x * size.width(), stroke[0].y * size.height()));
    for (size_t i = 1; i < stroke.size(); ++i) path.addLine(QPointF(stroke[i].x * size.width(), stroke[i].y * size.height()));
    g.stroke(path, colorFromHex(u"241C12"), style);
  }
}

ui::Animation swipeSpring() { return ui::Animation::spring(0.3, 0.85, 0); }
const QString kSwipeSpace = QStringLiteral("swipe-to-submit");

}  // namespace

// Has to match paintSignature in colour, caps, joins and mitre limit: a stroke is painted there
// while it is drawn and here once it is finished, so a difference would show as a change on
// release.
void drawSignatureStrokes(QPainter &painter, QSizeF size, const SignatureStrokes &strokes, double lineWidth) {
  QPen pen(kSignatureInk, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (const SignatureStroke &stroke : strokes) {
    if (stroke.size() < 2) continue;
    QPainterPath path(QPointF(stroke[0].x * size.width(), stroke[0].y * size.height()));
    for (size_t i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i].x * size.width(), stroke[i].y * size.height());
    painter.drawPath(path);
  }
}

// Turns the name's letter outlines into strokes in the same fractional form as drawn ones, so
// painting needs no second case. The outlines are stroked and not filled, which leaves the letters
// hollow. An empty result means the pad or the text had no usable size.
SignatureStrokes typedSignature(const QString &name, QSizeF size) {
  if (size.width() <= 1 || size.height() <= 1) return {};
  // A name long enough to crowd the pad reads as its start.
  const QString shown = name.simplified().left(32);
  QFont font(QStringLiteral("Noto Serif"));
  font.setItalic(true);
  font.setPointSizeF(40);
  QPainterPath path;
  // A name of nothing but spaces has already been reduced to an empty string, so it gets the
  // fallback word too.
  path.addText(0, 0, font, shown.isEmpty() ? QStringLiteral("Signed") : shown);
  const QRectF box = path.boundingRect();
  // Both sizes are divisors below. The negated form also refuses NaN, which a plain "<= 0" test
  // would let through.
  if (!(box.width() > 0) || !(box.height() > 0)) return {};
  // Centred on the pad, inside its middle four fifths across and three fifths down.
  const double scale = std::min(size.width() * 0.8 / box.width(), size.height() * 0.6 / box.height());
  // The calls take effect on a point in reverse: the text's centre moves to the origin, is scaled
  // there, then moves to the middle of the pad. A 200 by 40 box on a 300 by 100 pad allows factors
  // 1.2 and 1.5; the smaller gives 240 by 48, centred at 150, 50.
  QTransform place;
  place.translate(size.width() / 2, size.height() / 2);
  place.scale(scale, scale);
  place.translate(-box.center().x(), -box.center().y());
  SignatureStrokes strokes;
  for (const QPolygonF &outline : path.toSubpathPolygons(place)) {
    SignatureStroke stroke;
    stroke.reserve(size_t(outline.size()));
    for (const QPointF &p : outline) stroke.push_back({p.x() / size.width(), p.y() / size.height()});
    if (stroke.size() >= 2) strokes.push_back(std::move(stroke));
  }
  return strokes;
}

// The finished strokes drawn once into a picture, so a drag step paints only
// the stroke in progress over it (stroking thousands of points per step is
// far too slow while the pointer moves).
struct SignatureInkCache {
  SignatureStrokes strokes;
  QSizeF size;
  QImage image;
  // False until the first picture exists, so the default fields above cannot pass for a match.
  bool valid = false;

  // Redraws only when the strokes or the size differ from the last call. The returned reference is
  // to the member, which the next redraw replaces.
  const QImage &imageFor(const SignatureStrokes &finished, QSizeF at) {
    if (valid && strokes == finished && size == at) return image;
    constexpr double kScale = 2;
    // Rounded up so that a fractional edge is not cut off: 150.3 by 60 becomes 301 by 120 pixels.
    image = QImage(QSize(int(std::ceil(at.width() * kScale)), int(std::ceil(at.height() * kScale))),
                   QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is returned for use.
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(kScale, kScale);
      drawSignatureStrokes(p, at, finished, 2.5);
    }
    strokes = finished;
    size = at;
    valid = true;
    return image;
  }
};

ui::View SignatureCanvas::body(ui::Context &ctx) const {
  const ui::State<SignatureStroke> current = ctx.state(SignatureStroke{});
  // Held as a state object so that it outlives each rebuild of the body; a local cache would start
  // empty at each drag step and redraw everything.
  const auto cache = ctx.stateObject<SignatureInkCache>([] { return new SignatureInkCache; });
  const ui::Binding<SignatureStrokes> bound = strokes;
  const QString name = signer;
  return ui::GeometryReader([current, bound, cache, name](const ui::GeometryProxy &proxy) -> ui::View {
           const QSizeF size = proxy.size();
           const SignatureStrokes finished = bound.get();
           const SignatureStrokes inProgress =
               current->size() >= 2 ? SignatureStrokes{*current} : SignatureStrokes{};
           const auto drag =
               ui::DragGesture(0, ui::CoordinateSpace::local())
                   .onChanged([current, size](const ui::DragValue &v) {
                     // A pad without a real size would make the divisions below meaningless or
                     // divide by zero.
                     if (size.width() <= 1 || size.height() <= 1) return;
                     const SignaturePoint p{v.location.x() / size.width(), v.location.y() / size.height()};
                     current.mutate([&p](SignatureStroke &s) { s.push_back(p); });
                   })
                   .onEnded([current, bound](const ui::DragValue &) {
                     // A mere tap leaves one point and is dropped, so it cannot make the pad count
                     // as signed. The strokes are read afresh from the binding, not taken from the
                     // copy made when this view was built.
                     if (current->size() >= 2) {
                       SignatureStrokes all = bound.get();
                       all.push_back(*current);
                       bound.set(all);
                     }
                     current = SignatureStroke{};
                   });
           // Someone who cannot draw signs with their name; a pad already
           // signed is left as it is (only the page's Clear empties it).
           const std::function<bool()> signWithName = [bound, size, name] {
             if (!bound.get().empty()) return false;
             SignatureStrokes typed = typedSignature(name, size);
             if (typed.empty()) return false;
             bound.set(typed);
             return true;
           };
           return ui::Canvas([cache, finished, inProgress](ui::GraphicsContext &g, QSizeF s) {
                    // Finished strokes come first, the live one goes over them. The checks avoid
                    // building a picture for an unsigned or zero-sized pad, and the 2 passed along
                    // must equal the cache's scale or the picture would come out at the wrong
                    // size.
                    if (!finished.empty() && s.width() > 0 && s.height() > 0)
                      g.draw(ui::Image::fromQImage(cache->imageFor(finished, s), 2), QRectF(QPointF(0, 0), s));
                    paintSignature(g, s, inProgress, 2.5);
                  })
               .contentShape(ui::Rectangle())
               .gesture(drag)
               .focusable(true)
               .onKeyPress(Qt::Key_Return, signWithName)
               .onKeyPress(Qt::Key_Space, signWithName)
               .accessibilityElement(ui::AccessibilityChildren::ignore)
               .accessibilityLabel(QStringLiteral("Signature"))
               .accessibilityValue(finished.empty() ? QStringLiteral("Not signed") : QStringLiteral("Signed"))
               .accessibilityHint(QStringLiteral("Draw your signature, or press to sign with your name"))
               .accessibilityAddTraits(ui::AccessibilityTrait::button)
               .accessibilityAction(QStringLiteral("Sign with your name"), [signWithName] { signWithName(); })
               .accessibilityIdentifier(QStringLiteral("contract-signature-canvas"));
         });
}

ui::View SignatureReplay::body() const {
  const SignatureStrokes shown = strokes;
  return ui::Canvas([shown](ui::GraphicsContext &g, QSizeF s) { paintSignature(g, s, shown, 1.5); })
      .allowsHitTesting(false);
}

// The track's width less the thumb and a margin of 5 on either side: were the thumb 50 wide, a
// track of 300 would leave 240. The floor of 1 matters because the body divides by the result.
double SwipeToSubmit::maxTravel(double width) { return std::max(1.0, width - kThumb - 10); }

ui::View SwipeToSubmit::body(ui::Context &ctx) const {
  const ui::State<double> travelled = ctx.state(0.0);
  const ui::State<std::optional<double>> anchor = ctx.state(std::optional<double>{});
  const bool on = enabled, busy = working;
  const auto run = action;
  const QString label = title;
  const ui::Color secondary = colorFromHex(u"3C3C43").opacity(0.6);

  // Serves both keys and the accessibility action under the swipe's own conditions, but leaves the
  // thumb where it is.
  const std::function<bool()> submit = [on, busy, run] {
    if (!on || busy || !run) return false;
    run();
    return true;
  };
  const auto content = ui::GeometryReader([=](const ui::GeometryProxy &proxy) -> ui::View {
    const double maxT = maxTravel(proxy.size().width());
    // Drives the fading of the label. The cap keeps opacity from going negative if the track
    // narrows after the thumb has reached its end.
    const double fraction = std::min(1.0, *travelled / maxT);
    const auto drag = ui::DragGesture(0, ui::CoordinateSpace::named(kSwipeSpace))
                          .onChanged([=](const ui::DragValue &v) {
                            if (!on || busy) return;
                            // The first movement fixes the starting point, so travel counts from
                            // where the press began and not from the thumb: pressing at 120 and
                            // dragging to 180 moves it by 60.
                            if (!anchor->has_value()) anchor = std::optional<double>(v.startLocation.x());
                            travelled = std::clamp(v.location.x() - **anchor, 0.0, maxT);
                          })
                          .onEnded([=](const ui::DragValue &) {
                            // Cleared before the early return, so a drag that ends while the track
                            // is disabled or busy leaves no old start for the next one.
                            anchor = std::optional<double>{};
                            if (!on || busy) return;
                            // Decided before the animation overwrites the travel. Were the
                            // threshold 0.8 and the full travel 240, a release at 192 would submit
                            // and park the thumb at the end, while 191 would send it back.
                            const bool complete = *travelled >= kCompletion * maxT;
                            ui::withAnimation(swipeSpring(), [&] { travelled = complete ? maxT : 0.0; });
                            if (complete && run) run();
                          });
    const ui::View thumbIcon =
        busy ? ui::View(ui::ProgressView().tint(ui::Color::white()))
             : ui::View(ui::Image::system(QStringLiteral("chevron.right"))
                            .font(ui::Font::system(16, ui::Font::Weight::bold))
                            .foregroundStyle(on ? ui::Color::white() : secondary));
    // The thumb takes no hits itself; the gesture belongs to the whole track, so a swipe may begin
    // anywhere on it.
    const ui::View thumb =
        ui::ZStack({ui::RoundedRectangle(14).fill(on ? ui::Color::accentColor().opacity(0.9)
                                                     : colorFromHex(u"3C3C43").opacity(0.6 * 0.25)),
                    thumbIcon})
            .frame(kThumb, kThumb)
            .offset(5 + *travelled, 0)
            .allowsHitTesting(false);
    return ui::ZStack(ui::Alignment::leading(),
                      {ui::RoundedRectangle(18).fill(colorFromHex(u"D6CFB8")),
                       ui::RoundedRectangle(18)
                           .fill(ui::Color::accentColor().opacity(0.14))
                           .frame(*travelled + kHeight, kHeight)
                           .opacity(on ? 1 : 0),
                       ui::Text(label)
                           .font(ui::Font::system(17, ui::Font::Weight::semibold))
                           .lineLimit(1)
                           .foregroundStyle(on ? ui::Color::accentColor() : secondary)
                           .frameMax()
                           .opacity(1 - fraction),
                       thumb})
        .contentShape(ui::Rectangle())
        .gesture(drag);
  });
  return content.frame(std::nullopt, kHeight)
      .coordinateSpace(kSwipeSpace)
      .onChange(busy, [travelled](const bool &, const bool &now) {
        // The track is not told how the work turned out: whenever it stops being busy, the thumb
        // returns and another swipe is possible.
        if (!now) ui::withAnimation(swipeSpring(), [&] { travelled = 0.0; });
      })
      .onChange(on, [travelled, busy](const bool &, const bool &now) {
        // While work is running, losing the enabled state does not move the thumb; the handler
        // above brings it back when the work ends.
        if (!now && !busy) ui::withAnimation(swipeSpring(), [&] { travelled = 0.0; });
      })
      // The keyboard submits as the swipe does: Space or Return on the focused
      // track; one that cannot submit yet reads as disabled and is passed over.
      .disabled(!on)
      .focusable(on && !busy)
      .onKeyPress(Qt::Key_Space, submit)
      .onKeyPress(Qt::Key_Return, submit)
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(label)
      .accessibilityAddTraits(ui::AccessibilityTrait::button)
      .accessibilityAction(QStringLiteral("Submit"), [submit] { submit(); });
}

}  // namespace vantry
