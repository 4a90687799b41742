/*
 * Lays out a day as hourly bands in a glass with a table of figures, and as bubbles scattered over
 * the page. Both bodies first read their size, then let animatedPicture supply t. Every moving
 * position is computed afresh from an index and t, with no state carried between frames, so a
 * fixed t gives the same still each time. The figures and the bands are derived separately from
 * the same ProtoDay.
 */
#include "DayGlassDriftingViews.h"

#include "DayArtKit.h"
#include "DayViewBits.h"

#include "Kit/ColorHex.h"

#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {

using namespace dayart;

// Unlike hourLabel this accepts 24, which stats passes when the last active hour is 23. Noon is
// caught before 12 is subtracted, so 13 becomes "1pm" and 12 never becomes "0pm".
QString dayart::ampmHourLabel(int n) {
  if (n == 0 || n >= 24) return QStringLiteral("12a");
  if (n == 12) return QStringLiteral("12p");
  const int m = n < 13 ? n : n - 12;
  return QString::number(m) + (n < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

namespace {

// A missing reading counts as no use; 59 seconds fails and 60 passes.
bool unlockedMinute(const std::optional<qint64> &seconds) { return seconds && *seconds >= 60; }

ui::View dayGlass(const ProtoDay &day, std::optional<double> fixedTime) {
  const ui::UnevenRoundedRectangle glass(10, 34, 34, 10);
  return ui::GeometryReader([day, fixedTime, glass](const ui::GeometryProxy &g) {
           const double w = g.size().width(), h = g.size().height();
           ui::Views layers;
           // The stack fills from the top down, so adding the last hour first puts hour 0 at the
           // bottom of the glass. The index is a signed int so that it can reach -1 and end the
           // loop, which also covers a day without hours.
           for (int i = int(day.hours.size()) - 1; i >= 0; --i) {
             const ProtoHour &hour = day.hours[i];
             const ProtoHour::Kind k = hour.kind(day);
             // Future hours are clear but keep their height, so the hours already past stay at
             // their level instead of spreading over the glass.
             ui::View band = ui::Rectangle().fill(k == ProtoHour::Kind::future ? ui::Color::clear() : kindColor(k).opacity(0.9));
             if (!hour.recordings.empty())
               band = band.overlay(ui::Circle().fill(ui::Color::white()).frame(5, 5).padding(ui::Edge::leading, 6),
                                   ui::Alignment::leading());
             // Each band is a twenty-fourth of the height: 20 points in a glass 480 high.
             layers.push_back(band.frame(w, h / 24));
           }
           ui::View bubbles = animatedPicture(fixedTime, [w, h](double t) {
             ui::Views out;
             for (const DayGlassView::RB &b : DayGlassView::risingBubbles()) {
               // Only the fraction of p is used, so a bubble that reaches the top starts again at
               // the bottom. With speed 0.058 and phase 0.37, t = 10 gives p = 0.95 and y = 0.05h;
               // t = 20 gives 1.53, hence y = 0.47h.
               const double p = t * b.speed + b.phase;
               out.push_back(ui::Circle()
                                 .fill(ui::Color::white().opacity(0.28))
                                 .frame(b.size, b.size)
                                 .position(w * b.x, h * (1 - (p - std::trunc(p)))));
             }
             return ui::ZStack(std::move(out));
           });
           // The bands are plain rectangles, so the clip gives them the glass's corners. The
           // outline is laid on after the clip; stroked before it, the outer half of the line
           // would be cut away.
           return ui::ZStack({
                      glass.fill(ui::ShapeStyle::secondary().opacity(0.05)),
                      ui::VStack(ui::HorizontalAlignment::center(), 0, std::move(layers)),
                      bubbles,
                  })
               .clipShape(ui::AnyShape(glass))
               .overlay(glass.stroke(ui::ShapeStyle::primary().opacity(0.1), 1));
         })
      .frame(ui::FrameLimits{.maxWidth = 150});
}

}  // namespace

std::vector<DayGlassView::RB> DayGlassView::risingBubbles() {
  std::vector<RB> out;
  // The values follow RB's field order: x, size, speed, phase. x runs from 0.15 to 0.85 and sizes
  // are 4, 7 or 10. Phases pass 1 from the fourth bubble on (3 × 0.37 = 1.11), which is harmless
  // because the drawing keeps only the fraction.
  for (int i = 0; i < 7; ++i) out.push_back({(i % 4) / 3.0 * 0.7 + 0.15, (i % 3) * 3.0 + 4, i * 0.008 + 0.05, i * 0.37});
  return out;
}

// Phone and computer count hours, not time: each test adds 0 or 1, and one hour may count in both.
// The day winds down at the end of its last active hour, so a last hour of 22 reads "11pm".
// Without an active hour both times show a dash.
std::vector<std::pair<QString, QString>> DayGlassView::stats(const ProtoDay &day) {
  qint64 steps = 0;
  int phone = 0, computer = 0;
  for (const ProtoHour &h : day.hours) {
    steps += h.steps;
    phone += h.hasData && unlockedMinute(h.remotePhoneUnlockedSeconds);
    computer += h.hasData && (unlockedMinute(h.unlockedSeconds) || unlockedMinute(h.computerUnlockedSeconds));
  }
  const QString dash = QStringLiteral("—");
  const auto first = day.firstActiveHour(), last = day.lastActiveHour();
  return {
      {QStringLiteral("Woke"), first ? ampmHourLabel(*first) : dash},
      {QStringLiteral("Steps"), QString::number(steps)},
      {QStringLiteral("Phone hours"), QString::number(phone)},
      {QStringLiteral("Computer hours"), QString::number(computer)},
      {QStringLiteral("Wound down"), last ? ampmHourLabel(*last + 1) : dash},
  };
}

ui::View DayGlassView::statRow(const QString &symbol, const ui::Color &color, const QString &label, const QString &value) {
  const ui::Font text = ui::Font::system(ui::Font::TextStyle::subheadline, ui::Font::Design::rounded);
  // The walk row's figure is drawn here (see walkingFigure).
  ui::View glyph = symbol == QStringLiteral("figure.walk")
                       ? walkingFigure(13, color)
                       : ui::View(ui::Image::system(symbol).font(ui::Font::footnote()).foregroundColor(color));
  return ui::HStack(ui::VerticalAlignment::center(), 10,
                    {
                        glyph.frame(20, std::nullopt),
                        ui::Text(label).font(text).foregroundStyle(ui::ShapeStyle::secondary()),
                        ui::Spacer(),
                        ui::Text(value).font(text.weight(ui::Font::Weight::semibold)),
                    });
}

ui::View DayGlassView::body() const {
  const std::vector<std::pair<QString, QString>> rows = stats(day);
  // Colours and symbols are matched to the rows of stats by index. A row added or moved there
  // needs the same change in both arrays, as the loop runs to the number of rows and would
  // otherwise read past their ends.
  const ui::Color colours[] = {ui::Color::orange(), colorFromHex(u"#F5A623"), colorFromHex(u"#5A8DEE"),
                               colorFromHex(u"#EC407A"), colorFromHex(u"#4A0E5C")};
  const QString symbols[] = {QStringLiteral("sunrise.fill"), QStringLiteral("figure.walk"), QStringLiteral("iphone"),
                             QStringLiteral("laptopcomputer"), QStringLiteral("moon.fill")};
  ui::Views statRows;
  for (size_t i = 0; i < rows.size(); ++i) statRows.push_back(statRow(symbols[i], colours[i], rows[i].first, rows[i].second));
  return ui::HStack(ui::VerticalAlignment::center(), 22,
                    {
                        dayGlass(day, fixedTime),
                        ui::VStack(ui::HorizontalAlignment::leading(), 12, std::move(statRows)).frameMaxWidth(ui::infinity, ui::Alignment::leading()),
                    })
      .padding(ui::Edges::vertical(), 12);
}

// A quiet hour between the first and last active ones is kept if it has data: with activity at 7
// and 22, an idle 13 stays, while a 13 without data is dropped. The hours are copied, so the
// result does not depend on the day's lifetime.
std::vector<ProtoHour> DriftingView::awakeHours(const ProtoDay &day) {
  std::vector<ProtoHour> out;
  const auto first = day.firstActiveHour(), last = day.lastActiveHour();
  for (const ProtoHour &h : day.hours)
    if (h.hasData && (h.isActive() || (first && last && h.hour >= *first && h.hour <= *last))) out.push_back(h);
  return out;
}

QPointF DriftingView::scatterPosition(int i, int n, double w, double h) {
  // Jitter depends on the index alone, from -20 to 19 across and -15 to 14 down, so bubbles keep
  // their places from frame to frame.
  const int jx = (37 * i) % 40 - 20, jy = (53 * i) % 30 - 15;
  // Rounds n / 3 up, with at least one row so that the division below is never by zero. Bubble 4
  // of 7 in 300 × 600 has column 1, row 1 of 3 and jitter 8 and -13, which puts it at (158, 307).
  const int rows = n >= 1 ? (n + 2) / 3 : 1;
  const int col = i % 3, row = i / 3;
  const double x = w * (col + 0.5) / 3 + jx;
  // The lower limit is applied first, so in an area under 80 points high h - 40 wins.
  const double y = std::min(h - 40, std::max(h * (row + 0.6) / rows + jy, 40.0));
  return {x, y};
}

ui::View DriftingView::body() const {
  const ProtoDay d = day;
  const std::optional<double> still = fixedTime;
  return ui::GeometryReader([d, still](const ui::GeometryProxy &g) {
    const double w = g.size().width(), h = g.size().height();
    // Worked out outside the timeline's callback, so frames reuse the list instead of filtering
    // the day again.
    const std::vector<ProtoHour> hours = awakeHours(d);
    return animatedPicture(still, [d, hours, w, h](double t) {
      ui::Views bubbles;
      const int n = int(hours.size());
      for (int i = 0; i < n; ++i) {
        const ProtoHour &hour = hours[i];
        const QPointF p = scatterPosition(i, n, w, h);
        // Using i as the phase keeps neighbours out of step. The bob is added after the clamp, so
        // a centre may pass the 40 point margin by up to 6.
        const double bob = 6 * std::sin(i + t * 0.5);
        // Intensity 0 gives 44 points, 0.5 gives 70 and 1 gives 96.
        const double size = 44 + 52 * hour.intensity();
        const std::vector<QString> chips = hour.chips();
        ui::Views words{ui::Text(hourLabel(hour.hour))
                            .font(ui::Font::system(12, ui::Font::Weight::bold, ui::Font::Design::rounded))
                            .foregroundColor(ui::Color::white())};
        if (!chips.empty())
          words.push_back(ui::Text(chips.front()).font(roundedFont(8)).foregroundColor(ui::Color::white().opacity(0.9)).lineLimit(1));
        bubbles.push_back(ui::ZStack({
                                         ui::Circle().fill(kindColor(hour.kind(d)).opacity(0.9)),
                                         ui::Circle().fill(ui::Color::white().opacity(0.14)).scaleEffect(0.7).offset(0, -0.12 * size),
                                         ui::VStack(ui::HorizontalAlignment::center(), 1, std::move(words)),
                                     })
                              .frame(size, size)
                              .position(p.x(), p.y() + bob));
      }
      return ui::ZStack(std::move(bubbles)).frameMax();
    });
  });
}

}  // namespace vantry
