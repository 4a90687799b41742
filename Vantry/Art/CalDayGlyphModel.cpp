/*
 * Builds sample days and supplies what the glyph drawings have in common. A sample starts as one
 * progress figure that is limited, split into per-habit credits and paired with colours and
 * symbols from two fixed lists. Glyphs then read those fields, place the day number or future dot
 * through the helpers here, and are cached under a key made from the same fields. A field that a
 * cached drawing starts to read must therefore also go into the key, or an old raster would be
 * reused.
 */
#include "CalDayGlyphModel.h"

#include "Art/DayMarkRaster.h"
#include "Art/DayMarkShapes.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace vantry {

// Habits are filled in order, each taking 1/n of the progress. With progress 0.6 and four habits
// the credits are 1, 1, 0.4 and 0, and the third is drawn as a miss because 0.4 is below 0.5. A
// negative habit count gives empty lists.
CalDaySample CalDaySample::make(int dayNumber, int habitCount, bool filterOff, bool isFuture, bool isToday,
                                double progress) {
  const double p = std::max(std::min(progress, 1.0), 0.0);
  const int n = std::max(habitCount, 0);
  CalDaySample s;
  for (int i = 0; i < n; ++i) {
    double credit;
    // The two ends are settled first, so a full or empty day gets exact credits with no rounding
    // from the slice arithmetic.
    if (p >= 1) credit = 1;
    else if (p <= 0) credit = 0;
    else {
      const double lo = double(i) / n;
      if (p > 1.0 / n + lo) credit = 1;
      else if (p <= lo) credit = 0;
      else credit = std::min((p - lo) * n, 1.0);
    }
    s.habitCredits.push_back(credit);
  }
  const auto &colors = calDayHabitPalette();
  const auto &symbols = calDayHabitSymbols();
  // Colours and symbols stop at the length of their lists, eight each, while credits do not: ten
  // habits give ten credits but eight colours. Readers must check each list's own size.
  s.habitColors.assign(colors.begin(), colors.begin() + std::min<size_t>(n, colors.size()));
  s.habitIcons.assign(symbols.begin(), symbols.begin() + std::min<size_t>(n, symbols.size()));
  // Truncated, not rounded: 0.29 reads 28, as p × 100 lands just under 29.
  s.id = QStringLiteral("d%1-%2-%3")
             .arg(dayNumber)
             .arg(qint64(std::trunc(p * 100)))
             .arg(filterOff ? QStringLiteral("true") : QStringLiteral("false"));
  s.dayNumber = dayNumber;
  s.progress = p;
  s.isFuture = isFuture;
  s.isToday = isToday;
  s.filterOff = filterOff;
  return s;
}

// The raw value is a position in the style array, so reordering that array changes what a stored
// number means: 7 gives stars, 10 gives none. The sign is tested before the cast, which would turn
// a negative into a huge index.
std::optional<CalDayGlyphStyle> calDayGlyphStyle(int raw) {
  if (raw < 0 || raw >= int(allCalDayGlyphStyles.size())) return std::nullopt;
  return allCalDayGlyphStyles[size_t(raw)];
}

QString calDayGlyphTitle(CalDayGlyphStyle style) {
  switch (style) {
    case CalDayGlyphStyle::bloom: return QStringLiteral("Bloom");
    case CalDayGlyphStyle::hills: return QStringLiteral("Hills");
    case CalDayGlyphStyle::liquid: return QStringLiteral("Liquid");
    case CalDayGlyphStyle::planet: return QStringLiteral("Planet");
    case CalDayGlyphStyle::rain: return QStringLiteral("Rain");
    case CalDayGlyphStyle::ring: return QStringLiteral("Ring");
    case CalDayGlyphStyle::flame: return QStringLiteral("Flame");
    case CalDayGlyphStyle::stars: return QStringLiteral("Icons");
    case CalDayGlyphStyle::tide: return QStringLiteral("Tide");
    case CalDayGlyphStyle::fruit: return QStringLiteral("Fruit");
  }
  return {};
}

