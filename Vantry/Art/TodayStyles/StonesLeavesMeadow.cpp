// The seven stones (upright capsules on one base line), the soft leaves (a
// grid of leaves filled from the bottom) and the meadow (stems on a ground
// line, twin stems for the night today).
#include "Art/LeafPath.h"
#include "Art/TodayStyles/StyleText.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/Lazy.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <cmath>

namespace vantry {

using namespace ht;

// True when the span holds half days but not one full day, so a single full day turns the slit
// off: 3 half days with 0 met gives true, 3 with 1 met gives false. Today falls to the default and
// is false, since only the week and month counts are looked at.
bool htStoneHalfOnly(const HabitTodaySnapshot &h, HabitSpan span) {
  switch (span) {
    case HabitSpan::week: return h.weekHalfDays > 0 && h.weekDaysMet == 0;
    case HabitSpan::month: return h.monthHalfDays > 0 && h.monthDaysMet == 0;
    default: return false;
  }
}

double htMeadowStemShare(const HTReading &r) { return htTimedShare(r.measure, 0.15, 0.08); }

namespace {

// The share drives size and strength together: 0 gives a stone 22 high at opacity 0.12, 1 gives 60
// high at 0.67. The width stays 34, so below a share of about 0.32 the stone is wider than it is
// tall.
ui::View stoneShape(const HabitTodaySnapshot &h, double s, bool half) {
  const ui::Color tint = todayKindColor(h.kind);
  const double height = 22 + 38 * s;
  ui::Views layers{
      ui::Capsule(ui::RoundedCornerStyle::continuous)
          .fill(tint.opacity(0.12 + 0.55 * s))
          .frame(34, height)
          .overlay(ui::Capsule(ui::RoundedCornerStyle::continuous).strokeBorder(tint.opacity(0.25), 1)),
  };
  // The bar takes the ground's own colour, which makes it read as a slit in the stone. It is
  // pushed last so that the stack draws it over the capsule, and its 18 points fit inside even the
  // lowest stone of 22.
  if (half) layers.push_back(ui::Rectangle().fill(htGround().opacity(0.7)).frame(1, 18));
  return ui::ZStack(std::move(layers));
}

// The drawn leaf leaning right in a 36-point square, its base near the bottom
// left corner and its tip near the top right, as the leaf symbol stands.
ui::View leafGlyph(const ui::Color &color) {
  return ui::PathShape([](const QRectF &r) {
           return leafPath(r.left() + 0.2 * r.width(), r.bottom(), 0.62, 1.15 * r.height(), 0.7);
         })
      .fill(color)
      .frame(36, 36);
}

// Stacks the same leaf twice: a faint sage one that shows the whole outline, and over it one in
// the habit's colour, cut by a mask to the share. Both need the same size and place, or the fill
// would slip out of the outline.
ui::View leafShape(const HabitTodaySnapshot &h, double s) {
  // The spacer pushes the rectangle down, so the fill rises from the base: a share of 0.5 uncovers
  // the lower 18 of 36 points. The 0.08 floor leaves a sliver of about 3 points at zero, and the
  // spacer's zero minimum lets a full share cover the whole leaf.
  const ui::View mask = ui::VStack(0, {ui::Spacer(0), ui::Rectangle().frame(36, 36 * std::max(s, 0.08))}).frame(40, 36);
  return ui::ZStack({
      leafGlyph(htSage().opacity(0.18)),
      leafGlyph(todayKindColor(h.kind).opacity(0.35 + 0.55 * s)).mask(mask),
  });
}

// Sleep joins its first two clocks in the short form, so "10:45 PM" and "6:30 AM" become "10:45p ·
// 6:30a". A missing measure or clock turns into a dash on its own side and leaves the other
// readable.
QString leafTodayText(const HabitTodaySnapshot &h) {
  if (h.kind != HabitTodayKind::sleep) return h.todayValue;
  return htShortClock(clockOf(h, 0)) + QStringLiteral(" · ") + htShortClock(clockOf(h, 1));
}

// The common form of a stem, so that stemView draws a single reading and a whole habit's span
// alike.
struct Stem {
  QString figure;
  ui::Color color;
  QString name;
  // Sets both the stem's height and its opacity. Readings arrive with their floor already applied,
  // habits with the bare share, which may be 0.
  double share = 0;
};

// A habit with two or more measures grows several stems, which would all carry the same name; they
// take the measure's label instead. A lone measure keeps the habit's short name.
Stem readingStem(const HTReading &r) {
  const HabitTodayMeasure &m = r.measure;
  return {m.value, todayKindColor(r.habit.kind), r.habit.measures.size() >= 2 ? m.label : todayKindShortName(r.habit.kind),
          htMeadowStemShare(r)};
}

// One stem for the whole habit over a week or month. Its share has no floor here, so a span with
// nothing kept relies on the least height in stemView.
Stem habitStem(const HabitTodaySnapshot &h, HabitSpan span) {
  return {h.percentText(span), todayKindColor(h.kind), todayKindShortName(h.kind), h.share(span)};
}

// A share of 0.5 draws a stem 80 points high at opacity 0.55. Below 0.05 the 8-point minimum takes
// over, so a stem stays visible at zero. The endless maximum width lets the stems divide the row
// between them.
ui::View stemView(const Stem &s) {
  return ui::VStack(ui::HorizontalAlignment::center(), 6,
                    {
                        oneLine(s.figure, 9, Weight::regular, htInkFaint(), 0.5),
                        ui::RoundedRectangle(3).fill(s.color.opacity(0.35 + 0.4 * s.share)).frame(10, std::max(160 * s.share, 8.0)),
                        oneLine(s.name, 9, Weight::medium, htInkSoft(), 0.6),
                    })
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::bottom()});
}

}  // namespace

