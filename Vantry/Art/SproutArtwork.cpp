/*
 * Draws the sprout in two ways, both as transparent images. The clay sprout is built from fixed
 * outlines in a unit square with y pointing down, scaled to pixels, shaded by paintClay and given
 * a grain once painting has finished. A single layer and a growth frame share the same mound, stem
 * and leaf painters, so a fully grown frame has the shapes of the layers at rest. The tab sheet
 * instead parses an SVG into paths and redraws them 24 times under rotating transforms, relying on
 * the order of the paths and on where each one starts.
 */
#include "SproutArtwork.h"

#include "Art/ClaySprout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantry::SproutArtwork {
namespace {

constexpr double pi = 3.14159265358979323846;

// Turns a position on the growth scale into a share of one phase: below its start gives 0, past
// its end gives 1.
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// A little past 1 and back: the leaves come out of their joints with a give.
double easeOutBack(double t) {
  // With 1.25 the curve starts at 0, peaks near 1.057 at t = 0.63 and ends at exactly 1, so a leaf
  // overshoots its size by about 6 % before settling.
  const double c = 1.25;
  const double u = t - 1;
  return 1 + (c + 1) * u * u * u + c * u * u;
}

// Clay: a lit diagonal, a soft highlight high on the left, a darker rim and a thin outline.
void paintClay(QPainter &p, const QPainterPath &shape, const QColor &light, const QColor &dark, double side) {
  const QRectF b = shape.boundingRect();
  QLinearGradient body(b.topLeft(), b.bottomRight());
  body.setColorAt(0, light);
  body.setColorAt(1, dark);
  p.fillPath(shape, body);
  p.save();
  // The glow fills the whole bounding box and the rim stroke is wide and shifted, so both need
  // this clip to stay inside the shape. The thin outline comes after restore(), which keeps its
  // outer half.
  p.setClipPath(shape, Qt::IntersectClip);
  QRadialGradient glow(b.x() + b.width() * 0.34, b.y() + b.height() * 0.26, std::max(b.width(), b.height()) * 0.6);
  glow.setColorAt(0, QColor(255, 255, 240, 84));
  glow.setColorAt(1, QColor(255, 255, 240, 0));
  p.fillRect(b, glow);
  p.setPen(QPen(QColor(20, 30, 10, 46), side * 0.024));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape.translated(side * 0.008, side * 0.01));
  p.restore();
  p.setPen(QPen(QColor(47, 58, 38, 150), side * 0.005));
  p.drawPath(shape);
}

// The stem's centre line, base to top, in the unit square.
QPainterPath stemLine() {
  // Starts at the base because trimmedLine keeps the beginning of a line; drawn the other way, the
  // stalk would grow down from its tip. The base at y = 0.86 lies inside the mound, whose crest is
  // near 0.82.
  QPainterPath line(QPointF(0.47, 0.86));
  line.cubicTo(QPointF(0.44, 0.72), QPointF(0.47, 0.56), QPointF(0.478, 0.445));
  return line;
}

// The first `share` of a line's length, as a fine polyline cut exactly at that length
// (Qt's own length lookup is too coarse to move the tip a little from frame to frame).
QPainterPath trimmedLine(const QPainterPath &line, double share) {
  const int steps = 96;
  std::vector<QPointF> points;
  for (int i = 0; i <= steps; ++i) points.push_back(line.pointAtPercent(double(i) / steps));
  double total = 0;
  for (int i = 1; i <= steps; ++i) total += QLineF(points[i - 1], points[i]).length();
  // Length is measured along the polyline itself, so the cut and the total agree. Whole pieces are
  // used up until one is longer than what is left, and that one is cut in proportion: with 0.002
  // left of a 0.005 piece, the tip lands 40 % along it. That piece is longer than a positive
  // remainder, so the division never meets zero.
  double left = total * share;
  QPainterPath out(points[0]);
  for (int i = 1; i <= steps && left > 0; ++i) {
    const double piece = QLineF(points[i - 1], points[i]).length();
    out.lineTo(piece <= left ? points[i] : points[i - 1] + (points[i] - points[i - 1]) * (left / piece));
    left -= piece;
  }
  return out;
}

