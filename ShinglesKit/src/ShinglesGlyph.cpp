#include "ShinglesGlyph.h"

#include "platform/ui/LayoutModifiers.h"

#include <QTransform>

#include <algorithm>

namespace shingles::glyph_kind {

namespace {

using P = QPointF;

ui::Path flask() {
  ui::Path p;
  p.move(P(19.781, 18.422));
  p.addLine(P(14.016, 10.688));
  p.addLine(P(14.016, 6.516));
  p.addLine(P(15.328, 4.828));
  p.addCurve(P(14.953, 3.984), P(15.609, 4.5), P(15.375, 3.984));
  p.addLine(P(9.047, 3.984));
  p.addCurve(P(8.672, 4.828), P(8.625, 3.984), P(8.391, 4.5));
  p.addLine(P(9.984, 6.516));
  p.addLine(P(9.984, 10.688));
  p.addLine(P(4.219, 18.422));
  p.addCurve(P(5.016, 20.016), P(3.703, 19.078), P(4.172, 20.016));
  p.addLine(P(18.984, 20.016));
  p.addCurve(P(19.781, 18.422), P(19.828, 20.016), P(20.297, 19.078));
  p.closeSubpath();
  return p;
}

ui::Path wrench() {
  ui::Path p;
  p.move(P(22.688, 18.984));
  p.addLine(P(13.594, 9.891));
  p.addCurve(P(12.094, 3), P(14.484, 7.594), P(14.016, 4.922));
  p.addCurve(P(4.688, 1.688), P(10.078, 0.984), P(7.078, 0.609));
  p.addLine(P(9, 6));
  p.addLine(P(6, 9));
  p.addLine(P(1.594, 4.688));
  p.addCurve(P(2.906, 12.094), P(0.422, 7.078), P(0.891, 10.078));
  p.addCurve(P(9.797, 13.594), P(4.781, 14.016), P(7.5, 14.484));
  p.addLine(P(18.891, 22.688));
  p.addCurve(P(20.297, 22.688), P(19.312, 23.109), P(19.922, 23.109));
  p.addLine(P(22.594, 20.391));
  p.addCurve(P(22.688, 18.984), P(23.109, 20.016), P(23.109, 19.312));
  p.closeSubpath();
  return p;
}

ui::Path mic() {
  ui::Path p;
  // The capsule.
  p.move(P(12, 14.016));
  p.addCurve(P(15, 11.016), P(13.641, 14.016), P(15, 12.656));
  p.addLine(P(15, 5.016));
  p.addCurve(P(12, 2.016), P(15, 3.328), P(13.641, 2.016));
  p.addCurve(P(9, 5.016), P(10.359, 2.016), P(9, 3.328));
  p.addLine(P(9, 11.016));
  p.addCurve(P(12, 14.016), P(9, 12.656), P(10.359, 14.016));
  p.closeSubpath();
  // The stand.
  p.move(P(17.297, 11.016));
  p.addCurve(P(12, 16.078), P(17.297, 14.016), P(14.766, 16.078));
  p.addCurve(P(6.703, 11.016), P(9.234, 16.078), P(6.703, 14.016));
  p.addLine(P(5.016, 11.016));
  p.addCurve(P(11.016, 17.719), P(5.016, 14.391), P(7.734, 17.25));
  p.addLine(P(11.016, 21));
  p.addLine(P(12.984, 21));
  p.addLine(P(12.984, 17.719));
  p.addCurve(P(18.984, 11.016), P(16.266, 17.25), P(18.984, 14.438));
  p.addLine(P(17.297, 11.016));
  p.closeSubpath();
  return p;
}

}  // namespace

QString rawValue(ShinglesGlyphKind kind) {
  switch (kind) {
    case ShinglesGlyphKind::flask: return QStringLiteral("flask");
    case ShinglesGlyphKind::wrench: return QStringLiteral("wrench");
    case ShinglesGlyphKind::mic: return QStringLiteral("mic");
  }
  return {};
}

std::optional<ShinglesGlyphKind> fromRawValue(const QString &raw) {
  for (ShinglesGlyphKind k : allCases)
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

QString symbolName(ShinglesGlyphKind kind) {
  switch (kind) {
    case ShinglesGlyphKind::flask: return QStringLiteral("science");
    case ShinglesGlyphKind::wrench: return QStringLiteral("build");
    case ShinglesGlyphKind::mic: return QStringLiteral("mic");
  }
  return {};
}

const ui::Path &outline(ShinglesGlyphKind kind) {
  static const ui::Path flaskPath = flask(), wrenchPath = wrench(), micPath = mic();
  switch (kind) {
    case ShinglesGlyphKind::flask: return flaskPath;
    case ShinglesGlyphKind::wrench: return wrenchPath;
    case ShinglesGlyphKind::mic: break;
  }
  return micPath;
}

}  // namespace shingles::glyph_kind

namespace shingles {

ui::Path ShinglesGlyphShape::path(const QRectF &rect) const {
  const double s = std::min(rect.width(), rect.height()) / 24.0;
  const double left = rect.x() + (rect.width() - 24 * s) / 2;
  const double top = rect.y() + (rect.height() - 24 * s) / 2;
  return glyph_kind::outline(kind_).transformed(QTransform(s, 0, 0, s, left, top));
}

ui::View ShinglesGlyph::body() const {
  // The kit has no user text-size setting: the glyph keeps its size.
  return ShinglesGlyphShape(kind).fill().frame(size, size);
}

}  // namespace shingles
