/*
 * Builds a card of recordings from one of two sources: the `published` list when it is set,
 * otherwise the shared verification queue narrowed by habitRecordingJobs. Each source has its own
 * row builder, and both end in recordingRow, so the rows share a layout and differ in their link
 * and chevron. The rows are collected before anything else is drawn, because the empty check and
 * the count in the heading both depend on them.
 */
#include "HabitRecordingsCard.h"

#include "Habits/VerificationJobOrder.h"

#include "Health/SleepGoalPageHelpers.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Verification/VerificationJobQueue.h"
#include "Verification/Screens/VideoSessionPlaybackView.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {
namespace {

const ui::Color &recordingsInk() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}

// The chevron flag just draws the arrow. Opening something on tap comes from the link that
// localRow wraps around the row, so the two have to be kept in step.
ui::View recordingRow(const QString &symbol, const QString &title, const QString &detail, bool chevron) {
  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {ui::Image::system(symbol).font(ui::Font::title3()).foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                {ui::Text(title)
                                     .font(ui::Font::subheadline())
                                     .fontWeight(ui::Font::Weight::medium)
                                     .foregroundColor(recordingsInk()),
                                 ui::Text(detail).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())}),
                     ui::Spacer(),
                     ui::when(chevron, [] {
                       return ui::Image::system(QStringLiteral("chevron.right"))
                           .font(ui::Font::caption())
                           .fontWeight(ui::Font::Weight::bold)
                           .foregroundStyle(ui::ShapeStyle::tertiary());
                     })})
      .padding(ui::EdgeInsets(8, 4, 8, 4));
}

ui::View publishedRow(const DayRecording &r) {
  // An end before the start counts as zero instead of a negative length. A recording of 5400
  // seconds gives 1.5 hours.
  const double hours = std::max(0.0, r.endedAt.timeIntervalSince(r.startedAt)) / 3600.0;
  return recordingRow(QStringLiteral("film"),
                      platform::DateFormat::styled(r.startedAt, platform::DateFormat::Style::medium,
                                                   platform::DateFormat::Style::shortStyle),
                      SleepGoalPageHelpers::durationText(hours), false);
}

ui::View localRow(const VerificationJob &job) {
  // The job is captured by value, so the link can build its page later without relying on the
  // vector that body looped over.
  return NavigationLink([job] { return ui::View(VideoSessionPlaybackView(job)); },
                        recordingRow(QStringLiteral("play.rectangle.fill"), job.timeRangeText(), job.statusText(), true))
      .buttonStyle(VTHapticButtonStyle::plainTap());
}

}  // namespace

std::vector<VerificationJob> habitRecordingJobs(const std::vector<VerificationJob> &jobs,
                                                const std::optional<QUuid> &habitId,
                                                const std::optional<platform::Date> &day) {
  std::vector<VerificationJob> out;
  for (const VerificationJob &job : jobs) {
    // Two empty optionals compare equal, so an empty habitId picks the jobs that have no verdict
    // or whose verdict names no habit.
    const std::optional<QUuid> matched = job.verdict ? job.verdict->matchedHabitId : std::nullopt;
    if (matched != habitId) continue;
    // The test is on the calendar day and not on elapsed time: 23:50 and 00:10 the next day are 20
    // minutes apart but do not match.
    if (day && !platform::Calendar::isSameDay(job.recordedAt, *day)) continue;
    out.push_back(job);
  }
  // Sorting works on the copied matches, so the caller's list keeps its order.
  sortJobsNewestFirst(out);
  return out;
}

ui::View HabitRecordingsCard::body(ui::Context &ctx) const {
  ui::Views rows;
  // A published list that is set but empty hides the card; it does not fall back to the local
  // queue.
  if (published) {
    for (const DayRecording &r : *published) rows.push_back(publishedRow(r).id(ui::AnyHashable(r.id)));
  } else {
    // The queue is observed in this branch alone, so a card showing published recordings does not
    // subscribe to it.
    const auto &queue = ctx.observe(VerificationJobQueue::shared());
    for (const VerificationJob &job : habitRecordingJobs(queue.jobs.get(), habitId, day))
      rows.push_back(localRow(job).id(ui::AnyHashable(job.id.toString())));
  }
  if (rows.empty()) return ui::EmptyView();
  const qint64 count = qint64(rows.size());
  ui::Views column{ui::HStack(ui::VerticalAlignment::center(), 10.0,
                                {ui::Image::system(QStringLiteral("film.stack")).font(ui::Font::title3()).foregroundColor(color),
                                 ui::Text(QStringLiteral("Recordings")).font(ui::Font::headline()).foregroundColor(recordingsInk()),
                                 ui::Spacer(),
                                 ui::Text(QString::number(count))
                                     .font(ui::Font::subheadline())
                                     .fontWeight(ui::Font::Weight::semibold)
                                     .foregroundStyle(ui::ShapeStyle::secondary())})};
  // The views are moved out here, so `rows` must not be read after this loop.
  for (ui::View &row : rows) column.push_back(std::move(row));
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(column))
      .padding(16)
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
      .background(ui::RoundedRectangle(16).fill(surface));
}

}  // namespace vantry