// The row lines up the bottoms of whole columns, captions included. The stones therefore share a
// base line only while both captions stay on one line, which is why they shrink rather than wrap.
ui::View htSevenStonesView(const HabitTodayData &data, HabitSpan span) {
  ui::Views stones;
  for (const HabitTodaySnapshot &h : data.habits) {
    stones.push_back(ui::VStack(ui::HorizontalAlignment::center(), 10,
                                {
                                    stoneShape(h, h.share(span), htStoneHalfOnly(h, span)),
                                    oneLine(todayKindShortName(h.kind), 9, Weight::medium, htInkSoft(), 0.7),
                                    oneLine(spanFigure(h, span, htWordPairValue(h)), 10, Weight::semibold, htInk(), 0.6),
                                })
                         .frameMaxWidth());
  }
  const QString text = span == HabitSpan::today
                           ? htTr("A fuller stone is a fuller day. Sleep halves when only one end held.")
                           : htTr("Fullness is the share of the span kept.");
  return ui::VStack(ui::HorizontalAlignment::center(), 36,
                    {
                        ui::Spacer(24),
                        ui::HStack(ui::VerticalAlignment::bottom(), 10, std::move(stones)).padding(ui::Edges::horizontal(), 18),
                        ui::Spacer(24),
                        centredFootnote(text, 32),
                    });
}

ui::View htSoftLeavesView(const HabitTodayData &data, HabitSpan span) {
  ui::Views leaves;
  for (const HabitTodaySnapshot &h : data.habits) {
    leaves.push_back(ui::VStack(ui::HorizontalAlignment::center(), 10,
                                {
                                    leafShape(h, h.share(span)).frame(std::nullopt, 40),
                                    label(todayKindShortName(h.kind), 11, Weight::medium, htInk()),
                                    label(spanFigure(h, span, leafTodayText(h)), 11, Weight::regular, htInkSoft()),
                                }));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 28,
                    {
                        ui::Spacer(20),
                        ui::LazyVGrid({ui::GridItem::adaptive(72, ui::infinity, 18)}, ui::HorizontalAlignment::center(), 28,
                                      std::move(leaves))
                            .padding(ui::Edges::horizontal(), 28),
                        ui::Spacer(12),
                        footnote(htTr("Soft like the app icon. A fuller leaf kept more of the day.")),
                    });
}

// Today draws one stem per measure, so a habit with two measures gets two and one without measures
// gets none. The longer spans draw one stem per habit, so the number of stems can change with the
// span.
ui::View htMeadowView(const HabitTodayData &data, HabitSpan span) {
  ui::Views stems;
  if (span == HabitSpan::today) {
    for (const HTReading &r : htReadings(data)) stems.push_back(stemView(readingStem(r)));
  } else {
    for (const HabitTodaySnapshot &h : data.habits) stems.push_back(stemView(habitStem(h, span)));
  }
  // Inset by 12 where the stems are inset by 16, so the line runs 4 points past them on both
  // sides. That holds because the overlay is attached after the stems' padding; attached before
  // it, the line would be the shorter of the two.
  const ui::View ground = ui::Rectangle().fill(htStone().opacity(0.35)).frame(std::nullopt, 1).padding(ui::Edges::horizontal(), 12);
  const QString text = span == HabitSpan::today ? htTr("Taller is more of the day. Twin stems are bed and wake.")
                                                : htTr("Height is how much of the span was kept.");
  return ui::VStack(ui::HorizontalAlignment::center(), 0,
                    {
                        ui::Spacer(20),
                        // The stems stand on the ground line however tall the tallest is.
                        ui::HStack(ui::VerticalAlignment::bottom(), 8, std::move(stems))
                            .frame(std::nullopt, 220, ui::Alignment::bottom())
                            .padding(ui::Edges::horizontal(), 16)
                            .overlay(ground, ui::Alignment::bottom()),
                        ui::Spacer(28),
                        footnote(text),
                    });
}

}  // namespace vantry
