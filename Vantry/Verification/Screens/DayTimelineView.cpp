/*
 * Builds the screen for one day from the records and sessions handed to the view. The body draws a
 * card per session, then merges the sessions' readings with the records into one list sorted by
 * time, takes the span of hours from it and draws a row for each hour in that span, quiet hours
 * included. TimelineItem lets both kinds of entry share that list by giving each a time to sort by
 * and an identifier for its row. Entries are placed by hour number alone, without a look at their
 * date, so the caller has to pass those of a single day.
 */
#include "DayTimelineView.h"

#include "VerificationScreenStyle.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vantry {
namespace timeline_detail {
namespace DF = platform::DateFormat;

QString mediumTime(platform::Date d) { return DF::styled(d, DF::Style::none, DF::Style::medium); }

// The second line of the card is either the summary or a count of readings, never both. A missing
// summary and an empty one are treated alike, and the count then reads "1 reading captured" or,
// for any other number, "0 readings captured".
ui::View sessionCard(const VideoVerificationSession &s) {
  const bool hasSummary = s.summary && !s.summary->isEmpty();
  const auto n = s.readings.size();
  return ui::VStack(ui::HorizontalAlignment::leading(), 6.0,
                    {ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                {ui::Image::system(QStringLiteral("video.fill")).foregroundStyle(ui::Color::purple()),
                                 ui::Text(DF::styled(s.startedAt, DF::Style::none, DF::Style::shortStyle) + QStringLiteral(" – ") +
                                          DF::styled(s.endedAt, DF::Style::none, DF::Style::shortStyle))
                                     .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold)),
                                 ui::Spacer(),
                                 ui::Text(sessionDurationText(s)).font(ui::Font::caption()).monospacedDigit().foregroundStyle(ui::ShapeStyle::secondary())}),
                     hasSummary ? ui::View(ui::Text(*s.summary).font(ui::Font::callout()))
                                : ui::View(ui::Text(QStringLiteral("%1 reading%2 captured").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")))
                                               .font(ui::Font::caption())
                                               .foregroundStyle(ui::ShapeStyle::secondary()))})
      .padding(12)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous).fill(ui::Color::purple().opacity(0.1)));
}

// Draws a record as a green or red dot with its task cut to one line and its verdict, and a
// reading as a sparkle with its text at full length. Both kinds carry the item's own id as
// accessibility identifier.
ui::View itemRow(const TimelineItem &item) {
  if (const auto *r = std::get_if<VerificationRecord>(&item.value)) {
    const ui::Color mark = r->isVerified ? ui::Color::green() : ui::Color::red();
    return ui::HStack(ui::VerticalAlignment::center(), 10.0,
                      {ui::Circle().fill(mark).frame(10, 10),
                       ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                  {ui::Text(mediumTime(r->timestamp)).font(ui::Font::caption2()).monospacedDigit().foregroundStyle(ui::ShapeStyle::secondary()),
                                   ui::Text(r->taskDescription).font(ui::Font::callout()).lineLimit(1)}),
                       ui::Spacer(),
                       ui::Text(r->isVerified ? QStringLiteral("✓ Verified") : QStringLiteral("✗ Failed"))
                           .font(ui::Font::caption().weight(ui::Font::Weight::medium))
                           .foregroundStyle(mark)})
        .padding(10)
        .frameMaxWidth(ui::infinity, ui::Alignment::leading())
        .background(ui::RoundedRectangle(10, ui::RoundedCornerStyle::continuous).fill(verification_style::cardFill()))
        .accessibilityIdentifier(item.id());
  }
  // The variant has just two alternatives, so once the record case has returned, this get finds a
  // reading.
  const auto &reading = std::get<TimedReading>(item.value);
  return ui::HStack(ui::VerticalAlignment::top(), 8.0,
                    {ui::Image::system(QStringLiteral("sparkles")).font(ui::Font::caption()).foregroundStyle(ui::Color::purple()).padding(ui::Edge::top, 2),
                     ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                {ui::Text(mediumTime(reading.at)).font(ui::Font::caption2()).monospacedDigit().foregroundStyle(ui::ShapeStyle::secondary()),
                                 ui::Text(reading.text).font(ui::Font::callout())})})
      .padding(10)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(ui::RoundedRectangle(10, ui::RoundedCornerStyle::continuous).fill(ui::Color::purple().opacity(0.08)))
      .accessibilityIdentifier(item.id());
}

// An hour without items still gets a row, but with a thin line in place of the items and less
// padding, so long quiet stretches stay short. The identifier carries the hour number from the
// loop, such as "timeline-hour-13", and so does not change with the language of the label.
ui::View hourRow(platform::Date date, int hour, const std::vector<TimelineItem> &items) {
  const bool any = !items.empty();
  ui::Views rows;
  if (any)
    for (const TimelineItem &i : items) rows.push_back(itemRow(i));
  else
    rows.push_back(ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.15)).frame(std::nullopt, 1).padding(ui::Edges::vertical(), 8));
  return ui::HStack(ui::VerticalAlignment::top(), 12.0,
                    {ui::Text(timelineHourLabel(date, hour))
                         .font(ui::Font::caption2())
                         .monospacedDigit()
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .frame(52, std::nullopt, ui::Alignment::trailing())
                         .padding(ui::Edge::top, any ? 4 : 0),
                     ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(rows)).frameMaxWidth(ui::infinity, ui::Alignment::leading())})
      .padding(ui::Edges::vertical(), any ? 4 : 1)
      .accessibilityIdentifier(QStringLiteral("timeline-hour-%1").arg(hour));
}
}  // namespace timeline_detail

