/*
 * Shows a month as a grid of days and, below it, the activity of the selected day. The selected
 * day, the month on show and the user id last acted on are the view's state, while records and
 * sessions come from two shared stores that it observes. When the view appears or the signed-in
 * user changes, both stores are pointed at that user and loaded. Each drawing first counts the
 * records by day and then builds the cells from those counts. The arrows move the month alone, so
 * the selected day stays as it was and can lie outside the grid.
 */
#include "VerificationCalendarView.h"

#include "DayTimelineView.h"
#include "VerificationScreenStyle.h"

#include "Account/AuthManager.h"
#include "Habits/VerificationCalendarStore.h"
#include "Habits/VideoVerificationSessionStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QLocale>

#include <map>

namespace vantry {
namespace calendar_detail {
namespace Cal = platform::Calendar;

// The weekday names and the days are two separate grids; both use these seven columns and the same
// side padding, which keeps each name above its days.
std::vector<ui::GridItem> columns() { return std::vector<ui::GridItem>(7, ui::GridItem::flexible(10)); }

// Leap years are taken into account: February has 29 days in 2024 and 28 in 2025.
int daysIn(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

// Both stores are switched together so that the marks in the grid and the sessions below it belong
// to the same user. Each store is told its current user before its load starts.
void loadStores(const QString &id) {
  auto &records = VerificationCalendarStore::shared();
  records.currentUserId = id;
  records.loadForUser(id);
  auto &sessions = VideoVerificationSessionStore::shared();
  sessions.currentUserId = id;
  sessions.loadForUser(id);
}

// The tallies for one day; verified is never above total, and a day without records has 0 in both.
struct DayCounts {
  qint64 total = 0;
  qint64 verified = 0;
};
}  // namespace calendar_detail

std::vector<std::optional<platform::Date>> VerificationCalendarView::daysInMonth(platform::Date month) {
  namespace d = calendar_detail;
  const auto c = platform::Calendar::components(month);
  const std::optional<platform::Date> first = platform::Calendar::date(c.year, c.month, 1);
  if (!first) return {};
  // The weekday number starts at 1 for Sunday, matching the header that begins with "Sun". A month
  // whose 1st is a Wednesday, number 4, gets three blanks, which puts the 1st in the fourth
  // column.
  std::vector<std::optional<platform::Date>> days(size_t(platform::Calendar::components(*first).weekday - 1), std::nullopt);
  const int n = d::daysIn(c.year, c.month);
  for (int i = 0; i < n; ++i) days.push_back(platform::Calendar::addingDays(*first, i));
  return days;
}

platform::Date VerificationCalendarView::changeMonth(platform::Date month, int months) {
  const auto c = platform::Calendar::components(month);
  // Counting months in one running number carries the year without special cases. January 2025
  // less one month is 2025 * 12 + 0 - 1 = 24299, which splits into year 2024 and remainder 11, so
  // December.
  const int index = c.year * 12 + (c.month - 1) + months;
  const int year = index / 12, m = index % 12 + 1;
  // The day is cut to the length of the new month, or the 31st of January moved by one would ask
  // for a 31st of February; it becomes the 28th or 29th. The time of day is kept.
  const int day = std::min(c.day, calendar_detail::daysIn(year, m));
  return platform::Calendar::date(year, m, day, c.hour, c.minute, c.second).value_or(month);
}

ui::View CalendarDayCell::body() const {
  ui::Views parts{ui::Text(QString::number(platform::Calendar::components(date).day))
                      .font(isSelected ? ui::Font::subheadline().bold() : ui::Font::subheadline())
                      .foregroundStyle(isSelected ? ui::ShapeStyle(ui::Color::white()) : ui::ShapeStyle::primary())};
  if (hasRecords) {
    // One verified record is enough for green, whatever else failed that day; red means that none
    // was verified. The number is added from two records on, so three records with one verified
    // show a green dot and "3".
    ui::Views marks{ui::Circle().fill(verifiedCount >= 1 ? ui::Color::green() : ui::Color::red()).frame(6, 6)};
    if (totalCount >= 2)
      marks.push_back(ui::Text(QString::number(totalCount))
                          .font(ui::Font::caption2())
                          .foregroundStyle(isSelected ? ui::ShapeStyle(ui::Color::white().opacity(0.8)) : ui::ShapeStyle::secondary()));
    parts.push_back(ui::HStack(ui::VerticalAlignment::center(), 2.0, std::move(marks)));
  }
  // The height is fixed so that days with and without marks, and the blanks before the 1st, are
  // equally tall.
  return ui::Button(action, ui::VStack(ui::HorizontalAlignment::center(), 2.0, std::move(parts))
                                .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 44, .maxHeight = 44})
                                .background(ui::RoundedRectangle(8, ui::RoundedCornerStyle::continuous)
                                                .fill(isSelected ? ui::Color::blue() : ui::Color::clear())))
      .buttonStyle(verification_style::tapStyle())
      .accessibilityIdentifier(QStringLiteral("calendar-day-%1").arg(platform::Calendar::components(date).day));
}

