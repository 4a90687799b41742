// The quiet hours and the fog line: the night large, every other habit small.
#include "TodayStylesA.h"

#include "Art/SceneKit/TodayPalette.h"
#include "Kit/ColorHex.h"

#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <cmath>

namespace vantry {

namespace {

// The static is built on the first call and shared from then on, so the hex string is parsed once.
// Callers take a reference and derive their paler tints from it.
const ui::Color &nightBlue() {
  static const ui::Color c = colorFromHex(u"5C6B8A");
  return c;
}

// The pointers lead into data.habits, so the result must not outlive data or a change to that
// list. The habits keep their order, and a day with nothing but sleep gives an empty list.
std::vector<const HabitTodaySnapshot *> restOfDay(const HabitTodayData &data) {
  std::vector<const HabitTodaySnapshot *> rest;
  for (const auto &h : data.habits)
    if (h.kind != HabitTodayKind::sleep) rest.push_back(&h);
  return rest;
}

// Any span but week reads as the month, today included, so HTFogLineView calls this only when the
// span is not today. Upper case is applied after translation, to the translated words.
QString spanUpper(HabitSpan span) {
  return (span == HabitSpan::week ? htTr("this week") : htTr("this month")).toUpper();
}

// A null m still gives a full column: the clock is passed on as none, the word becomes the dash
// and the ink stays soft. The blue needs both a measure and its met flag, so the two columns keep
// their shape whatever was recorded.
ui::View quietEndColumn(const QString &label, const HabitTodayMeasure *m) {
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {
                        htText(label, htRounded(10, ui::Font::Weight::semibold), htInkFaint()).kerning(1.6),
                        htText(htClockDigits(m ? m->clock : std::nullopt), htRounded(36, ui::Font::Weight::light),
                               htInk()),
                        htText(m ? m->word : htDash(), htRounded(13), m && m->met ? nightBlue() : htInkSoft()),
                    })
      .frameMaxWidth();
}

// Tech use is put together from its first measure and the on or off text, with the dash when there
// is no measure. Both arguments go to one arg call, so a percent sign inside the value is not
// taken for a placeholder.
QString quietRestPiece(const HabitTodaySnapshot &h) {
  if (h.kind == HabitTodayKind::techUse) {
    const HabitTodayMeasure *first = htMeasure(&h, 0);
    return QStringLiteral("Tech %1 %2").arg(first ? first->value : htDash(), htOnOff(h));
  }
  return todayKindShortName(h.kind) + u' ' + h.todayValue;
}

// Joining puts the dot between pieces only, so one habit shows no stray dot and no habits give an
// empty line.
QString quietRestLine(const HabitTodayData &data, HabitSpan span) {
  QStringList pieces;
  for (const auto *h : restOfDay(data))
    pieces << (span == HabitSpan::today ? quietRestPiece(*h)
                                        : todayKindShortName(h->kind) + u' ' + h->percentText(span));
  return pieces.join(QStringLiteral("  \u00B7  "));
}

// Places a clock time on an axis that starts at 18:00 and reaches 1.0 at 10:00, 960 minutes later,
// so that an evening and the next morning fall in order. Counting from midnight, 22:30 is 1350
// minutes: plus 360 is 1710, modulo 1440 is 270, and 270 / 960 is about 0.28. 07:00 is 420, which
// gives 780 / 960, about 0.81. The second modulo keeps the result from going negative.
double fogPosition(const HabitTodayData &data, std::size_t index, double fallback) {
  const HabitTodayMeasure *m = htMeasure(data.habit(HabitTodayKind::sleep), index);
  const auto minutes = htClockMinutes(m ? m->clock : std::nullopt);
  // A missing sleep habit, measure or clock all end here, so the caller's fallback covers the
  // three cases.
  if (!minutes) return fallback;
  return double(((*minutes + 360) % 1440 + 1440) % 1440) / 960.0;
}

// The dot is on the side facing the band in both forms: under the text above it, over the text
// below it. The explicit ui::View gives the two branches of the conditional one common type.
ui::View fogMarker(bool above, const QString &time) {
  ui::View dot = ui::Circle().fill(htInk().opacity(0.75)).frame(7.0, 7.0);
  ui::View text = htText(time, htRounded(10), htInk());
  return above ? ui::View(ui::VStack(ui::HorizontalAlignment::center(), 2.0, {text, dot}))
               : ui::VStack(ui::HorizontalAlignment::center(), 2.0, {dot, text});
}

ui::View fogBand(const HabitTodayData &data, HabitSpan span, QSizeF size) {
  const double w = size.width(), h = size.height();
  const auto capsule = ui::Capsule(ui::RoundedCornerStyle::continuous);
  ui::Views layers{capsule.fill(nightBlue().opacity(0.12))};
  const HabitTodaySnapshot *sleep = data.habit(HabitTodayKind::sleep);
  if (span != HabitSpan::today) {
    // Without a sleep habit the share is 0, which leaves just the pale capsule showing.
    const double s = sleep ? sleep->share(span) : 0;
    layers.push_back(capsule.fill(nightBlue().opacity(0.45)).frame(std::max(0.0, w * s), h));
  } else {
    const double b = htFogBedPosition(data), wk = htFogWakePosition(data);
    const HabitTodayMeasure *bed = htMeasure(sleep, 0), *wake = htMeasure(sleep, 1);
    // The night is at least 0.05 of the width and never under 24 wide, even when wake falls before
    // bed on the axis. At a width of 300, positions 0.28 and 0.81 give 0.53 * 300 = 159, while
    // equal positions give 15, raised to 24.
    layers.push_back(capsule.fill(nightBlue().opacity(0.28))
                         .frame(std::max(std::max(wk - b, 0.05) * w, 24.0), h)
                         .offset(b * w, 0));
    // The bed time stands above the band and the wake time below it, so the two texts stay apart
    // even when a short night brings their dots close together.
    layers.push_back(fogMarker(true, htClockDigits(bed ? bed->clock : std::nullopt)).position(b * w, -8));
    layers.push_back(fogMarker(false, htClockDigits(wake ? wake->clock : std::nullopt)).position(wk * w, h + 8));
  }
  return ui::ZStack(ui::Alignment::leading(), layers);
}

// The dot's opacity runs from 0.2 at a share of 0 to 0.85 at 1, so a habit with nothing kept
// remains visible.
ui::View fogColumn(const HabitTodaySnapshot &h, HabitSpan span) {
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {
                        ui::Circle()
                            .fill(todayKindColor(h.kind).opacity(0.2 + 0.65 * h.share(span)))
                            .frame(14.0, 14.0),
                        htText(todayKindShortName(h.kind), htRounded(9), htInkFaint()),
                        htText(span == HabitSpan::today ? h.todayValue : h.percentText(span),
                               htRounded(10, ui::Font::Weight::medium), htInkSoft())
                            .lineLimit(1)
                            .minimumScaleFactor(0.6),
                    })
      .frameMaxWidth();
}

}  // namespace

