/*
 * Turns one habit and one day into the sections of a grouped list. body() asks kindOf() which
 * evidence suits the habit, and one of three section builders then reads the page's fields and
 * returns its sections, which follow a header section with the explanatory footer. The builders
 * leave the date and block arithmetic to static helpers that take everything as arguments and
 * touch no view. The sleep builder alone also reads outside the page's fields: the shared
 * controller's blocks for the day before and this computer's stored blocks.
 */
#include "HabitDayDetailPage.h"

#include "Filter/FilterDurationText.h"
#include "Filter/Screens/FilterOffPeriodRow.h"
#include "Filter/FilterStatusTimeline.h"
#include "Habits/HabitKinds.h"
#include "Health/DeviceUseRingTimeline.h"
#include "Health/VerificationController.h"
#include "Kit/ColorHex.h"
#include "Habits/ClockMinutes.h"
#include "Social/HabitSymbol.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterPlatforms.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <set>

namespace vantry {

namespace {

using Date = platform::Date;

// Built on first use and then shared by the rows; a fixed black, not a colour that follows the
// theme.
const ui::Color &dayPageInk() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}

ui::View dayPageNote(const QString &text) {
  return ui::Text(text).font(ui::Font::subheadline()).foregroundStyle(ui::ShapeStyle::secondary());
}

ui::View dayPageRow(ui::View leading, ui::View trailing) {
  return ui::HStack(ui::VerticalAlignment::center(), std::nullopt, {std::move(leading), ui::Spacer(), std::move(trailing)})
      .font(ui::Font::subheadline());
}

// Going through startOfDay makes the result the same for any instant of the day: 15:40 on the 4th
// gives the start of the 5th.
Date dayPageNextStart(Date day) { return platform::Calendar::addingDays(platform::Calendar::startOfDay(day), 1); }

// Makes one section per device known from either an event or a status, so a device that only has a
// status still appears.
ui::Views deviceSections(const HabitDayDetailPage &page, Date now) {
  const auto groups = groupFilterEventsByDevice(page.statusEvents);
  const std::vector<QString> ids = HabitDayDetailPage::deviceIds(page.statusEvents, page.deviceStatuses);
  if (ids.empty())
    return {ui::Section(QStringLiteral("Devices"), {dayPageNote(QStringLiteral("No filter status recorded yet."))})};
  const Date start = platform::Calendar::startOfDay(page.day);
  const Date end = HabitDayDetailPage::dayEnd(page.day, now);
  // True while the day's next start is still ahead. It decides whether the current status is
  // relevant and whether an off stretch can still be going on.
  const bool running = now < dayPageNextStart(page.day);
  ui::Views sections;
  for (const QString &id : ids) {
    // Should two statuses carry the same id, the first one in the list is used.
    const auto status = std::find_if(page.deviceStatuses.begin(), page.deviceStatuses.end(),
                                     [&id](const FilterDeviceShareStatus &s) { return s.deviceId == id; });
    const bool hasStatus = status != page.deviceStatuses.end();
    const auto group = groups.find(id);
    const std::vector<FilterStatusEvent> events = group == groups.end() ? std::vector<FilterStatusEvent>{} : group->second;
    std::optional<QString> platform;
    // The status names the platform when there is one; the first event is only the fallback.
    if (hasStatus) platform = status->platform;
    else if (!events.empty()) platform = events.front().platform;
    const QString header = HabitDayDetailPage::deviceHeader(id, platform);
    ui::Views rows;
    // A status describes the present moment, so it is shown only while the day is running; on a
    // past day it would say nothing about that day. Being signed out outranks the switch: isOn
    // with signedOut reads "Signed out" with the red open lock.
    if (running && hasStatus) {
      const bool isProtected = status->isOn && !status->signedOut;
      const QString title = status->signedOut ? QStringLiteral("Signed out")
                            : status->isOn    ? QStringLiteral("On")
                                              : QStringLiteral("Off");
      rows.push_back(dayPageRow(ui::Text(QStringLiteral("Now")).foregroundColor(dayPageInk()),
                               ui::Label(title, isProtected ? QStringLiteral("lock.shield.fill")
                                                            : QStringLiteral("lock.open.fill"))
                                   .foregroundColor(isProtected ? ui::Color::green() : ui::Color::red())));
    }
    const auto intervals = FilterStatusTimeline::intervals(events, start, end);
    const bool anyOff = std::any_of(intervals.begin(), intervals.end(), [](const auto &i) { return !i.isOn; });
    // Emptiness has to be tested before anyOff. any_of is false for an empty list, so a day
    // without data would otherwise be announced as "On all day".
    if (intervals.empty()) {
      rows.push_back(dayPageNote(QStringLiteral("No filter status recorded for this day.")));
    } else if (!anyOff) {
      rows.push_back(dayPageNote(QStringLiteral("On all day — never turned off.")));
    } else {
      // On a running day `end` is now, so an off stretch that reaches it has not finished yet. On
      // a past day reaching `end` only means it touched the day's edge, and the flag stays false.
      for (const auto &interval : intervals)
        if (!interval.isOn) rows.push_back(FilterOffPeriodRow{{}, interval, running && interval.end >= end, false});
    }
    sections.push_back(ui::Section(header, std::move(rows)));
  }
  return sections;
}

// Lists the records exactly as supplied, with no check against page.day, so the opener must pass
// that day's records only.
ui::Views verificationSections(const HabitDayDetailPage &page) {
  if (page.records.empty())
    return {ui::Section(QStringLiteral("Verifications"), {dayPageNote(QStringLiteral("No verification recorded this day."))})};
  std::vector<FriendVerificationRecord> sorted = page.records;
  // Oldest first; the stable sort keeps records with equal timestamps in the order they came.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FriendVerificationRecord &a, const FriendVerificationRecord &b) { return a.timestamp < b.timestamp; });
  ui::Views rows;
  for (const FriendVerificationRecord &r : sorted)
    rows.push_back(dayPageRow(
        ui::Text(platform::Format::shortTime(r.timestamp)).foregroundColor(dayPageInk()),
        r.isVerified ? ui::View(ui::Image::system(QStringLiteral("checkmark.circle.fill")).foregroundColor(ui::Color::green()))
                     : ui::View(ui::Image::system(QStringLiteral("xmark.circle")).foregroundStyle(ui::ShapeStyle::secondary()))));
  return {ui::Section(QStringLiteral("Verifications"), std::move(rows))};
}

// Finds the window first, because the blocks are chosen by it. Without a window there is a single
// note, and without blocks the window row is still shown above the note.
ui::Views sleepWindowSections(const HabitDayDetailPage &page, VerificationController &activity) {
  const auto window = HabitDayDetailPage::sleepWindow(page.habit, page.day);
  if (!window) return {ui::Section(ui::Views{dayPageNote(QStringLiteral("No sleep schedule configured."))})};
  const Date dayStart = platform::Calendar::startOfDay(page.day);
  // The other devices' tallies of the day before, only for a window that starts then.
  std::vector<FilterRemoteTrafficBlock> dayBefore;
  if (window->start < dayStart) dayBefore = activity.remoteBlocks(platform::Calendar::addingDays(dayStart, -1));
  const auto blocks = HabitDayDetailPage::windowBlocks(*window, page.day, page.rows, dayBefore,
                                                       loadTrafficBlocks(filterAppGroupDefaults()),
                                                       FilterDeviceID::current());
  ui::Views sections{ui::Section(ui::Views{dayPageRow(
      ui::Text(QStringLiteral("Window")).foregroundColor(dayPageInk()),
      ui::Text(formatTimeRange(window->start, window->end, false)).foregroundStyle(ui::ShapeStyle::secondary()))})};
  if (blocks.empty()) {
    sections.push_back(ui::Section(QStringLiteral("Devices"), {dayPageNote(QStringLiteral("No device data for the window."))}));
    return sections;
  }
  for (const auto &[id, group] : groupTrafficBlocksByDevice(blocks)) {
    const FilterRemoteTrafficBlock &first = group.front();
    const QString resolved = resolvedFilterPlatform(first.platform, first.deviceId);
    // Only the wording depends on the platform: both kinds of device are measured by the same
    // unlockedSeconds.
    const QString use = isMobileFilterPlatform(resolved) ? QStringLiteral("unlocked") : QStringLiteral("attended");
    ui::Views rows;
    const auto ranges = HabitDayDetailPage::activeRanges(group);
    // This device has blocks in the window but none with enough use. A device without any block
    // there gets no section at all.
    if (ranges.empty()) rows.push_back(dayPageNote(QStringLiteral("Quiet the whole window.")));
    for (const auto &range : ranges)
      rows.push_back(dayPageRow(
          ui::Text(QStringLiteral("Active ") + formatTimeRange(range.start, range.end, false)).foregroundColor(dayPageInk()),
          ui::Text(use).foregroundStyle(ui::ShapeStyle::secondary())));
    sections.push_back(ui::Section(HabitDayDetailPage::deviceHeader(id, first.platform), std::move(rows)));
  }
  return sections;
}

}  // namespace