ui::View VerificationCalendarView::body(ui::Context &ctx) const {
  namespace d = calendar_detail;
  auto selected = ctx.state(platform::Date::now());
  auto month = ctx.state(platform::Date::now());
  // This remembers the id the stores were last loaded for by this view, whereas signedIn below is
  // read anew in each drawing and feeds the change handler.
  auto userId = ctx.state(AuthManager::shared().currentUserId.get().value_or(QString()));
  VerificationCalendarStore &store = ctx.observe(VerificationCalendarStore::shared());
  VideoVerificationSessionStore &videoStore = ctx.observe(VideoVerificationSessionStore::shared());
  const QString signedIn = AuthManager::shared().currentUserId.get().value_or(QString());

  // Counted once per drawing by day key: the same counts as filtering per cell.
  std::map<QString, d::DayCounts> counts;
  for (const VerificationRecord &r : store.records.get()) {
    // The first record of a day creates its entry with zeros. The key must be made by the same
    // function as in the lookup for the cells, or the counts would not be found.
    auto &c = counts[platform::Calendar::dayKey(r.timestamp)];
    ++c.total;
    if (r.isVerified) ++c.verified;
  }

  ui::Views header;
  for (const char *w : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})
    header.push_back(ui::Text(QString::fromLatin1(w))
                         .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                         .foregroundStyle(ui::ShapeStyle::secondary()));
  ui::Views cells;
  for (const auto &day : daysInMonth(*month)) {
    if (!day) {
      // A blank has to take up a place in the grid, or the 1st would slide to the first column. It
      // ignores taps.
      cells.push_back(ui::Color::clear().frame(std::nullopt, 44).allowsHitTesting(false));
      continue;
    }
    const auto found = counts.find(platform::Calendar::dayKey(*day));
    const d::DayCounts c = found == counts.end() ? d::DayCounts{} : found->second;
    const platform::Date date = *day;
    // The mark depends on records alone: a day with only a video session has no dot, yet its
    // session appears below once the day is selected.
    cells.push_back(CalendarDayCell{{}, date, platform::Calendar::isSameDay(date, *selected), c.total > 0, c.verified, c.total,
                                    [selected, date] { selected = date; }});
  }

  const auto records = store.recordsOnDay(*selected);
  const auto sessions = videoStore.sessionsOnDay(*selected);
  ui::Views daySection{ui::Text(platform::DateFormat::styled(*selected, platform::DateFormat::Style::full, platform::DateFormat::Style::none))
                           .font(ui::Font::headline())
                           .padding(ui::Edges::horizontal(), 16)};
  if (!records.empty() || !sessions.empty()) {
    daySection.push_back(DayTimelineView{{}, *selected, records, sessions});
  } else {
    daySection.push_back(ui::Text(QStringLiteral("No activity recorded on this day"))
                             .font(ui::Font::subheadline())
                             .foregroundStyle(ui::ShapeStyle::secondary())
                             .padding(ui::Edges::horizontal(), 16));
    daySection.push_back(ui::Spacer());
  }

  const QString monthTitle = QLocale().toString(month->toQDateTime().toLocalTime(), QStringLiteral("MMMM yyyy"));
  return ui::VStack(ui::HorizontalAlignment::center(), 20.0,
                    {ui::HStack({ui::Button([month] { month = changeMonth(*month, -1); },
                                            ui::Image::system(QStringLiteral("chevron.left")).font(ui::Font::title3()))
                                     .accessibilityIdentifier(QStringLiteral("calendar-previous")),
                                 ui::Spacer(), ui::Text(monthTitle).font(ui::Font::headline()), ui::Spacer(),
                                 ui::Button([month] { month = changeMonth(*month, 1); },
                                            ui::Image::system(QStringLiteral("chevron.right")).font(ui::Font::title3()))
                                     .accessibilityIdentifier(QStringLiteral("calendar-next"))})
                         .padding(ui::Edges::horizontal(), 16),
                     ui::LazyVGrid(d::columns(), ui::HorizontalAlignment::center(), 8.0, std::move(header)).padding(ui::Edges::horizontal(), 16),
                     ui::LazyVGrid(d::columns(), ui::HorizontalAlignment::center(), 8.0, std::move(cells)).padding(ui::Edges::horizontal(), 16),
                     ui::Divider(),
                     ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(daySection))
                         .frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading()})})
      .padding(ui::Edge::top, 16)
      .navigationTitle(QStringLiteral("Verification Calendar"))
      .onAppear([userId] {
        // The stores are loaded on each appearance, even for an unchanged user; only the write to
        // the state is skipped when the id is the same.
        const QString id = AuthManager::shared().currentUserId.get().value_or(QString());
        if (id != *userId) userId = id;
        d::loadStores(id);
      })
      .onChange(signedIn, [userId](const QString &, const QString &now) {
        // If the appearance handler has already dealt with this user, a second load is avoided.
        if (now == *userId) return;
        userId = now;
        d::loadStores(now);
      })
      .accessibilityIdentifier(QStringLiteral("verification-calendar"));
}

}  // namespace vantry
