/*
 * Lists the stretches of one track on one day, each linking to its DeviceUseRunDetailPage, or
 * explains why there are none. A missing deviceId means steps, which changes the texts, the figure
 * under each stretch and whether the copy buttons appear. Both copy buttons run the same lambda in
 * body, which fills the pasteboard from stepsCopyText and then updates two shared states. Of
 * these, justCopied switches the check mark on, and copies restarts the task that switches it off
 * again.
 */
#include "DeviceUseTrackDayPage.h"

#include "Health/Screens/DeviceUsePageParts.h"
#include "Health/Screens/DeviceUseRunDetailPage.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

#include <QCoroTask>

#include <algorithm>
#include <map>

namespace vantry {

namespace T = DeviceUseRingTimeline;
using namespace device_use_pages;

namespace {
// The check mark stays two seconds after the last copy.
QCoro::Task<> clearCopiedLater(platform::CancellationToken token, ui::State<int> copies, ui::State<bool> justCopied) {
  // The count is still 0 before the first copy, when there is no mark to clear.
  if (*copies == 0) co_return;
  const bool waited = co_await ui::sleepFor(2.0, token);
  // A wait cut short through its token must leave the mark alone, since a newer copy now owns it.
  // With copies at 0 s and 1.5 s the mark goes at 3.5 s, not at 2 s.
  if (waited) justCopied = false;
}
}  // namespace

QString DeviceUseTrackDayPage::titleText() const {
  return trackName + QStringLiteral(" — ") + platform::DateFormat::fromTemplate(day, QStringLiteral("EEEMMMd"));
}

QString DeviceUseTrackDayPage::emptyText() const {
  if (!deviceId) return QStringLiteral("No steps recorded for this day yet.");
  return trackName + QStringLiteral(" recorded nothing for this day — either it was asleep the whole time, or it "
                                    "wasn't reporting.");
}

// Shown under the list of stretches, so an empty day gets emptyText instead.
QString DeviceUseTrackDayPage::footerText() const {
  if (!deviceId)
    return QStringLiteral("Steps land in their true 15-minute slot when any device reports them that finely. An hour "
                          "that only has a coarse total credits just its last quarter — so getting up at 8:45 never "
                          "paints 8:00–9:00. Click a stretch for the slot-by-slot numbers.");
  return QStringLiteral("This device counts as in use when it was unlocked — or, for a Mac, saw keyboard and mouse — "
                        "for %1+ seconds of a 15-minute slot. Every stretch it saw is here, including ones where "
                        "another device held the ring's color because it was in use longer. Click a stretch for the "
                        "slots behind it.")
      .arg(T::inUseSeconds);
}

QString DeviceUseTrackDayPage::runTimeText(const T::Run &run) { return stretchTimeText(run.start, run.end); }

// Whole minutes and the remainder from 60 s on: 59 gives "59s", 60 gives "1m 0s", 125 gives "2m
// 5s".
QString DeviceUseTrackDayPage::durationText(qint64 seconds) {
  if (seconds >= 60) return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1s").arg(seconds);
}

QString DeviceUseTrackDayPage::runDetailText(const T::Run &run) const {
  if (!deviceId) {
    // A slot's steps are the count for its whole hour, so adding slots would count an hour several
    // times. The largest is taken instead: slots of 800, 800 and 1200 show "1200 steps".
    qint64 most = 0;
    for (const T::Slot &s : run.slots) most = std::max(most, s.steps);
    return QStringLiteral("%1 steps").arg(most);
  }
  qint64 most = 0;  // the busiest single slot, not the stretch's sum
  for (const T::Slot &s : run.slots) {
    const auto mine = std::find_if(s.readings.begin(), s.readings.end(),
                                   [&](const T::DeviceReading &r) { return r.deviceId == *deviceId; });
    // Slots where this device has no reading, or a reading without seconds, leave the maximum as
    // it is.
    if (mine != s.readings.end() && mine->unlockedSeconds) most = std::max(most, *mine->unlockedSeconds);
  }
  // Reached when no slot gives this device a positive number of seconds; the row then states just
  // that the stretch passed the threshold.
  if (most <= 0) return QStringLiteral("use ≥ bar");
  return QStringLiteral("in use ") + durationText(most);
}

QString DeviceUseTrackDayPage::stepsCopyText() const {
  std::map<platform::Date, qint64> byHour;
  for (const T::Run &run : runs)
    for (const T::Slot &s : run.slots) {
      const platform::DateComponents c = platform::Calendar::components(s.start);
      // Back to the top of the local hour; also right in the hour a clock change repeats.
      const platform::Date hour = s.start.addingTimeInterval(-(c.minute * 60.0 + c.second + c.nanosecond / 1e9));
      // A new hour starts at 0 through operator[], and the largest of its slots wins. Four slots
      // of 300 in one hour give 300, not 1200, and the total adds up these hourly values.
      qint64 &value = byHour[hour];
      value = std::max(value, s.steps);
    }
  QStringList lines{titleText()};
  qint64 total = 0;
  // The keys are points in time, not hour numbers, so the lines come out in time order and an hour
  // repeated by a clock change keeps two lines.
  for (const auto &[hour, steps] : byHour) {
    // The tab lets the text paste into a spreadsheet as two columns.
    lines << platform::Format::shortTime(hour) + u'\t' + QString::number(steps);
    total += steps;
  }
  lines << QStringLiteral("Total\t") + QString::number(total);
  return lines.join(u'\n');
}

ui::View DeviceUseTrackDayPage::body(ui::Context &ctx) const {
  const ui::State<bool> justCopied = ctx.state(false);
  const ui::State<int> copies = ctx.state(0);
  const QString text = deviceId ? QString() : stepsCopyText();
  // The old contents are cleared before the new text is set. If setting fails, neither state
  // changes and no check mark appears. The lambda holds its text and states by value because it
  // runs after body has returned.
  const auto copy = [text, justCopied, copies] {
    platform::Pasteboard::clearContents();
    if (!platform::Pasteboard::setString(text)) return;
    justCopied = true;
    // Raising the count gives the task below a new id, so each successful copy starts a fresh
    // two-second wait, even while the mark is already showing.
    copies = *copies + 1;
  };
  const ui::Color color = colorFromHex(colorHex);
  const QString symbol = *justCopied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");

  ui::Views sections;
  if (runs.empty()) {
    sections.push_back(section(std::nullopt,
                               {ui::Text(emptyText()).font(ui::Font::subheadline()).foregroundStyle(ui::ShapeStyle::secondary())},
                               std::nullopt));
  } else {
    ui::Views stretchRows;
    for (const T::Run &run : runs) {
      // The leading {} initialises the ui::Component base; the rest follow the order in which the
      // page declares its fields, so a field added or moved there has to be matched here.
      const DeviceUseRunDetailPage detail{{}, trackName, colorHex, deviceId, run, rows};
      stretchRows.push_back(
          NavigationLink([detail] { return ui::View(detail); },
                         ui::HStack(ui::VerticalAlignment::center(), 10.0, ui::Views
                                    {swatch(color),
                                     ui::VStack(ui::HorizontalAlignment::leading(), 1.0, ui::Views
                                                {ui::Text(runTimeText(run)).foregroundColor(device_use_pages::ink()),
                                                 ui::Text(runDetailText(run))
                                                     .font(ui::Font::caption())
                                                     .foregroundStyle(ui::ShapeStyle::secondary())}),
                                     ui::Spacer()}))
              .id(ui::AnyHashable(run.start.timeIntervalSinceReferenceDate())));
    }
    sections.push_back(section(QStringLiteral("Every stretch"), std::move(stretchRows), footerText()));
    if (!deviceId)
      sections.push_back(section(
          std::nullopt,
          {ui::Button(copy, ui::Label(*justCopied ? QStringLiteral("Copied") : QStringLiteral("Copy steps data"), symbol)
                                .foregroundColor(color))
               .buttonStyle(VTHapticButtonStyle::plainTap())},
          QStringLiteral("Copies every hour's step count for this day as text you can paste anywhere.")));
  }
  // Sits in the page bar outside the check for empty runs, so a day without steps still has this
  // button; it then copies the title and a total of 0.
  const ui::View trailing = ui::when(!deviceId, [&] {
    return ui::Button(copy, ui::Image::system(symbol))
        .buttonStyle(VTHapticButtonStyle::plainTap())
        .accessibilityLabel(QStringLiteral("Copy steps data"));
  });
  return pageBar(paperList(std::move(sections)), trailing)
      .navigationTitle(titleText())
      .task(ui::AnyHashable(*copies), &clearCopiedLater, copies, justCopied);
}

}  // namespace vantry