// The order matters: a tech-use name wins even when the habit also has a bed/wake window. body()
// and footerText() both call this, which keeps the footer matched to the sections.
HabitDayDetailPage::Kind HabitDayDetailPage::kindOf(const UserHabit &habit) {
  if (isTechUseHabitName(habit.templateName)) return Kind::devices;
  if (habit.bedWakeWindow()) return Kind::sleepWindow;
  return Kind::verifications;
}

QString HabitDayDetailPage::footerText(const UserHabit &habit) {
  switch (kindOf(habit)) {
    case Kind::devices:
      return QStringLiteral(
          "Each device's on/off comes from its filter status changes — the same status the Friends screen shows. "
          "Every stretch the filter was off is listed with how long it was off.");
    // The threshold is taken from the constant that activeRanges() filters by, while the slot
    // length is plain text and has to be kept in step with kBlockSeconds by hand.
    case Kind::sleepWindow:
      return QStringLiteral("The overnight window comes from the habit's schedule (") + habit.goalText() +
             QStringLiteral("). A device is listed as active when its unlock/attendance probe saw ") +
             QString::number(kActiveSeconds) +
             QStringLiteral("+ seconds of use in a 15-minute slot inside the window.");
    case Kind::verifications: break;
  }
  return QStringLiteral("Verification records for this habit on this day — when a capture happened and whether it passed.");
}

