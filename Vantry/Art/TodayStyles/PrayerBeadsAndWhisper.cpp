// The prayer beads (a bead per reading today, a string of days per habit
// otherwise) and the whisper (small type in wide margins).
#include "Art/TodayStyles/StyleText.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

namespace vantry {

using namespace ht;

// Draws the beads and the whisper, both of which work by reading for today and by habit for a
// longer span. For today htReadings splits sleep into bed and wake, so these get a bead or a line
// each. For a week or a month the beads spread a habit's full and half days along a string through
// htSpreadMarks, while the whisper gives the percent alone. The two public view functions choose
// the branch from span and add the heading or footnote.
QString htWhisperLine(const HTReading &r) {
  const HabitTodayMeasure &m = r.measure;
  const QString gap = QStringLiteral("  ");
  // Tested before the kind, since an engaged minutesOff, zero included, marks a clock measure:
  // "bed  10:35 PM  on time".
  if (m.minutesOff) return m.label.toLower() + gap + m.clock.value_or(QString()) + gap + m.word;
  // An unset onNow reads as off.
  if (r.habit.kind == HabitTodayKind::techUse)
    return QStringLiteral("filter") + gap + m.value + gap + (m.onNow.value_or(false) ? QStringLiteral("on") : QStringLiteral("off"));
  return todayKindTitle(r.habit.kind).toLower() + gap + m.value;
}

namespace {

// One loop fills both lists, so the beads from left to right match the rows from top to bottom.
ui::View todayBeads(const HabitTodayData &data) {
  const std::vector<HTReading> readings = htReadings(data);
  ui::Views beads, rows;
  for (const HTReading &r : readings) {
    const ui::Color tint = todayKindColor(r.habit.kind);
    const HabitTodayMeasure &m = r.measure;
    // The outline has the same strength whether met or not, which keeps a faint, unmet bead
    // visible.
    beads.push_back(ui::Circle()
                        .fill(tint.opacity(m.met ? 0.75 : 0.15))
                        .overlay(ui::Circle().strokeBorder(tint.opacity(0.4), 1))
                        .frame(18, 18)
                        .padding(ui::Edges::horizontal(), 4));
    // A habit with a single measure goes by its kind's short name. With two or more, the measure's
    // own label is needed to tell the rows apart, as with bed and wake.
    const QString name = r.habit.measures.size() < 2 ? todayKindShortName(r.habit.kind) : m.label;
    const QString figure = m.minutesOff ? m.clock.value_or(QString()) + QLatin1Char(' ') + m.word : m.value;
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                              {
                                  label(name, 12, Weight::regular, htInkSoft()),
                                  ui::Spacer(),
                                  label(figure, 12, Weight::medium, htInk()),
                              })
                       .padding(ui::Edges::horizontal(), 36));
  }
  // The strip of beads can go in only after the loop has filled it, hence the insert at the front.
  // The beads are moved from here and must not be used afterwards.
  rows.insert(rows.begin(), ui::HStack(ui::VerticalAlignment::center(), 0, std::move(beads))
                                .padding(ui::Edges::vertical(), 12)
                                .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(htSand().opacity(0.5)))
                                .padding(ui::Edges::horizontal(), 16));
  return ui::VStack(ui::HorizontalAlignment::center(), 18, std::move(rows));
}

ui::View spanBeads(const HabitTodayData &data, HabitSpan span) {
  ui::Views rows;
  for (const HabitTodaySnapshot &h : data.habits) {
    const ui::Color tint = todayKindColor(h.kind);
    // A week is always seven slots; a month has as many as were tracked, so its string may be
    // shorter or longer than 30.
    const std::vector<double> slots = span == HabitSpan::week
                                          ? htSpreadMarks(7, h.weekDaysMet, h.weekHalfDays)
                                          : htSpreadMarks(h.monthTracked, h.monthDaysMet, h.monthHalfDays);
    ui::Views marks;
    // Three strengths: a slot at 0 gets 0.12, one between 0 and 1, such as 0.5, gets 0.4, and a
    // full one gets 0.75.
    for (double v : slots) marks.push_back(ui::Circle().fill(tint.opacity(v <= 0 ? 0.12 : v < 1 ? 0.4 : 0.75)).frame(9, 9));
    // Fixed widths for the name and the percent let the strings start at the same place in each
    // row. With beads of 9 set 3 apart, a week takes 7 × 9 + 6 × 3 = 81 and thirty days take 357.
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 8,
                              {
                                  label(todayKindShortName(h.kind), 11, Weight::medium, htInkSoft()).frame(44, std::nullopt, ui::Alignment::trailing()),
                                  ui::HStack(ui::VerticalAlignment::center(), 3, std::move(marks)),
                                  ui::Spacer(4),
                                  label(h.percentText(span), 11, Weight::semibold, htInk()).frame(36, std::nullopt, ui::Alignment::trailing()),
                              })
                       .padding(ui::Edges::horizontal(), 20));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 14, std::move(rows));
}

}  // namespace

ui::View htPrayerBeadsView(const HabitTodayData &data, HabitSpan span) {
  const bool today = span == HabitSpan::today;
  const QString text = today ? htTr("A filled bead held. Sleep is two beads — bed, then wake.")
                             : htTr("A string per habit. Filled is kept; half-lit is half a night.");
  return ui::VStack(ui::HorizontalAlignment::center(), 36,
                    {
                        ui::Spacer(24),
                        today ? todayBeads(data) : spanBeads(data, span),
                        ui::Spacer(20),
                        centredFootnote(text, 28),
                    });
}

ui::View htWhisperView(const HabitTodayData &data, HabitSpan span) {
  // Indexed by the span's value, so the order must follow HabitSpan. The macro only marks the
  // texts for the translator; htTr looks them up when the view is built.
  static const char *const headings[] = {QT_TRANSLATE_NOOP("HabitToday", "today"), QT_TRANSLATE_NOOP("HabitToday", "this week"),
                                         QT_TRANSLATE_NOOP("HabitToday", "this month")};
  // Upper case is applied after translation, so the catalogue keeps the lower-case text.
  ui::Views page{ui::Text(htTr(headings[int(span)]).toUpper())
                     .font(ui::Font::system(11, Weight::medium, ui::Font::Design::rounded))
                     .kerning(3)
                     .foregroundColor(htInkFaint())
                     .padding(ui::Edge::bottom, 12)};
  // Appends to page by reference, so calls must come before page is moved into the stack below.
  const auto line = [&](const QString &s) { page.push_back(label(s, 13, Weight::regular, htInkSoft())); };
  if (span == HabitSpan::today) {
    for (const HTReading &r : htReadings(data)) line(htWhisperLine(r));
  } else {
    // Both values go in through one arg call, so the percent sign in the second is never scanned
    // as a marker.
    for (const HabitTodaySnapshot &h : data.habits)
      line(htTr("%1  %2").arg(todayKindTitle(h.kind).toLower(), h.percentText(span)));
  }
  // The inner frame holds the text to 280, and the outer one takes the remaining width and keeps
  // the column at the leading edge.
  return htScrollBody(
                        ui::VStack(ui::HorizontalAlignment::leading(), 28, std::move(page))
                            .frame(ui::FrameLimits{.maxWidth = 280, .alignment = ui::Alignment::leading()})
                            .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
                            .padding(ui::EdgeInsets(56, 48, 80, 48)));
}

}  // namespace vantry
