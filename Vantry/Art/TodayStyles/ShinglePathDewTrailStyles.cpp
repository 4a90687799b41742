// The shingle path, the dew and the trail marks: one item per reading today,
// one per habit over a week or a month.
#include "TodayStylesA.h"

#include "Art/SceneKit/TodayPalette.h"

#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

namespace vantry {

namespace {

// A reading's label on the stones, drops and trail: the measure when its habit
// has several, else the kind's short name.
QString itemLabel(const HTReading &r) {
  return r.habit.measures.size() >= 2 ? r.measure.label : todayKindShortName(r.habit.kind);
}

// A reading's figure: the clock and its word for a timed measure (the dash
// without a clock), the filter's value with on or off, else the value.
QString readingFigure(const HTReading &r, const QString &clockGap, const QString &onOffGap) {
  // The timed case is tested first, so it also wins for a tech use measure that has minutesOff.
  // The gaps are parameters because the callers differ: the trail passes single spaces, while the
  // stones pass two spaces for the clock and a dot for on or off.
  const auto &m = r.measure;
  if (m.minutesOff) return (m.clock ? *m.clock : htDash()) + clockGap + m.word;
  if (r.habit.kind == HabitTodayKind::techUse)
    return m.value + onOffGap + htOnOffWord(m.onNow);
  return m.value;
}

ui::View stone(const QString &value, const ui::Color &color, double fraction, const QString &label) {
  return ui::VStack(ui::HorizontalAlignment::center(), 6.0,
                    {
                        htText(value, htRounded(14, ui::Font::Weight::semibold), htInk())
                            .frameMaxWidth()
                            .padding(ui::Edges::vertical(), 14)
                            .background(ui::Capsule(ui::RoundedCornerStyle::continuous)
                                            .fill(color.opacity(0.15 + 0.35 * fraction))),
                        htText(label, htRounded(11), htInkFaint()),
                    });
}

// Text of five characters or more, such as 22:30, starts at size 12 and shorter text at 15, so
// that it fits the 72 wide circle. What is still too wide may shrink to half size. The fraction
// moves the fill from 0.12 to 0.57.
ui::View drop(const ui::Color &color, double fraction, const QString &text, const QString &label) {
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {
                        ui::ZStack(ui::Alignment::center(),
                                   {
                                       ui::Circle().fill(color.opacity(0.12 + 0.45 * fraction)).frame(72.0, 72.0),
                                       htText(text, htRounded(text.size() >= 5 ? 12 : 15, ui::Font::Weight::medium),
                                              htInk())
                                           .lineLimit(1)
                                           .minimumScaleFactor(0.5)
                                           .padding(ui::Edges::horizontal(), 6),
                                   }),
                        htText(label, htRounded(11), htInkSoft()),
                    });
}

// One row of the trail, in the same form for a reading and for a habit's span, so the view needs
// no cases of its own. The title also serves as the row's id in all three columns.
struct TrailItem {
  QString title;
  QString value;
  ui::Color tint;
  double fill = 0;
};

// The braces fill TrailItem by position, and title and value are both strings, so their order has
// to be kept. The items own their text and colour and do not point back into data or the temporary
// readings.
std::vector<TrailItem> trailItems(const HabitTodayData &data, HabitSpan span) {
  std::vector<TrailItem> items;
  if (span == HabitSpan::today) {
    for (const HTReading &r : htReadings(data))
      items.push_back({itemLabel(r), readingFigure(r, QStringLiteral(" "), QStringLiteral(" ")),
                       todayKindColor(r.habit.kind), r.measure.fraction});
  } else {
    for (const auto &h : data.habits)
      items.push_back({todayKindShortName(h.kind), h.percentText(span), todayKindColor(h.kind), h.share(span)});
  }
  return items;
}

}  // namespace

ui::View HTShinglePathView::body() const {
  ui::Views stones{ui::Spacer().frame(std::nullopt, 12.0)};
  if (span == HabitSpan::today) {
    // Today's ids come from the reading, because a habit with several measures puts several stones
    // on the path and its kind would not tell them apart. Over a longer span there is one stone
    // per habit, and the kind will do.
    for (const HTReading &r : htReadings(data))
      stones.push_back(stone(readingFigure(r, QStringLiteral("  "), QStringLiteral(" \u00B7 ")),
                             todayKindColor(r.habit.kind), r.measure.fraction, itemLabel(r))
                           .id(r.id()));
  } else {
    for (const auto &h : data.habits)
      stones.push_back(
          stone(h.percentText(span), todayKindColor(h.kind), h.share(span), todayKindTitle(h.kind)).id(rawValue(h.kind)));
  }
  stones.push_back(ui::Spacer().frame(std::nullopt, 28.0));
  // The order of the two widths matters: the inner one caps the stones at 280, and the outer one
  // then takes the full width so that the capped column sits in the middle of it.
  return htScrollBody(ui::VStack(ui::HorizontalAlignment::center(), 14.0, stones)
                          .frameMaxWidth(280)
                          .frameMaxWidth()
                          .padding(ui::Edges::horizontal(), 24));
}