// For a finished day this is the start of the next one; at 14:00 on the day itself it is 14:00, so
// no interval runs into the future.
Date HabitDayDetailPage::dayEnd(Date day, Date now) { return std::min(dayPageNextStart(day), now); }

std::vector<QString> HabitDayDetailPage::deviceIds(const std::vector<FilterStatusEvent> &events,
                                                   const std::vector<FilterDeviceShareStatus> &statuses) {
  // The set both drops repeated ids and fixes the order, so sections do not depend on the order in
  // which events arrive.
  std::set<QString> ids;
  for (const FilterStatusEvent &e : events) ids.insert(e.deviceId);
  for (const FilterDeviceShareStatus &s : statuses) ids.insert(s.deviceId);
  return {ids.begin(), ids.end()};
}

// An id shorter than eight characters is shown whole, still followed by the ellipsis.
QString HabitDayDetailPage::deviceHeader(const QString &deviceId, const std::optional<QString> &platform) {
  const QString name = filterDeviceDisplayName(deviceId, platform);
  return name + QLatin1Char(' ') + deviceId.left(8) + QStringLiteral("…");
}

// Gives none when the habit has no bed/wake texts or when either text does not parse as a clock
// time.
std::optional<HabitDayDetailPage::Range> HabitDayDetailPage::sleepWindow(const UserHabit &habit, Date day) {
  const auto texts = habit.bedWakeWindow();
  if (!texts) return std::nullopt;
  const std::optional<int> bed = clockMinutes(texts->first);
  const std::optional<int> wake = clockMinutes(texts->second);
  if (!bed || !wake) return std::nullopt;
  const Date dayStart = platform::Calendar::startOfDay(day);
  const Date wakeAt = platform::Calendar::addingMinutes(dayStart, *wake);
  // A wake time earlier in the clock than bed means the night crosses midnight. Bed 23:00 (1380)
  // and wake 07:00 (420) give 23:00 the day before to 07:00 today; bed 01:00 (60) and wake 09:00
  // (540) both fall on the day itself.
  const Date bedBase = *wake < *bed ? platform::Calendar::addingDays(dayStart, -1) : dayStart;
  const Date bedAt = platform::Calendar::addingMinutes(bedBase, *bed);
  // Equal bed and wake times would give an empty range, which counts as no window.
  if (!(bedAt < wakeAt)) return std::nullopt;
  return Range{bedAt, wakeAt};
}