QString calDayGlyphCaption(CalDayGlyphStyle style) {
  switch (style) {
    case CalDayGlyphStyle::bloom: return QStringLiteral("large petals per habit so hit/miss reads at a glance");
    case CalDayGlyphStyle::hills: return QStringLiteral("terrain rises with the day; peak sun when done");
    case CalDayGlyphStyle::liquid: return QStringLiteral("glass fills from the bottom; overflow at 100%");
    case CalDayGlyphStyle::planet: return QStringLiteral("phase fills like a moon; glow when full");
    case CalDayGlyphStyle::rain: return QStringLiteral("storm clears to sun as progress climbs");
    case CalDayGlyphStyle::ring: return QStringLiteral("progress ring around the day number");
    case CalDayGlyphStyle::flame: return QStringLiteral("candle burns brighter the more you hit");
    case CalDayGlyphStyle::stars:
      return QStringLiteral("day number in the middle; habit icons around, colored when done");
    case CalDayGlyphStyle::tide: return QStringLiteral("water line rises; full bay at 100%");
    case CalDayGlyphStyle::fruit: return QString::fromUtf8("unripe \u2192 ripe; leaf crown when complete");
  }
  return {};
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<ui::Color> &calDayHabitPalette() {
  static const std::vector<ui::Color> colors = [] {
    std::vector<ui::Color> out;
    for (const char16_t *hex : {u"#E57373", u"#64B5F6", u"#81C784", u"#FFB74D", u"#BA68C8", u"#4DB6AC", u"#A1887F",
                                u"#90A4AE"})
      out.push_back(colorFromHex(hex));
    return out;
  }();
  return colors;
}

const std::vector<QString> &calDayHabitSymbols() {
  static const std::vector<QString> names = {
      QStringLiteral("moon.fill"),  QStringLiteral("figure.run"), QStringLiteral("book.fill"),
      QStringLiteral("brain.head.profile"), QStringLiteral("mouth.fill"), QStringLiteral("leaf.fill"),
      QStringLiteral("heart.fill"), QStringLiteral("iphone")};
  return names;
}


// The floor of 9 rules for sides below 50: a side of 44 would give 7.92 and gets 9, while 100
// gives 18.
double glyphDayNumberPoints(double size) { return std::max(0.18 * size, 9.0); }

void drawGlyphDayNumber(ui::GraphicsContext &g, const CalDaySample &sample, double x, double y, double size) {
  const DayMarkPalette &c = dayMarkPalette();
  const auto weight = sample.isToday ? ui::Font::Weight::bold : ui::Font::Weight::regular;
  g.draw(ui::Text(QString::number(sample.dayNumber))
             .font(ui::Font::system(glyphDayNumberPoints(size), weight, ui::Font::Design::rounded))
             .foregroundColor(sample.isFuture ? c.pale : c.ink),
         QPointF(x, y), ui::UnitPoint::center());
}

// The id holds only a truncated percent and no habit count, so exact progress and the credits are
// added beside it. Symbol names are left out because no canvas glyph draws them.
QByteArray calDayGlyphKey(const char *kind, const CalDaySample &sample, double size) {
  QByteArray key(kind);
  QDataStream out(&key, QIODevice::Append);
  // Each list is preceded by its length, so credits and colours cannot run together into the same
  // bytes for two different days.
  out << sample.id << qint64(sample.dayNumber) << sample.progress << sample.isFuture << sample.isToday
      << sample.filterOff << size << quint32(sample.habitCredits.size());
  for (double credit : sample.habitCredits) out << credit;
  out << quint32(sample.habitColors.size());
  for (const ui::Color &color : sample.habitColors) appendColorKey(out, color);
  return key;
}

void drawGlyphDayLabel(ui::GraphicsContext &g, const CalDaySample &sample, QSizeF canvas, double size) {
  drawGlyphDayNumber(g, sample, 0.5 * canvas.width(), 0.92 * canvas.height(), size);
}

// The dot is 4 units wide at every glyph size.
void drawGlyphFutureMarker(ui::GraphicsContext &g, QPointF at) {
  g.fill(ui::Path::ellipse(QRectF(at.x() - 2, at.y() - 2, 4, 4)), dayMarkPalette().pale.opacity(0.55));
}

}  // namespace vantry