// The fallbacks are axis positions: 0.2 is 192 minutes after 18:00, or 21:12, and 0.75 is 720
// minutes after, or 06:00. A night without clocks is thus drawn at a plausible length.
double htFogBedPosition(const HabitTodayData &data) { return fogPosition(data, 0, 0.2); }
double htFogWakePosition(const HabitTodayData &data) { return fogPosition(data, 1, 0.75); }

ui::View HTQuietHoursView::body() const {
  const HabitTodaySnapshot *sleep = data.habit(HabitTodayKind::sleep);
  ui::View night =
      span == HabitSpan::today
          ? ui::View(ui::HStack(ui::VerticalAlignment::center(), 0.0,
                       {
                           quietEndColumn(htTr("BED"), htMeasure(sleep, 0)),
                           ui::Rectangle().fill(htStone().opacity(0.35)).frame(1.0, 72.0).padding(
                               ui::Edges::horizontal(), 28),
                           quietEndColumn(htTr("WAKE"), htMeasure(sleep, 1)),
                       }))
          : ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                       {
                           htText(sleep ? sleep->percentText(span) : htDash(), htRounded(56, ui::Font::Weight::light),
                                  nightBlue()),
                           htText(sleep ? sleep->summaryText(span) : QString(), htRounded(13), htInkFaint()),
                           htText(htTr("the nights").toUpper(), htRounded(11, ui::Font::Weight::medium), htInkFaint())
                               .kerning(1.4),
                       });
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {
                        ui::Spacer(40),
                        std::move(night),
                        ui::Spacer(48),
                        htText(quietRestLine(data, span), htRounded(12), htInkSoft())
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .lineSpacing(4)
                            .padding(ui::Edges::horizontal(), 36)
                            .padding(ui::Edge::bottom, 48),
                    })
      .frameMax();
}

ui::View HTFogLineView::body() const {
  const HabitTodaySnapshot *sleep = data.habit(HabitTodayKind::sleep);
  // The reader's callback gets its own copies of data and span, so the band can be built from the
  // measured size without relying on this view object still being there.
  ui::Views header{
      htText(span == HabitSpan::today ? htTr("THE NIGHT") : htTr("NIGHTS %1").arg(spanUpper(span)),
             htRounded(10, ui::Font::Weight::semibold), htInkFaint())
          .kerning(2),
      ui::GeometryReader([data = data, span = span](const ui::GeometryProxy &g) { return fogBand(data, span, g.size()); })
          .frame(std::nullopt, 18.0)
          .padding(ui::Edges::horizontal(), 28),
  };
  if (span != HabitSpan::today)
    header.push_back(htText(sleep ? sleep->percentText(span) : htDash(), htRounded(22, ui::Font::Weight::medium),
                            nightBlue()));
  ui::Views columns;
  // The pointers are used up inside the loop, and the id comes from the habit's kind, so a column
  // keeps its identity if the order changes.
  for (const auto *h : restOfDay(data)) columns.push_back(fogColumn(*h, span).id(rawValue(h->kind)));
  return ui::VStack(ui::HorizontalAlignment::center(), 40.0,
                    {
                        ui::Spacer(32),
                        ui::VStack(ui::HorizontalAlignment::center(), 14.0, header),
                        ui::HStack(ui::VerticalAlignment::top(), 0.0, columns).padding(ui::Edges::horizontal(), 12),
                        ui::Spacer(24),
                    });
}

}  // namespace vantry
