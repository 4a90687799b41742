/*
 * Lays a day out from midnight to midnight, once as a stepped line between two levels and once as
 * a coloured band with dots and markers. Both bodies copy the day into a GeometryReader closure,
 * since positions depend on the width and height known only there. They gather layers in a list in
 * which later entries lie on top, then hand the stack to dayPictureBody with a caption. Hours that
 * have not elapsed are absent from the line but keep a grey place in the band.
 */
#include "HypnogramRibbonViews.h"

#include "DayArtKit.h"
#include "DayViewBits.h"

#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayart;

namespace {

ui::View chartLabel(const QString &text, double size, double x, double y) {
  return ui::Text(text).font(roundedFont(size)).foregroundStyle(ui::ShapeStyle::tertiary()).position(x, y);
}

ui::View chartDot(const ui::Color &color, double x, double y) { return ui::Circle().fill(color).frame(6, 6).position(x, y); }

// A symbol over its localised "up 7a" / "down 11p" text.
ui::View ribbonMarker(const QString &symbol, double symbolSize, const ui::Color &color, const char *word, int hour) {
  // The word is passed with its trailing space, which separates it from the hour label that
  // follows.
  return ui::VStack(ui::HorizontalAlignment::center(), 2,
                    {
                        ui::Image::system(symbol).font(ui::Font::system(symbolSize)).foregroundColor(color),
                        ui::Text(dayWord(word) + hourLabel(hour)).font(roundedFont(9)).foregroundStyle(ui::ShapeStyle::secondary()),
                    });
}

}  // namespace

ui::Path BHypnogramView::line(const BinaryDay &day, double w, double height) {
  // The body repeats these two fractions to place its labels and dots, so a change here must be
  // made there too.
  const double up = 0.3 * height, down = 0.62 * height;
  ui::Path path;
  bool placed = false;
  for (const BinaryDay::Hour &h : day.hours) {
    if (!h.elapsed) continue;
    const double y = h.awake ? up : down;
    const QPointF start(h.hour * w / 24, y);
    // Only the first elapsed hour moves the pen; moving it again would break the line into
    // separate pieces.
    if (!placed) path.move(start);
    placed = true;
    // An hour starts where the previous one ended, so this draws the vertical step when the level
    // changes and nothing visible otherwise. At 240 by 200, hour 6 asleep runs from (60, 124) to
    // (70, 124); hour 7 awake then rises to (70, 60) and runs to (80, 60).
    path.addLine(start);
    path.addLine({(h.hour + 1) * w / 24, y});
  }
  return path;
}

ui::View BHypnogramView::body() const {
  const BinaryDay d = day;
  ui::View chart = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), h = g.size().height();
    const double up = 0.3 * h, down = 0.62 * h;
    ui::Views layers{
        chartLabel(dayWord("awake"), 9, 22, up - 14),
        chartLabel(dayWord("asleep"), 9, 22, down + 14),
        ui::PathShape(line(d, w, h))
            .stroke(ui::ShapeStyle::primary().opacity(0.75),
                    ui::StrokeStyle{.lineWidth = 1.8, .cap = ui::LineCap::butt, .join = ui::LineJoin::round}),
    };
    // Walked dots sit at 0.35 of the hour and device dots at 0.65, in rows 10 apart, so an hour
    // with both shows two separate dots. Both rows hang above the awake level whatever level the
    // hour itself has.
    for (const BinaryDay::Hour &x : d.hours)
      if (x.walked) layers.push_back(chartDot(walkedOrange(), w * (x.hour + 0.35) / 24, up - 12));
    for (const BinaryDay::Hour &x : d.hours)
      if (x.device) layers.push_back(chartDot(deviceBlue(), w * (x.hour + 0.65) / 24, up - 22));
    layers.push_back(hourTickLabels(w, 0.85 * h));
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(chart, legendRow(binaryLegend(), 14, 2), QStringLiteral("up is awake, down is asleep — the line is the whole story"));
}

ui::View BRibbonView::body() const {
  const BinaryDay d = day;
  ui::View chart = ui::GeometryReader([d](const ui::GeometryProxy &g) {
    const double w = g.size().width(), h = g.size().height();
    const double mid = 0.5 * h;
    // Middle of an hour's segment. It agrees with the band because the segments share its width
    // equally with no spacing.
    auto xc = [w](int hour) { return (hour + 0.5) * w / 24; };
    ui::Views layers;
    for (const BinaryDay::Hour &x : d.hours)
      if (x.walked) layers.push_back(chartDot(walkedOrange(), xc(x.hour), mid - 26));
    ui::Views segments;
    for (const BinaryDay::Hour &x : d.hours) {
      // Elapsed is tested first, so an hour still to come is grey whatever its awake flag says.
      const ui::Color fill = !x.elapsed ? trackGrey().opacity(0.5)
                             : x.awake  ? awakeGreen().opacity(0.85)
                                        : nightPurple().opacity(0.8);
      segments.push_back(ui::Rectangle().fill(fill));
    }
    // Clipping the whole row rounds only the two outer ends, leaving the joints between hours
    // straight. The band is 24 high, so dots 26 from its middle clear its edge by 11.
    layers.push_back(ui::HStack(ui::VerticalAlignment::center(), 0, std::move(segments))
                         .frame(w, 24)
                         .clipShape(ui::Capsule(ui::RoundedCornerStyle::continuous))
                         .overlay(ui::Capsule(ui::RoundedCornerStyle::continuous).stroke(ui::ShapeStyle::primary().opacity(0.1), 1))
                         .position(w / 2, mid));
    for (const BinaryDay::Hour &x : d.hours)
      if (x.device) layers.push_back(chartDot(deviceBlue(), xc(x.hour), mid + 26));
    if (d.wakeHour)
      layers.push_back(ribbonMarker(QStringLiteral("sunrise.fill"), 12, ui::Color::orange(), "up ", *d.wakeHour)
                           .position(xc(*d.wakeHour), mid - 56));
    // An hour of 24 would put the marker at 24.5/24 of the width, past the right edge, so it is
    // not drawn. The wake marker has only the test for a value.
    if (d.sleepHour && *d.sleepHour < 24)
      layers.push_back(ribbonMarker(QStringLiteral("moon.fill"), 11, nightPurple(), "down ", *d.sleepHour)
                           .position(xc(*d.sleepHour), mid + 56));
    layers.push_back(hourTickLabels(w, h - 12));
    return ui::ZStack(std::move(layers));
  });
  return dayPictureBody(chart, std::nullopt, QStringLiteral("green awake, purple asleep — dots above walked, below device"));
}

}  // namespace vantry
