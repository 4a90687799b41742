/*
 * Draws a BinaryDay, whose hours carry yes-or-no flags, as a grid of suns and moons and as a punch
 * card. The grid builds one sunMoonCell per hour. The card is placed by hand: punchCard works out
 * positions from the size a GeometryReader reports and tests each elapsed hour against the rows
 * from punchRows. Both bodies hand their picture to dayPictureBody, the grid with a legend and the
 * card with a caption.
 */
#include "SunMoonPunchCardViews.h"

#include "DayArtKit.h"
#include "DayViewBits.h"

#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <functional>

namespace vantry {

using namespace dayart;

namespace {

// Elapsed is tested first, so an hour to come is a dashed ring whatever its awake flag says. Both
// symbols are wrapped in ui::View to give the conditional one common type, and the fixed frame
// keeps rings and symbols equally large.
ui::View sunMoonGlyph(const BinaryDay::Hour &h) {
  ui::View g = !h.elapsed
                   ? ui::Circle().strokeBorder(ui::ShapeStyle::secondary().opacity(0.2),
                                               ui::StrokeStyle{.lineWidth = 1, .dash = {3, 3}})
               : h.awake ? ui::View(ui::Image::system(QStringLiteral("sun.max.fill")).foregroundColor(ui::Color::yellow()))
                         : ui::View(ui::Image::system(QStringLiteral("moon.fill")).foregroundColor(nightPurple().opacity(0.8)));
  return g.frame(22, 22).font(ui::Font::system(17));
}

// An unset flag still draws a faint dot, so the left dot stays walked and the right one device.
ui::View flagDot(bool on, const ui::Color &color) {
  return ui::Circle().fill(on ? ui::ShapeStyle(color) : ui::ShapeStyle::secondary().opacity(0.12)).frame(5, 5);
}

ui::View sunMoonCell(const BinaryDay::Hour &h) {
  return ui::VStack(ui::HorizontalAlignment::center(), 5,
                    {
                        sunMoonGlyph(h),
                        ui::HStack(ui::VerticalAlignment::center(), 3,
                                   {flagDot(h.walked, walkedOrange()), flagDot(h.device, deviceBlue())}),
                        ui::Text(hourLabel(h.hour)).font(roundedFont(8)).foregroundStyle(ui::ShapeStyle::tertiary()),
                    });
}

// One line of the card; test picks the flag that decides between a filled and an empty hole.
struct PunchRow {
  QString name;
  ui::Color color;
  std::function<bool(const BinaryDay::Hour &)> test;
};

// The order here is the order from top to bottom. punchCard sizes its grid for exactly three rows,
// so adding one means changing its 3 * rowHeight terms as well.
std::vector<PunchRow> punchRows() {
  return {
      {QStringLiteral("Awake"), awakeGreen(), [](const BinaryDay::Hour &h) { return h.awake; }},
      {QStringLiteral("Walked"), walkedOrange(), [](const BinaryDay::Hour &h) { return h.walked; }},
      {QStringLiteral("Device"), deviceBlue(), [](const BinaryDay::Hour &h) { return h.device; }},
  };
}

// Lays out the card in points from the top left. The width must exceed 76, the label column plus
// the right margin, for the hours to have room.
ui::View punchCard(const BinaryDay &day, QSizeF size) {
  constexpr double rowHeight = 40, labelWidth = 66, margin = 10;
  const double grid = size.width() - labelWidth - margin;
  // Centres the three rows together with 30 points for the hour labels below: a height of 300
  // gives (300 - 120 - 30) / 2 = 75.
  const double y0 = (size.height() - 3 * rowHeight - 30) * 0.5;
  // Maps an hour to its x. At width 316 the grid is 240 wide, so hour 6 falls at 66 + 60 = 126.
  auto x = [&](double h) { return labelWidth + grid * h / 24; };
  ui::Views layers;
  for (int e = 0; e <= 24; e += 6) {
    layers.push_back(ui::Rectangle()
                         .fill(ui::ShapeStyle::secondary().opacity(0.08))
                         .frame(1, 3 * rowHeight)
                         .position(x(e), y0 + 1.5 * rowHeight));
    // The line at 24 closes the grid but gets no label, as no hour begins there.
    if (e < 24)
      layers.push_back(ui::Text(hourLabel(e))
                           .font(roundedFont(9))
                           .foregroundStyle(ui::ShapeStyle::tertiary())
                           .position(x(e) + 10, y0 + 3 * rowHeight + 16));
  }
  const std::vector<PunchRow> rows = punchRows();
  for (size_t r = 0; r < rows.size(); ++r) {
    const double y = y0 + rowHeight * r + rowHeight / 2;
    // position sets the centre, so a 56 point frame at 32 spans 4 to 60 and the right-aligned
    // names end 6 points before the grid.
    layers.push_back(ui::Text(rows[r].name)
                         .font(roundedFont(10))
                         .foregroundColor(rows[r].color)
                         .frame(56, std::nullopt, ui::Alignment::trailing())
                         .position(32, y));
    for (const BinaryDay::Hour &h : day.hours) {
      // Hours to come get no hole at all, which tells them apart from an elapsed hour whose answer
      // is no.
      if (!h.elapsed) continue;
      ui::View hole = rows[r].test(h) ? ui::Circle().fill(rows[r].color)
                                      : ui::Circle().stroke(ui::ShapeStyle::secondary().opacity(0.15), 1);
      // The half hour centres the hole between the lines of its own hour and the next.
      layers.push_back(hole.frame(8, 8).position(x(h.hour + 0.5), y));
    }
  }
  return ui::ZStack(ui::Alignment::topLeading(), std::move(layers));
}

}  // namespace

ui::View BSunMoonView::body() const {
  // The cells are identified by their hour, so no hour may occur twice in day.hours.
  ui::View grid =
      ui::LazyVGrid(std::vector<ui::GridItem>(6, ui::GridItem::flexible(10)), ui::HorizontalAlignment::center(), 20,
                    {ui::ForEach(day.hours, [](const BinaryDay::Hour &h) { return h.hour; }, sunMoonCell)})
          .padding(ui::Edges::horizontal(), 20)
          .frameMaxHeight();
  return dayPictureBody(grid, legendRow(binaryLegend(), 14, 2), std::nullopt);
}

ui::View BPunchCardView::body() const {
  const BinaryDay d = day;
  ui::View card = ui::GeometryReader([d](const ui::GeometryProxy &g) { return punchCard(d, g.size()); });
  return dayPictureBody(card, std::nullopt, QStringLiteral("a filled hole is a yes — nothing else to read"));
}

}  // namespace vantry