std::vector<FilterRemoteTrafficBlock> HabitDayDetailPage::windowBlocks(
    const Range &window, Date day, const std::vector<FilterRemoteTrafficBlock> &rows,
    const std::vector<FilterRemoteTrafficBlock> &dayBefore, const std::vector<FilterTrafficBlock> &local,
    const QString &thisDeviceId) {
  // Both ends are exclusive. With 15-minute blocks and a window from 23:10 to 07:00, the 23:00
  // block counts, the 22:45 block (over at 23:00) does not, and neither does one starting at
  // 07:00.
  const auto overlaps = [&window](Date start) {
    return start < window.end && start.addingTimeInterval(FilterTrafficBlock::kBlockSeconds) > window.start;
  };
  DeviceUseRingTimeline::BlockMap merged;
  for (const FilterRemoteTrafficBlock &b : rows) DeviceUseRingTimeline::mergeBlock(b, merged);
  if (window.start < platform::Calendar::startOfDay(day))
    for (const FilterRemoteTrafficBlock &b : dayBefore) DeviceUseRingTimeline::mergeBlock(b, merged);
  // Local blocks are labelled with this computer's id, so they merge with rows already held under
  // that id and do not appear as a second device.
  for (const FilterTrafficBlock &b : local)
    if (overlaps(b.start)) DeviceUseRingTimeline::mergeBlock(FilterRemoteTrafficBlock::fromLocal(b, thisDeviceId), merged);
  std::vector<FilterRemoteTrafficBlock> out;
  // The supplied rows went in unfiltered and may cover the whole day, so they are cut to the
  // window here. The result keeps the map's order, and activeRanges() does its own sorting.
  for (const auto &[key, block] : merged)
    if (overlaps(block.blockStart)) out.push_back(block);
  return out;
}

// Expects the blocks of one device, since blocks of several would be chained together. It works on
// its own copy, which it filters and sorts.
std::vector<HabitDayDetailPage::Range> HabitDayDetailPage::activeRanges(std::vector<FilterRemoteTrafficBlock> blocks) {
  // A block with no unlockedSeconds is treated as not in use; 60 seconds is kept and 59 dropped.
  std::erase_if(blocks, [](const FilterRemoteTrafficBlock &b) { return !b.unlockedSeconds || *b.unlockedSeconds < kActiveSeconds; });
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const FilterRemoteTrafficBlock &a, const FilterRemoteTrafficBlock &b) { return a.blockStart < b.blockStart; });
  std::vector<Range> ranges;
  for (const FilterRemoteTrafficBlock &b : blocks) {
    const Date end = b.blockStart.addingTimeInterval(FilterTrafficBlock::kBlockSeconds);
    // Relies on the sort above: only the last range can be extended. With 15-minute slots, active
    // blocks at 23:00, 23:15 and 00:00 give 23:00–23:30 and 00:00–00:15. Ranges consist of whole
    // slots and are not trimmed to the window.
    if (!ranges.empty() && b.blockStart <= ranges.back().end) ranges.back().end = std::max(ranges.back().end, end);
    else ranges.push_back({b.blockStart, end});
  }
  return ranges;
}

ui::View HabitDayDetailPage::body(ui::Context &ctx) const {
  // Read once, so that every device section is built against the same moment.
  const Date now = Date::now();
  const ui::View header = ui::HStack(ui::VerticalAlignment::center(), 10.0, {
      habitSymbol(habit.icon)
          .font(ui::Font::system(15, ui::Font::Weight::semibold))
          .foregroundColor(colorFromHex(habit.color))
          .frame(24, std::nullopt),
      ui::Text(platform::DateFormat::fromTemplate(day, QStringLiteral("EEEEMMMd"))).foregroundColor(dayPageInk()),
  });
  ui::Views sections{ui::Section(QString(), {header}, footerText(habit))};
  ui::Views kindSections;
  switch (kindOf(habit)) {
    case Kind::devices: kindSections = deviceSections(*this, now); break;
    // The controller is observed for this kind alone; the other two kinds draw purely from the
    // page's fields.
    case Kind::sleepWindow: kindSections = sleepWindowSections(*this, ctx.observe(VerificationController::shared())); break;
    case Kind::verifications: kindSections = verificationSections(*this); break;
  }
  for (ui::View &s : kindSections) sections.push_back(std::move(s));
  return ui::List(std::move(sections)).navigationTitle(habit.templateName);
}

}  // namespace vantry
