// The day progress gallery: the calendar day glyphs of one style on seven
// sample days and at calendar density, stepping through the ten styles.
#include "Art/HabitGalleries.h"

#include "Art/DayMarkShapes.h"
#include "Art/GalleryHeader.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {
namespace {

constexpr double kSampleSize = 56;
constexpr double kDensitySize = 44;

// The flags default to false, so a table row spells out just what sets its day apart. The field
// order is progress, today, filter off, future, which differs from the argument order of
// CalDaySample::make. That is why densityCell passes the fields by name.
struct DensityDay {
  double progress;
  bool isToday = false, filterOff = false, isFuture = false;
};
// Fourteen days fill two rows of the seven-column grid. The count is repeated as the upper clamp
// bound in densityCell and as the loop limit in body, so all three change together. The seventh
// day is today at full progress, the thirteenth has its filter off at 0.9, and the last lies in
// the future.
constexpr DensityDay kDensityDays[14] = {
    {0}, {0}, {0}, {0.2}, {0.45}, {0.7}, {1, true}, {0.85}, {1}, {0.55}, {0.3}, {0.95}, {0.9, false, true},
    {0, false, false, true}};

// The current style's dot is 12 points wide in deep ink, the others 4 points and pale. The enum's
// integer value serves as position, so the style with value 0 reads as "1 of 10" to assistive
// technology.
ui::View styleDots(CalDayGlyphStyle current) {
  const DayMarkPalette &pal = dayMarkPalette();
  ui::Views dots;
  for (CalDayGlyphStyle style : allCalDayGlyphStyles) {
    const bool on = style == current;
    dots.push_back(ui::Capsule()
                       .fill(on ? pal.deepInk : pal.pale.opacity(0.55))
                       .frame(on ? 12 : 4, 4));
  }
  // The spring is keyed to the style's number, so a step animates the dot widths while other
  // rebuilds of the body leave them still. Ignoring the children turns the row into one accessible
  // element that carries the value below.
  return ui::HStack(ui::VerticalAlignment::center(), 3.5, std::move(dots))
      .animation(ui::Animation::spring(0.3, 1), int(current))
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityIdentifier(QStringLiteral("day-progress-style-dots"))
      .accessibilityValue(QStringLiteral("%1 of %2").arg(int(current) + 1).arg(allCalDayGlyphStyles.size()));
}

// One style back or forward; nothing past the first or the last.
void stepStyle(ui::State<CalDayGlyphStyle> style, int by) {
  // The style is read when the action runs, not stored as a number in the button. An out-of-range
  // number yields an empty optional, and then the state is not written at all.
  if (const auto next = calDayGlyphStyle(int(*style) + by)) style = *next;
}

ui::View legendEntry(const QString &word, const ui::Color &color) {
  return ui::HStack(ui::VerticalAlignment::center(), 5.0,
                    {ui::Circle().fill(color).frame(7, 7),
                     ui::Text(word).font(ui::Font::caption2()).foregroundColor(dayMarkPalette().ink)});
}

}  // namespace

// The arguments after the day and the 6 are filter off, future, today and progress, as densityCell
// shows. Days 1 to 5 climb in quarters from 0 to 1, day 6 has its filter off at 0.9, and day 7 is
// in the future.
std::vector<CalDaySample> CalendarDayProgressGalleryView::makeSamples() {
  return {CalDaySample::make(1, 6, false, false, false, 0),    CalDaySample::make(2, 6, false, false, false, 0.25),
          CalDaySample::make(3, 6, false, false, false, 0.5),  CalDaySample::make(4, 6, false, false, false, 0.75),
          CalDaySample::make(5, 6, false, false, false, 1),    CalDaySample::make(6, 6, true, false, false, 0.9),
          CalDaySample::make(7, 6, false, true, false, 0)};
}

// The order of the checks matters: the flags win over progress. Day 6 carries 0.9 yet reads
// "filter off" rather than "90%", and day 7 reads "future" rather than "empty".
QString CalendarDayProgressGalleryView::sampleLabel(const CalDaySample &sample) {
  if (sample.isFuture) return QStringLiteral("future");
  if (sample.filterOff) return QStringLiteral("filter off");
  // The cut at 0.995 is where rounding would reach 100, so 0.994 still reads "99%" and anything
  // from 0.995 up reads "done". At the low end 0.019 is "empty" and 0.02 reads "2%".
  if (sample.progress >= 0.995) return QStringLiteral("done");
  if (sample.progress < 0.02) return QStringLiteral("empty");
  return QStringLiteral("%1%").arg(qint64(std::round(sample.progress * 100)));
}

CalDayGlyph CalendarDayProgressGalleryView::densityCell(int index, CalDayGlyphStyle style) {
  // The clamp keeps the lookup inside the table: -1 would read the first day and 14 the last.
  const DensityDay &d = kDensityDays[std::clamp(index, 0, 13)];
  return CalDayGlyph{{}, style, CalDaySample::make(index + 1, 6, d.filterOff, d.isFuture, d.isToday, d.progress),
                     kDensitySize, true};
}