// Two curves meeting in the corners at y = 0.89: a high one for the top of the heap and a shallow
// one for its underside.
QPainterPath mound() {
  QPainterPath p(QPointF(0.27, 0.89));
  p.cubicTo(QPointF(0.31, 0.80), QPointF(0.63, 0.80), QPointF(0.71, 0.89));
  p.cubicTo(QPointF(0.6, 0.915), QPointF(0.38, 0.915), QPointF(0.27, 0.89));
  p.closeSubpath();
  return p;
}

// The tip is a point in the unit square, not an offset from the joint; the joints themselves come
// from ClaySproutLayers and must keep the same order as this table.
struct LeafShape {
  QPointF tip;
  double width;
};
// Tips and half-widths of the three leaves, each from its joint.
constexpr LeafShape leafShapes[3] = {{{0.24, 0.53}, 0.05}, {{0.33, 0.235}, 0.066}, {{0.80, 0.30}, 0.08}};

// Two mirrored curves, out to the tip and back. The side offset n grows with the leaf's length: it
// equals `width` for a leaf 0.3 long and half of that for one 0.15 long. A curve stays inside its
// control points, so the edge reaches about 0.79 of n from the middle line. The tip must differ
// from the joint, as the length is a divisor.
QPainterPath leafOutline(QPointF joint, QPointF tip, double width) {
  const QPointF d = tip - joint;
  const double length = std::hypot(d.x(), d.y());
  const QPointF n = QPointF(-d.y(), d.x()) / length * width * length / 0.3;
  QPainterPath p(joint);
  p.cubicTo(joint + d * 0.2 + n * 1.15, tip - d * 0.32 + n * 0.95, tip);
  p.cubicTo(tip - d * 0.32 - n * 0.95, joint + d * 0.2 - n * 1.15, joint);
  p.closeSubpath();
  return p;
}

// A new QImage holds undefined pixels, so the fill is needed before anything is blended on to it.
QImage canvas(int side) {
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// A fixed, faint grain over what is drawn: the same pixels on every machine.
void addGrain(QImage &img) {
  for (int y = 0; y < img.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = row[x];
      const int a = qAlpha(px);
      if (a == 0) continue;
      // Unsigned 32-bit arithmetic wraps by definition, which keeps the hash identical on every
      // platform.
      std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + grainSeed * 2246822519u;
      h = (h ^ (h >> 13)) * 1274126177u;
      h ^= h >> 16;
      // The low 16 bits become a brightness factor from 0.97 to 1.03, shared by the three channels
      // so that the hue holds.
      const double f = 1 + 0.06 * (double(h & 0xFFFF) / 65535.0 - 0.5);
      // In premultiplied pixels no channel may exceed alpha. With alpha 128, a channel of 127
      // times 1.03 rounds to 131 and is held at 128.
      const auto scaled = [&](int c) { return std::clamp(int(std::lround(c * f)), 0, a); };
      row[x] = qRgba(scaled(qRed(px)), scaled(qGreen(px)), scaled(qBlue(px)), a);
    }
  }
}

void paintStem(QPainter &p, double side, double share) {
  if (share <= 0) return;
  QPainterPathStroker stroker;
  stroker.setWidth(0.048);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  // The trimmed centre line is turned into a filled outline because paintClay shades an area.
  // simplified() merges overlapping parts, which would otherwise show as lines inside the stem.
  const QPainterPath stem = stroker.createStroke(trimmedLine(stemLine(), share)).simplified();
  paintClay(p, QTransform::fromScale(side, side).map(stem), QColor(0x86, 0xB0, 0x62), QColor(0x3F, 0x6A, 0x3E), side);
}