platform::Date TimelineItem::date() const {
  if (const auto *r = std::get_if<VerificationRecord>(&value)) return r->timestamp;
  return std::get<TimedReading>(value).at;
}

// The prefix tells the two kinds apart. A record that has no id of its own is named by its
// timestamp instead.
QString TimelineItem::id() const {
  if (const auto *r = std::get_if<VerificationRecord>(&value)) {
    if (r->id) return QStringLiteral("record-") + platform::json::uuidText(*r->id);
    // Seventeen significant digits are enough to tell any two doubles apart. A whole number comes
    // out without a decimal point, so one is added: 1700000000 gives "record-1700000000.0".
    QString seconds = QString::number(r->timestamp.timeIntervalSince1970(), 'g', 17);
    if (!seconds.contains(QLatin1Char('.')) && !seconds.contains(QLatin1Char('e'))) seconds += QStringLiteral(".0");
    return QStringLiteral("record-") + seconds;
  }
  return QStringLiteral("reading-") + platform::json::uuidText(std::get<TimedReading>(value).id);
}

std::vector<TimelineItem> DayTimelineView::allItems() const {
  std::vector<TimelineItem> items;
  for (const auto &s : sessions)
    for (const auto &r : s.readings) items.push_back({r});
  for (const auto &r : records) items.push_back({r});
  // The sort has to be stable: readings were added before records, so a reading and a record with
  // the same time keep that order and do not swap between drawings.
  std::stable_sort(items.begin(), items.end(), [](const TimelineItem &a, const TimelineItem &b) { return a.date() < b.date(); });
  return items;
}

std::pair<int, int> DayTimelineView::hourRange() const {
  const auto items = allItems();
  // Without this return the starting values below would come back as 23 and 0, and the loop in the
  // body would draw no hour at all.
  if (items.empty()) return {0, 23};
  // Both bounds start at the opposite end so that the first item sets them: a single item at 14
  // gives 14 and 14, items at 9 and 17 give 9 and 17.
  int lo = 23, hi = 0;
  for (const auto &i : items) {
    const int h = platform::Calendar::components(i.date()).hour;
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  }
  return {lo, hi};
}

// Merges and sorts the whole day again on each call; the filter keeps the time order of that list.
std::vector<TimelineItem> DayTimelineView::itemsForHour(int hour) const {
  std::vector<TimelineItem> out;
  for (auto &i : allItems())
    if (platform::Calendar::components(i.date()).hour == hour) out.push_back(i);
  return out;
}

QString sessionDurationText(const VideoVerificationSession &s) {
  // Rounding comes before the split into minutes, so 59.6 seconds becomes 60 and reads "1m", not
  // "60s". An end before the start counts as 0 and reads "0s".
  const auto secs = qint64(std::round(std::max(0.0, s.endedAt.timeIntervalSince(s.startedAt))));
  if (secs < 60) return QStringLiteral("%1s").arg(secs);
  // There is no unit above minutes: 3725 seconds gives 62 and 5, read as "62m 5s".
  const qint64 m = secs / 60, r = secs % 60;
  return r == 0 ? QStringLiteral("%1m").arg(m) : QStringLiteral("%1m %2s").arg(m).arg(r);
}

QString timelineHourLabel(platform::Date date, int hour) {
  const auto c = platform::Calendar::components(date);
  // Puts the wanted hour on the given day. If the calendar cannot form that time, the given date
  // is formatted as it stands.
  const platform::Date at = platform::Calendar::date(c.year, c.month, c.day, hour).value_or(date);
  return QLocale().toString(at.toQDateTime().toLocalTime(), QStringLiteral("h AP"));
}

ui::View DayTimelineView::body() const {
  namespace d = timeline_detail;
  ui::Views blocks;
  // The block of cards is left out when there are no sessions, so that the stack adds no gap above
  // the hours.
  if (!sessions.empty()) {
    ui::Views cards;
    for (const auto &s : sessions) cards.push_back(d::sessionCard(s));
    blocks.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(cards)));
  }
  // Items sorted once and split by hour here; the result is the same as asking per hour.
  const auto items = allItems();
  const auto [first, last] = hourRange();
  ui::Views hours;
  // Both ends are included: a range of 9 to 11 draws three rows, even when nothing happened at 10.
  for (int h = first; h <= last; ++h) {
    std::vector<TimelineItem> inHour;
    for (const auto &i : items)
      if (platform::Calendar::components(i.date()).hour == h) inHour.push_back(i);
    hours.push_back(d::hourRow(date, h, inHour));
  }
  blocks.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 0.0, std::move(hours)));
  return ui::ScrollView(ui::verticalAxis, true,
                        ui::VStack(ui::HorizontalAlignment::leading(), 16.0, std::move(blocks))
                            .padding(ui::Edges::horizontal(), 16)
                            .padding(ui::Edge::bottom, 24))
      .accessibilityIdentifier(QStringLiteral("day-timeline"));
}

}  // namespace vantry