// The selected style is the one piece of state here. Title, caption, dots, button limits and both
// sets of glyphs are derived from it on each run, so a step changes them together.
ui::View CalendarDayProgressGalleryView::body(ui::Context &ctx) const {
  const auto style = ctx.state(CalDayGlyphStyle::bloom);
  const DayMarkPalette &pal = dayMarkPalette();
  const CalDayGlyphStyle current = *style;
  // The buttons compare this number with fixed bounds: previous needs at least 1, next at most 8,
  // which fits ten styles numbered 0 to 9. Adding a style means raising the bound of the next
  // button too.
  const int raw = int(current);

  GalleryHeader header;
  header.spacing = 10;
  header.padding = ui::EdgeInsets(18, 0, 12, 0);
  header.title = ui::Text(calDayGlyphTitle(current))
                     .font(ui::Font::title2().design(ui::Font::Design::rounded).weight(ui::Font::Weight::semibold))
                     .foregroundColor(pal.deepInk)
                     .accessibilityIdentifier(QStringLiteral("day-progress-title"));
  header.subtitle = galleryHeaderText({.text = calDayGlyphCaption(current),
                                       .font = ui::Font::footnote(),
                                       .color = pal.ink,
                                       .horizontalPadding = 24},
                                      ui::HorizontalAlignment::center())
                        .accessibilityIdentifier(QStringLiteral("day-progress-caption"));
  header.rows.push_back({styleDots(current), 2});
  // Each action captures its own copy of the state handle, so it does not refer to this function's
  // locals after body returns.
  header.rows.push_back(
      {galleryControlRow({.spacing = 24,
                          .items = {galleryControlButton({.systemImage = QStringLiteral("chevron.left"),
                                                          .action = [style] { stepStyle(style, -1); },
                                                          .enabled = raw >= 1,
                                                          .identifier = QStringLiteral("day-progress-previous"),
                                                          .label = QStringLiteral("Previous style")}),
                                    galleryControlButton({.systemImage = QStringLiteral("chevron.right"),
                                                          .action = [style] { stepStyle(style, 1); },
                                                          .enabled = raw <= 8,
                                                          .identifier = QStringLiteral("day-progress-next"),
                                                          .label = QStringLiteral("Next style")})}}),
       4});

  // Glyph and label are combined into one accessible element per day, and the sample's id keeps
  // the identifiers apart.
  ui::Views sampleCells;
  for (const CalDaySample &sample : samples) {
    sampleCells.push_back(
        ui::VStack(ui::HorizontalAlignment::center(), 6.0,
                   {CalDayGlyph{{}, current, sample, kSampleSize, true},
                    ui::Text(sampleLabel(sample))
                        .font(ui::Font::system(10, ui::Font::Weight::regular, ui::Font::Design::rounded))
                        .foregroundColor(pal.ink)})
            .accessibilityElement(ui::AccessibilityChildren::combine)
            .accessibilityIdentifier(QStringLiteral("day-progress-sample-") + sample.id));
  }
  ui::Views densityCells;
  for (int i = 0; i < 14; ++i) densityCells.push_back(densityCell(i, current));

  // The order of the modifiers shapes the card: the 16-point padding comes before the background
  // and so lies inside the fill, while the horizontal 20 comes after it and holds the card off the
  // page edges.
  const ui::View densityCard =
      ui::VStack(ui::HorizontalAlignment::leading(), 8.0,
                 {ui::Text("At calendar density")
                      .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                      .foregroundColor(pal.ink),
                  ui::LazyVGrid(std::vector<ui::GridItem>(7, ui::GridItem::flexible(10, ui::infinity, 6)),
                                ui::HorizontalAlignment::center(), 10.0, std::move(densityCells))
                      .accessibilityIdentifier(QStringLiteral("day-progress-density"))})
          .padding(16)
          .background(ui::RoundedRectangle(16).fill(ui::Color::white().opacity(0.28)))
          .padding(ui::Edges::horizontal(), 20);

  // The legend is fixed text with palette colours and is not worked out from the samples, so a
  // change to what the glyphs paint has to be carried over here by hand.
  const ui::View legend =
      ui::HStack(ui::VerticalAlignment::center(), 16.0,
                 {legendEntry(QStringLiteral("partial"), pal.sage), legendEntry(QStringLiteral("goal hit"), pal.gold),
                  legendEntry(QStringLiteral("filter off"), pal.red), legendEntry(QStringLiteral("future"), pal.pale)})
          .padding(ui::EdgeInsets(4, 0, 18, 0));

  // Being static, the colour is parsed on the first run and reused by later ones.
  static const ui::Color page = colorFromHex(u"#C9C2A8");
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {header,
                     ui::VStack(ui::HorizontalAlignment::center(), 22.0,
                                {ui::HStack(ui::VerticalAlignment::center(), 14.0, std::move(sampleCells))
                                     .padding(ui::Edges::horizontal(), 8),
                                 densityCard, ui::Spacer(0)})
                         .padding(ui::EdgeInsets(8, 0, 20, 0))
                         .frameMaxWidth(),
                     legend})
      .background(ui::View(page).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Day progress"));
}

}  // namespace vantry