void paintMound(QPainter &p, double side) {
  paintClay(p, QTransform::fromScale(side, side).map(mound()), QColor(0xA8, 0x92, 0x72), QColor(0x6E, 0x5B, 0x46),
            side);
}

// Leaf i grown to `scale` of its size, turned `degrees` about its joint.
void paintLeaf(QPainter &p, double side, int i, double scale, double degrees) {
  if (scale <= 0) return;
  const QPointF joint = ClaySproutLayers::joints[std::size_t(i)];
  const LeafShape &shape = leafShapes[i];
  // QTransform applies the last call first: the joint moves to the origin, the leaf is scaled and
  // turned there, then put back and enlarged to pixels. Any other order would make the leaf drift
  // off its joint.
  QTransform t;
  t.scale(side, side);
  t.translate(joint.x(), joint.y());
  t.rotate(degrees);
  t.scale(scale, scale);
  t.translate(-joint.x(), -joint.y());
  const QPainterPath leaf = t.map(leafOutline(joint, shape.tip, shape.width));
  paintClay(p, leaf, QColor(0x9C, 0xC4, 0x72), QColor(0x42, 0x74, 0x41), side * scale);
  // The midrib, pressed into the clay.
  QPainterPath rib(joint + (shape.tip - joint) * 0.14);
  // Runs from 14 % to 80 % of the way to the tip, bent slightly upwards, and goes through the same
  // transform as the leaf so that it turns and grows with it.
  rib.quadTo(joint + (shape.tip - joint) * 0.5 + QPointF(0, -0.01), joint + (shape.tip - joint) * 0.8);
  p.setPen(QPen(QColor(36, 62, 32, 90), side * scale * 0.009, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(t.map(rib));
}

void beginPainter(QPainter &p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// --- The app icon's sprout, read from its drawing ---

struct SvgPath {
  QPainterPath path;
  // Chooses between pen and brush in paintSvgPath: a path is either stroked or filled, not both.
  bool stroked = false;
  double strokeWidth = 1;
  double opacity = 1;
};

// Understands absolute M, L, C and Z only; a lowercase command, or numbers run together such as
// 10-5, is refused with a message. A command is carried out once all its numbers are in, that is
// when the next command or the end arrives. `error` must not be null, since failures write to it.
std::optional<QPainterPath> parsePathData(const QString &d, QString *error) {
  QPainterPath path;
  QString normal = d;
  for (const QChar c : {u'M', u'C', u'L', u'Z', u','}) normal.replace(c, QStringLiteral(" %1 ").arg(c == u',' ? u' ' : c));
  const QStringList tokens = normal.split(u' ', Qt::SkipEmptyParts);
  QChar command;
  std::vector<double> numbers;
  const auto flush = [&]() -> bool {
    // Coordinates per step. Z and the state before the first command take none, so stray numbers
    // there fail.
    const std::size_t need = command == u'M' || command == u'L' ? 2 : command == u'C' ? 6 : 0;
    if (need == 0) return numbers.empty();
    if (numbers.empty() || numbers.size() % need != 0) return false;
    for (std::size_t i = 0; i < numbers.size(); i += need) {
      const auto pt = [&](std::size_t k) { return QPointF(numbers[i + k], numbers[i + k + 1]); };
      // As in SVG, further pairs after a move are lines: "M 1 2 3 4" moves to (1, 2) and draws to
      // (3, 4). Twelve numbers after C make two curves.
      if (command == u'M' && i == 0) path.moveTo(pt(0));
      else if (command == u'C') path.cubicTo(pt(0), pt(2), pt(4));
      else path.lineTo(pt(0));
    }
    numbers.clear();
    return true;
  };
  for (const QString &token : tokens) {
    bool ok = false;
    const double v = token.toDouble(&ok);
    if (ok) {
      numbers.push_back(v);
      continue;
    }
    if (token.size() != 1 || !QStringLiteral("MCLZ").contains(token[0])) {
      *error = QStringLiteral("unsupported path command %1").arg(token);
      return std::nullopt;
    }
    if (!flush()) {
      *error = QStringLiteral("wrong number of coordinates before %1").arg(token);
      return std::nullopt;
    }
    command = token[0];
    // Z has no numbers to wait for, so it closes at once; the flush above has already drawn what
    // it closes.
    if (command == u'Z') path.closeSubpath();
  }
  if (!flush()) {
    *error = QStringLiteral("wrong number of coordinates at the end");
    return std::nullopt;
  }
  return path;
}

// Returns the path elements in document order and skips other elements. The order carries meaning:
// first a filled soil, then a stroked stem, then at least one leaf.
std::optional<std::vector<SvgPath>> readSvgPaths(const QByteArray &svg, QString *error) {
  QXmlStreamReader xml(svg);
  std::vector<SvgPath> paths;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"path") continue;
    const auto attrs = xml.attributes();
    const auto d = parsePathData(attrs.value(QStringLiteral("d")).toString(), error);
    if (!d) return std::nullopt;
    SvgPath p{*d};
    p.stroked = attrs.value(QStringLiteral("fill")) == u"none";
    p.strokeWidth = attrs.hasAttribute(QStringLiteral("stroke-width")) ? attrs.value(QStringLiteral("stroke-width")).toDouble() : 1;
    p.opacity = attrs.hasAttribute(QStringLiteral("opacity")) ? attrs.value(QStringLiteral("opacity")).toDouble() : 1;
    paths.push_back(std::move(p));
  }
  if (xml.hasError()) {
    *error = xml.errorString();
    return std::nullopt;
  }
  // The sprout: soil, stem, and the leaves.
  if (paths.size() < 3 || paths[0].stroked || !paths[1].stroked) {
    *error = QStringLiteral("expected the soil, a stroked stem and the leaves");
    return std::nullopt;
  }
  return paths;
}

// The transform also scales the stroke width. save and restore keep one path's transform and
// opacity from reaching the next, and leave the painter in sheet pixels for the next clip.
void paintSvgPath(QPainter &p, const SvgPath &path, const QTransform &t) {
  p.save();
  p.setTransform(t, true);
  p.setOpacity(path.opacity);
  if (path.stroked) {
    p.setPen(QPen(Qt::black, path.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
  }
  p.drawPath(path.path);
  p.restore();
}

}  // namespace

// Index must be 0 to 3. Each layer uses the full canvas rather than a cropped one, so layers laid
// over each other line up.
QImage layer(int index, int side) {
  QImage img = canvas(side);
  {
    QPainter p(&img);
    beginPainter(p);
    if (index == 0) {
      paintMound(p, side);
      paintStem(p, side, 1);
    } else {
      paintLeaf(p, side, index - 1, 1, 0);
    }
  }
  addGrain(img);
  return img;
}

// Growth 0.5 as an example: the seed has gone (it fades out by 0.2) and the stalk is at 83 % of
// its length. The first leaf is at t = 0.2 / 0.45 = 0.44, where the easing has just reached full
// size, with 19 of its 35 degrees still to turn. The other two leaves have not begun.
QImage growthFrame(double growth, int side) {
  const double g = clamp01(growth);
  // The stalk rises over the first 60 %; each leaf comes out once the stalk has passed its joint.
  constexpr double leafFrom[3] = {0.30, 0.52, 0.56};
  constexpr double leafTo[3] = {0.75, 0.92, 1.0};
  // Starting turns in degrees, clockwise when positive, so each leaf opens outwards from near the
  // stalk; the third points right and needs the opposite sign.
  constexpr double leafFolded[3] = {35, 40, -40};
  QImage img = canvas(side);
  {
    QPainter p(&img);
    beginPainter(p);
    paintMound(p, side);
    const double seed = 1 - clamp01(g / 0.2);
    if (seed > 0) {
      p.save();
      p.setOpacity(seed);
      paintClay(p, QTransform::fromScale(side, side).map([] {
        QPainterPath s;
        s.addEllipse(QPointF(0.47, 0.835), 0.034, 0.024);
        return s;
      }()),
                QColor(0xB0, 0x8A, 0x5A), QColor(0x6A, 0x4E, 0x34), side);
      p.restore();
    }
    paintStem(p, side, clamp01(g / 0.6));
    for (int i = 0; i < 3; ++i) {
      const double t = clamp01((g - leafFrom[i]) / (leafTo[i] - leafFrom[i]));
      if (t <= 0) continue;
      const double grown = t >= 1 ? 1 : easeOutBack(t);
      paintLeaf(p, side, i, grown, leafFolded[i] * (1 - t));
    }
  }
  addGrain(img);
  return img;
}

// Dividing by 47 makes the last of the 48 frames exactly 1. Each frame has its own image, so
// nothing can spill into a neighbouring cell. Frame 24 lands in column 0 of row 3, with growth
// 0.51.
QImage growthSheet(int cell) {
  QImage sheet(cell * 8, cell * 6, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::transparent);
  QPainter p(&sheet);
  for (int k = 0; k < 48; ++k) p.drawImage(QPoint((k % 8) * cell, (k / 8) * cell), growthFrame(k / 47.0, cell));
  return sheet;
}

std::optional<QImage> habitsSheet(const QByteArray &svg, QString *error, int cell) {
  const auto paths = readSvgPaths(svg, error);
  if (!paths) return std::nullopt;
  // The stem's pivot is its path's first point, so the drawing must trace the stem from the ground
  // up.
  const QPointF base = (*paths)[1].path.pointAtPercent(0);
  QImage sheet(cell * 6, cell * 4, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::transparent);
  QPainter p(&sheet);
  beginPainter(p);
  for (int i = 0; i < 24; ++i) {
    // At i = 4, t is 1/6: the leaves turn by 16 × 0.83 = 13.3 degrees, the stem leans 3.6 degrees
    // and the leaves are 1.06 times their size. At i = 0 all three are neutral, which gives the
    // picture at rest.
    const double t = i / 24.0;
    // A springy wave that dies out by the last frame, and a swell of the leaves.
    const double wave = std::sin(2 * pi * 1.5 * t) * (1 - t);
    const double swell = 1 + 0.12 * std::sin(pi * t);
    const double sway = 5 * std::sin(2 * pi * t) * (1 - t);
    // A leaf swung out past the edge is cut there rather than drawn into the next frame.
    p.setClipRect(QRect((i % 6) * cell, (i / 6) * cell, cell, cell));
    QTransform cellT;
    cellT.translate((i % 6) * cell, (i / 6) * cell);
    // Maps drawing units 0 to 100 on to one cell, so the SVG has to be laid out on a 100-unit
    // square.
    cellT.scale(cell / 100.0, cell / 100.0);
    paintSvgPath(p, (*paths)[0], cellT);
    QTransform swayT;
    swayT.translate(base.x(), base.y());
    swayT.rotate(sway);
    swayT.translate(-base.x(), -base.y());
    // In a QTransform product the left factor acts first: sway in drawing units, then placement in
    // the cell. The soil gets cellT alone and stays still.
    paintSvgPath(p, (*paths)[1], swayT * cellT);
    for (std::size_t leaf = 2; leaf < paths->size(); ++leaf) {
      // A leaf hinges on its path's first point. Leaves left of the stem's base turn the opposite
      // way to those on the right, and taking swayT as well keeps their joints on the leaning
      // stem.
      const QPointF joint = (*paths)[leaf].path.pointAtPercent(0);
      const double side = joint.x() < base.x() ? -1 : 1;
      QTransform leafT;
      leafT.translate(joint.x(), joint.y());
      leafT.rotate(side * 16 * wave);
      leafT.scale(swell, swell);
      leafT.translate(-joint.x(), -joint.y());
      paintSvgPath(p, (*paths)[leaf], leafT * swayT * cellT);
    }
  }
  return sheet;
}

}  // namespace vantry::SproutArtwork
