#include "ColorHex.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantry {
namespace color_hex_detail {

// Letters, marks and digits, as the trimming rule counts them.
bool isAlphanumericCodePoint(char32_t c) {
  return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

QString trimNonAlphanumeric(QStringView text) {
  const QList<uint> points = text.toUcs4();
  qsizetype first = 0;
  qsizetype last = points.size();
  while (first < last && !isAlphanumericCodePoint(points[first])) ++first;
  while (last > first && !isAlphanumericCodePoint(points[last - 1])) --last;
  return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()) + first, last - first);
}

// Characters as a reader sees them (grapheme clusters), not code units.
int characterCount(const QString &text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

int hexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Reads an optional 0x prefix and then hex digits up to the first other
// character; no digits leaves 0.
std::uint64_t scanHex(const QString &text) {
  qsizetype i = 0;
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) i = 2;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0) break;
    if (value > (UINT64_MAX >> 4)) overflow = true;
    value = (value << 4) | std::uint64_t(digit);
  }
  return overflow ? UINT64_MAX : value;
}

}  // namespace color_hex_detail

ui::Color colorFromHex(QStringView hex) {
  const QString trimmed = color_hex_detail::trimNonAlphanumeric(hex);
  const std::uint64_t value = color_hex_detail::scanHex(trimmed);
  if (color_hex_detail::characterCount(trimmed) != 6) return ui::Color(1, 1, 1, 1);
  const double r = double((value >> 16) & 0xFF) / 255.0;
  const double g = double((value >> 8) & 0xFF) / 255.0;
  const double b = double(value & 0xFF) / 255.0;
  return ui::Color(r, g, b, 1);
}

ui::Color darkened(const ui::Color &color, double amount) {
  // Dynamic system colours darken their light-scheme form, as the app draws in the light scheme.
  const ui::Color::Rgba c = color.resolve(ui::ColorScheme::light);
  const double factor = 1.0 - std::min(std::max(amount, 0.0), 1.0);
  return ui::Color(c.r * factor, c.g * factor, c.b * factor, c.a);
}

ui::Gradient evenGradient(const std::vector<ui::Color> &colors) {
  const size_t n = colors.size();
  if (n < 2) return ui::Gradient(colors);
  std::vector<ui::Gradient::Stop> stops;
  const double step = 0.87 / double(n - 1);
  for (size_t i = 0; i < n; ++i) stops.push_back({colors[i], 0.1 + double(i) * step});
  return ui::Gradient(std::move(stops));
}

std::optional<QByteArray> jpegData(const QImage &image, double compressionFactor) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "jpeg");
  const double factor = std::clamp(compressionFactor, 0.0, 1.0);
  writer.setQuality(int(std::lround(factor * 100.0)));
  if (!writer.write(image) || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

}  // namespace vantry