ui::View HTDewView::body() const {
  ui::Views cells;
  if (span == HabitSpan::today) {
    // A drop shows the measure's plain value, not the longer text from readingFigure, since there
    // is little room inside the circle.
    for (const HTReading &r : htReadings(data))
      cells.push_back(drop(todayKindColor(r.habit.kind), r.measure.fraction, r.measure.value, itemLabel(r)).id(r.id()));
  } else {
    for (const auto &h : data.habits)
      cells.push_back(drop(todayKindColor(h.kind), h.share(span), h.percentText(span), todayKindShortName(h.kind))
                          .id(rawValue(h.kind)));
  }
  // The same flexible column is used three times, so the cells share the width equally. Seven
  // drops fill rows of three, three and one.
  const ui::GridItem column = ui::GridItem::flexible(10, ui::infinity, 16);
  return ui::ScrollView(ui::verticalAxis, true,
                        ui::LazyVGrid({column, column, column}, ui::HorizontalAlignment::center(), 20.0, cells)
                            .padding(ui::EdgeInsets(36, 28, 48, 28)));
}

// The rows are not built as rows: titles, marks and values are three separate stacks filled in one
// loop. They line up only because every entry is 44 high and the stacks have no spacing, so a
// change to one height must be made in all three. Five items make each stack 220 high.
ui::View HTTrailMarksView::body() const {
  const std::vector<TrailItem> items = trailItems(data, span);
  ui::Views titles, marks, values;
  for (const TrailItem &item : items) {
    titles.push_back(htText(item.title, htRounded(12, ui::Font::Weight::medium), htInkSoft())
                         .frame(std::nullopt, 44.0)
                         .id(item.title));
    // The fill sets both length and strength: 0 gives a mark 18 long at opacity 0.35, 0.5 gives 36
    // at 0.6, and 1 gives 54 at 0.85. The longest still fits the 80 wide trail, and the spacer
    // holds each mark to the leading side.
    marks.push_back(ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                               {
                                   ui::Rectangle()
                                       .fill(item.tint.opacity(0.35 + 0.5 * item.fill))
                                       .frame(18 + 36 * item.fill, 3.0)
                                       .clipShape(ui::RoundedRectangle(1.5, ui::RoundedCornerStyle::continuous)),
                                   ui::Spacer(0),
                               })
                        .frame(std::nullopt, 44.0)
                        .id(item.title));
    values.push_back(htText(item.value, htRounded(12, ui::Font::Weight::semibold), htInk())
                         .frame(std::nullopt, 44.0)
                         .id(item.title));
  }
  // The rail runs the trail's whole height, centred behind the marks.
  ui::View trail = ui::VStack(ui::HorizontalAlignment::center(), 0.0, marks)
                       .frame(80.0, std::nullopt, ui::Alignment::top())
                       .background(ui::Rectangle().fill(htSage().opacity(0.35)).frame(3.0, std::nullopt),
                                   ui::Alignment::top());
  // The titles have a fixed width of 88 and the trail 80, so the trail starts at the same place
  // whatever the titles say. The closing spacer takes up what is left of the width, which is
  // capped at 420.
  return htScrollBody(ui::HStack(ui::VerticalAlignment::top(), 0.0,
                                 {
                                     ui::VStack(ui::HorizontalAlignment::trailing(), 0.0, titles)
                                         .frame(88.0, std::nullopt, ui::Alignment::trailing())
                                         .padding(ui::Edge::trailing, 14),
                                     std::move(trail),
                                     // The figures keep their width before the spacer takes the rest.
                                     ui::VStack(ui::HorizontalAlignment::leading(), 0.0, values)
                                         .padding(ui::Edge::leading, 14)
                                         .layoutPriority(1),
                                     ui::Spacer(0),
                                 })
                          .padding(ui::EdgeInsets(32, 28, 48, 28))
                          .frameMaxWidth(420)
                          .frameMaxWidth());
}

}  // namespace vantry
